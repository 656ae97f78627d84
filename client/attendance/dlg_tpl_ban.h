/*
 * Declares the shift design dialog, accessors to its two pages and tab widget, and the command
 * that opens it.
 */
#pragma once
// "班次设计": the shifts page and the shift groups page.
#include <QDialog>

class Page_Ban;
class Page_BanGroup;
class QTabWidget;

class Dlg_Tpl_Ban : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_Tpl_Ban(QWidget* parent = nullptr);
    bool OnInitDialog();

    Page_Ban* shiftPage() const { return m_ban; }
    Page_BanGroup* groupPage() const { return m_group; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
    Page_Ban* m_ban;
    Page_BanGroup* m_group;
};

void OpenShiftDesign(QWidget* parent);
