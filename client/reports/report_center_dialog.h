#pragma once
// "报表中心": the reports on the server with the user's rights on each; preview, rename, test
// and release version, module link, delete. The designer uses it as the chooser of "打开报表".
#include <QDialog>

class EditableGrid;
class QLineEdit;

class ReportCenterDialog : public QDialog {
    Q_OBJECT
public:
    // chooser: "编辑" returns the chosen report to the caller instead of opening the designer.
    explicit ReportCenterDialog(QWidget* parent = nullptr, bool chooser = false);

    bool loadReports();
    int chosenReport() const { return chosen_; }
    EditableGrid* list() const { return list_; }
    QLineEdit* nameEdit() const { return name_; }

    // The buttons; each works on the selected row.
    void OnEdit();
    void OnPreview();
    void OnVersion(bool release);
    void OnRename();
    void OnModule();
    void OnDelete();

    // The designer to open a report in (the frame's, unless a test sets it).
    std::function<void(int reportId)> openInDesigner;
    std::function<int()> chooseModule;
    std::function<void(int reportId)> preview;  // the preview dialog, unless a test sets it
    std::function<bool(const QString&)> ask;    // yes or no before a report goes

private:
    int selectedRow(const QString& prompt);
    bool allowed(int row, int column, const QString& right);
    EditableGrid* list_;
    QLineEdit* name_;
    bool chooser_;
    int chosen_ = -1;
};
