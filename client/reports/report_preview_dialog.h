#pragma once
// The preview of a saved report: loads the template and its data, cuts pages, shows one page at
// a time, prints the current or all pages and exports the filled report to a spreadsheet.
#include <QDialog>
#include <QImage>
#include <functional>
#include <vector>

#include "client/core/report_fill.h"

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(int reportId, const QString& condition, QWidget* parent = nullptr);

    // Runs the loading steps; false when the template could not be loaded (the error is in the
    // output pane). A large report shows a progress dialog that can cancel it.
    bool load();
    // For tests and for callers that already hold a model (no server).
    void setModel(report::PreviewModel model, std::vector<QImage> images);

    report::PreviewModel& model() { return model_; }
    int currentPage() const { return page_; }
    int pageCount() const { return model_.pageCount(); }
    void nextPage();
    void previousPage();

    // Prints pages first..last to a printer that is ready (after the print dialog, or a PDF
    // printer in tests); logs the printer lines. false with "打印机无效" when it cannot start.
    bool printTo(QPrinter& printer, int first, int last);
    // "打印所有页" / "打印当前页": the system print dialog, then printTo.
    void printAll();
    void printCurrent();
    // Paper, orientation and the names the print dialog offers: the report's name for the
    // document and, when the printer writes a PDF, for the file.
    void setUpPrinter(QPrinter& printer) const;
    // "导出Execl".
    void exportSheet();
    // Where the export writes, for tests: an empty path asks the spreadsheet object for a
    // temporary file and shows it.
    static void setExportPathForTests(const QString& path);

    static double screenDpiX();
    static double screenDpiY();

private:
    void showPage();
    void print(bool all);
    class PageView;
    int reportId_;
    QString condition_;
    report::PreviewModel model_;
    std::vector<QImage> images_;
    int page_ = 1;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* status_ = nullptr;
};
