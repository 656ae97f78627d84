#pragma once
// The tabbed dialog of spreadsheet export and import for the view that opened it.
#include <QDialog>
#include <cstdint>

class QTabWidget;
class RecordView;
class ExportPage;
class ImportTemplatePage;
class ImportPage;

class SpreadsheetDialog : public QDialog {
    Q_OBJECT
public:
    SpreadsheetDialog(RecordView* view, QWidget* parent = nullptr);

    ExportPage* exportPage() const { return m_export; }
    ImportTemplatePage* templatePage() const { return m_template; }
    ImportPage* importPage() const { return m_import; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
    ExportPage* m_export;
    ImportTemplatePage* m_template;
    ImportPage* m_import;
};

// Opens the dialog for the active record view (the view's command and the pane's button).
void OpenExcelDialog(QWidget* view);
