/*
 * Shows a filled report page by page, prints it and exports it as a spreadsheet. load() fetches
 * the layout, data and pictures for `reportId_` under `condition_` and builds a PreviewModel: row
 * heights, totals, subtotals, then pages. setModel() installs the model and resets to page 1.
 * PageView paints the current page with PaintItems. print() and exportSheet() work from the same
 * installed model and images. The screen's resolution sets the model's page size and also scales
 * printing, so both use the same design pixels.
 */
#include "client/reports/report_preview_dialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/reports/report_export.h"
#include "client/reports/report_painter.h"
#include "client/shell/form_message.h"

namespace {

void out(int level, const QString& text) { core::clientContext().OutputMessage(level, text.toStdString()); }

// When empty, ExportSheet picks a file in the documents folder and opens it afterwards. Every
// dialog shares this one value, which is set through setExportPathForTests.
QString exportPathForTests;

} // namespace

// Reads the dialog's `model_`, `page_` and `images_` directly. It is sized to the page plus a
// 20-pixel margin on each side.
class ReportPreviewDialog::PageView : public QWidget {
public:
    explicit PageView(ReportPreviewDialog* d) : QWidget(nullptr), d_(d) {}
    void sync() {
        setFixedSize(d_->model_.pageWidth + 40, d_->model_.pageHeight + 40);
        update();
    }

protected:
    // The page sits at (20,20) with a shadow offset 3 pixels. The painter is moved to the page
    // corner so items draw in design pixels, and the clip stops cells beyond the page from
    // spilling into the margin.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(210, 228, 250));
        const QRect page(20, 20, d_->model_.pageWidth, d_->model_.pageHeight);
        p.fillRect(page.adjusted(3, 3, 3, 3), QColor(150, 150, 150));
        p.fillRect(page, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(page.adjusted(0, 0, -1, -1));
        p.translate(page.topLeft());
        p.setClipRect(QRect(0, 0, page.width(), page.height()));
        const size_t before = d_->model_.errors.size();
        reportui::PaintItems(p, d_->model_.layoutPage(d_->page_), d_->images_);
        // Each missing column is reported once per look at the page, not once per repaint.
        if (d_->model_.errors.size() > before && !reported_.contains(d_->page_)) {
            reported_.insert(d_->page_);
            for (size_t i = before; i < d_->model_.errors.size(); ++i)
                out(net::MsgError, QString::fromStdString(d_->model_.errors[i]));
        }
        // Errors added by this paint are trimmed off so the model's list does not grow with each
        // repaint; `reported_` remembers the pages already reported.
        d_->model_.errors.resize(before);
    }

private:
    ReportPreviewDialog* d_;
    QSet<int> reported_;
};

// Falls back to 96 dpi when no primary screen exists; load() and printTo() both use these values,
// so preview and print agree.
double ReportPreviewDialog::screenDpiX() {
    return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
}
double ReportPreviewDialog::screenDpiY() {
    return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
}

void ReportPreviewDialog::setExportPathForTests(const QString& path) { exportPathForTests = path; }

ReportPreviewDialog::ReportPreviewDialog(int reportId, const QString& condition, QWidget* parent)
    : QDialog(parent), reportId_(reportId), condition_(condition) {
    setWindowTitle(QStringLiteral("报表预览"));
    resize(900, 760);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(25);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 0, 6, 0);
    // Builds a flat, link-styled button in the top strip and connects its click to a member slot.
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, strip);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:2px 8px;} QPushButton:hover{color:#0060c0;"
                                        "text-decoration:underline;}"));
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button(QStringLiteral("打印所有页"), &ReportPreviewDialog::printAll);
    button(QStringLiteral("打印当前页"), &ReportPreviewDialog::printCurrent);
    button(QStringLiteral("下一页"), &ReportPreviewDialog::nextPage);
    button(QStringLiteral("上一页"), &ReportPreviewDialog::previousPage);
    button(QStringLiteral("导出Execl"), &ReportPreviewDialog::exportSheet);
    row->addStretch();
    status_ = new QLabel(strip);
    row->addWidget(status_);
    layout->addWidget(strip);
    scroll_ = new QScrollArea(this);
    view_ = new PageView(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(scroll_);
    shell::addMessageLine(this);
}

// Returns false when the layout does not load (any result but 1), when the data request returns 0,
// or when the user cancels the progress dialog. Restore puts the cursor back on every return path.
bool ReportPreviewDialog::load() {
    auto& c = core::clientContext().conn;
    report::PreviewModel m;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (report::LoadLayout(c, reportId_, m.settings, m.cells, 0, 0) != 1) return false;
    for (report::DesignCell& cell : m.cells) cell.bSelected = 0;
    m.setPage(static_cast<int>(screenDpiX()), static_cast<int>(screenDpiY()));
    const int r = report::FetchReportData(c, reportId_, condition_.toStdString(), m.data);
    if (r == 0) return false;
    // Any nonzero result other than 1, or an empty result set, still shows the layout, but with no
    // data rows.
    m.hasData = r == 1 && !m.data.rows.empty();
    std::vector<std::vector<char>> raw;
    // Pictures are fetched only when there is data. Each byte block becomes an image at the same
    // index; a block that fails to decode gives a null image, which the painter skips.
    if (m.hasData) report::FetchPictures(c, m.data, raw);
    std::vector<QImage> images;
    for (const auto& bytes : raw)
        images.push_back(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
    // Measuring a large report takes a while: show progress and let the user stop it.
    std::unique_ptr<QProgressDialog> progress;
    // Only reports of more than 20000 rows get the window-modal progress dialog, which counts
    // three steps.
    if (m.data.rows.size() > 20000) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在生成报表..."), QStringLiteral("取消"), 0, 3,
                                                     parentWidget());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
        QApplication::processEvents();
    }
    reportui::Measurer measurer;
    const auto measure = measurer.measure();
    // Without a progress dialog every step goes on. With one, events are processed so Cancel can
    // be clicked, and a cancel returns false.
    auto step = [&](int v) {
        if (!progress) return true;
        progress->setValue(v);
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    // Heights are measured before total and subtotal rows go in and before paging. `wantTotal` and
    // `wantSubtotals` are read only after decideFlags().
    if (m.hasData) m.computeRowHeights(measure);
    if (!step(1)) return false;
    m.decideFlags();
    if (m.wantTotal && m.hasData) m.insertTotal();
    if (m.wantSubtotals && m.hasData) m.insertSubtotals();
    if (!step(2)) return false;
    m.paginate();
    // A cancel after paging is ignored: the finished model is shown anyway.
    step(3);
    // The dialog's model and images are replaced only on success; an earlier return keeps what was
    // shown before.
    setModel(std::move(m), std::move(images));
    return true;
}

void ReportPreviewDialog::setModel(report::PreviewModel model, std::vector<QImage> images) {
    model_ = std::move(model);
    images_ = std::move(images);
    page_ = 1;
    showPage();
}

void ReportPreviewDialog::showPage() {
    status_->setText(QStringLiteral("共%1页 当前第%2页").arg(model_.pageCount()).arg(page_));
    view_->sync();
}

// Page numbers stay within 1 and pageCount(); the display refreshes even when the page did not
// change.
void ReportPreviewDialog::nextPage() {
    if (page_ < model_.pageCount()) ++page_;
    showPage();
}

void ReportPreviewDialog::previousPage() {
    if (page_ > 1) --page_;
    showPage();
}

void ReportPreviewDialog::printAll() { print(true); }
void ReportPreviewDialog::printCurrent() { print(false); }

void ReportPreviewDialog::print(bool all) {
    // The page setup comes before the dialog, so the dialog shows the report's paper and file
    // name. Range options are turned off because the button already chose all pages or the current
    // one.
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    QPrintDialog dlg(&printer, this);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dlg.exec() != QDialog::Accepted) return;
    if (all)
        printTo(printer, 1, model_.pageCount());
    else
        printTo(printer, page_, page_);
}

void ReportPreviewDialog::setUpPrinter(QPrinter& printer) const {
    printer.setFullPage(true);
    const report::ReportSettings& s = model_.settings;
    // Indexed by `settings.paper`: 1 to 8 map to A1 to A8, so 4 gives A4. Anything else uses the
    // custom size in millimetres, and landscape applies only when the paper is not 0.
    static const QPageSize::PageSizeId ids[] = {QPageSize::Custom, QPageSize::A1, QPageSize::A2,
                                                QPageSize::A3,     QPageSize::A4, QPageSize::A5,
                                                QPageSize::A6,     QPageSize::A7, QPageSize::A8};
    if (s.paper >= 1 && s.paper <= 8)
        printer.setPageSize(QPageSize(ids[s.paper]));
    else
        printer.setPageSize(QPageSize(QSizeF(s.pageWidthMm, s.pageHeightMm), QPageSize::Millimeter));
    printer.setPageOrientation(s.landscape && s.paper != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The print dialog offers "<document name>.pdf" when printing to a file: the report's name
    // is what a user looks for later. The print job itself keeps its fixed name (printTo).
    const QString name = QString::fromStdString(s.reportName).trimmed();
    printer.setDocName(name);
    // Without a printer on this desktop the dialog writes a PDF; its file is offered under the
    // report's name, not a name of the print job. A real printer stays the default.
    if (printer.outputFormat() == QPrinter::PdfFormat && !name.isEmpty()) {
        QString file = name;
        // Characters that file names forbid become underscores, so the name "Q1/Q2" is offered as
        // "Q1_Q2.pdf" in the home folder.
        file.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
        printer.setOutputFileName(QDir(QDir::homePath()).filePath(file + QStringLiteral(".pdf")));
    }
}

bool ReportPreviewDialog::printTo(QPrinter& printer, int first, int last) {
    // After the dialog has used the report's name, the job gets a fixed document name instead.
    printer.setDocName(QStringLiteral("VeRodu Printing"));
    printer.setFullPage(true);
    const QPageLayout layout = printer.pageLayout();
    const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
    // Logs the target (PDF or the printer's name), resolution, orientation, paper size in
    // centimetres (210 mm shows as 21.00), copy count and a time stamp.
    out(net::MsgInfo, QStringLiteral("打印机：%1  分辨率：%2")
                          .arg(printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : printer.printerName())
                          .arg(printer.resolution()));
    out(net::MsgInfo, QStringLiteral("方向:%1").arg(layout.orientation() == QPageLayout::Landscape ? QStringLiteral("横向")
                                                                                                : QStringLiteral("纵向")));
    out(net::MsgInfo, QStringLiteral("纸张：%1   尺寸：%2cm X %3cm")
                          .arg(layout.pageSize().name())
                          .arg(mm.width() / 10, 0, 'f', 2)
                          .arg(mm.height() / 10, 0, 'f', 2));
    out(net::MsgInfo, QStringLiteral("打印：%1份").arg(printer.copyCount()));
    out(net::MsgInfo, QStringLiteral("------------------- %1 -----------------")
                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    QPainter p;
    // When the painter cannot start on the printer, an error is logged and nothing is printed.
    if (!p.begin(&printer)) {
        out(net::MsgError, QStringLiteral("打印机无效"));
        return false;
    }
    // PaintPages scales each page from the same screen dpi that load() used to lay out the pages.
    reportui::PaintPages(p, printer, model_, images_, first, last, screenDpiX(), screenDpiY());
    p.end();
    return true;
}

void ReportPreviewDialog::exportSheet() {
    const QString op = QStringLiteral("导出报表到Execl文件 ");
    // Card-mode reports are refused with a tip, and no file is written.
    if (model_.settings.cardMode()) {
        out(net::MsgTip, op + QStringLiteral("目前不支持卡片模式导出"));
        return;
    }
    const report::SheetLayout sheet = report::LayoutSheet(model_);
    QString error, saved;
    bool opened = false;
    // ExportSheet fills `saved` with where the file went, and `opened` tells whether a desktop
    // program opened it.
    if (!reportui::ExportSheet(sheet, QString::fromStdString(model_.settings.reportName), exportPathForTests, error, &saved,
                               &opened)) {
        out(net::MsgError, op + error);
        return;
    }
    // The file by its name, which the user chose or knows from the report; a message carries
    // no path.
    const QString file = QFileInfo(saved).fileName();
    // A file that was written but could not be opened still counts as saved, so this is a tip
    // rather than an error.
    if (!opened) out(net::MsgTip, op + QStringLiteral("已保存为 %1, 但无法用桌面程序打开").arg(file));
    else out(net::MsgSuccess, op + file);
}
