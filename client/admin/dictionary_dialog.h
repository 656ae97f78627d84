#pragma once
// The tab container of the dictionary page, opened by the ribbon's "字典设置".
#include <QDialog>

class DictionaryPage;

class DictionaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit DictionaryDialog(QWidget* parent = nullptr);
    DictionaryPage* page() const { return m_page; }

private:
    DictionaryPage* m_page;
};

void OpenDictionaryDialog(QWidget* parent);
