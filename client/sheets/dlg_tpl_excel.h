#pragma once
// The tabbed dialog of spreadsheet export and import for the view that opened it.
#include <QDialog>
#include <cstdint>

class QTabWidget;
class QXBastView;
class Page_Export;
class Page_GetImportTemplate;
class Page_Import;

class Dlg_Tpl_Excel : public QDialog {
    Q_OBJECT
public:
    Dlg_Tpl_Excel(QXBastView* view, QWidget* parent = nullptr);

    Page_Export* exportPage() const { return m_export; }
    Page_GetImportTemplate* templatePage() const { return m_template; }
    Page_Import* importPage() const { return m_import; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
    Page_Export* m_export;
    Page_GetImportTemplate* m_template;
    Page_Import* m_import;
};

// Opens the dialog for the active record view (the view's command and the pane's button).
void OpenExcelDialog(QWidget* view);
