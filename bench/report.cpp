// A 100,000-row report paginated with subtotals and a total, then drawn to PDF. Prints the PDF
// pages per second, then, last, the pagination seconds:
//   0.6 s to paginate 100000 rows with subtotals
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "client/reports/report_painter.h"

namespace {

// On a shared machine the wall clock mostly measures the neighbours; CPU time of this process
// is what the code costs.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

report::DesignCell cell(int no, report::Rect r, int ds, const char* field, const char* text = "") {
    report::DesignCell c;
    c.nCellNo = no;
    c.rcCell = r;
    c.nDataSourceId = ds;
    c.strField = field;
    c.strText = text;
    c.bSelected = 0;
    return c;
}

report::PreviewModel makeReport(int rows) {
    report::PreviewModel m;
    m.settings.mode = 2;
    m.setPage(96, 96);
    m.cells.push_back(cell(1, {40, 20, 750, 60}, -1, "", "员工工资明细"));
    const char* fields[] = {"Dep", "Jobnum", "Name", "Base", "Bonus", "Total"};
    for (int i = 0; i < 6; ++i) {
        m.cells.push_back(cell(2 + i, {40 + i * 115, 86, 155 + i * 115, 108}, -1, "", fields[i]));
        m.cells.push_back(cell(8 + i, {40 + i * 115, 108, 155 + i * 115, 130}, 1, fields[i]));
    }
    m.cells[2].bMergeSame = 1; // the department column
    for (int i = 3; i < 6; ++i) {
        m.cells[2 + 2 * i].nSubtotalFunc = report::StatSum;
        m.cells[2 + 2 * i].nTotalFunc = report::StatSum;
    }
    m.cells.push_back(cell(20, {40, 1060, 400, 1085}, -1, "", "制表人"));
    for (int i = 0; i < 6; ++i) m.data.titles.push_back("h" + std::to_string(8 + i));
    m.data.rows.reserve(rows);
    for (int r = 0; r < rows; ++r)
        m.data.rows.push_back({"部门" + std::to_string(r / 37), "E" + std::to_string(100000 + r), "员工" + std::to_string(r),
                               std::to_string(3000 + r % 700), std::to_string((r % 13) * 12.5),
                               std::to_string(3000 + r % 700 + (r % 13) * 12.5)});
    m.hasData = true;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = 100000;
    report::PreviewModel m = makeReport(rows);

    QElapsedTimer t;
    t.start();
    double cpu = cpuSeconds();
    reportui::Measurer measurer;
    m.prepare(measurer.measure());
    const double paginate = t.nsecsElapsed() / 1e9, paginateCpu = cpuSeconds() - cpu;

    // An output path keeps the PDF to look at; otherwise it goes with the temporary folder.
    QTemporaryDir dir;
    QPdfWriter pdf(argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("bench.pdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);
    t.restart();
    cpu = cpuSeconds();
    QPainter p(&pdf);
    reportui::PaintPages(p, pdf, m, {}, 1, m.pageCount(), 96, 96);
    p.end();
    const double draw = t.nsecsElapsed() / 1e9, drawCpu = cpuSeconds() - cpu;
    std::printf("%.0f PDF pages per second (%d pages, %.2f s CPU, %.2f s wall)\n", m.pageCount() / drawCpu,
                m.pageCount(), drawCpu, draw);
    std::printf("%.2f s to paginate %d rows with subtotals (CPU; %.2f s wall)\n", paginateCpu, rows, paginate);
    return 0;
}
