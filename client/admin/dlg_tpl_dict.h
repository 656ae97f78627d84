#pragma once
// The tab container of the dictionary page, opened by the ribbon's "字典设置".
#include <QDialog>

class Page_Dict;

class Dlg_Tpl_Dict : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_Tpl_Dict(QWidget* parent = nullptr);
    Page_Dict* page() const { return m_page; }

private:
    Page_Dict* m_page;
};

void OpenDictionaryDialog(QWidget* parent);
