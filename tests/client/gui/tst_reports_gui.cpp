#include <QListWidget>
#include <QPrinter>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <QLineEdit>
#include <QTimer>
#include <QInputDialog>

#include "client/controls/editable_grid.h"
#include "client/controls/property_grid.h"
#include "client/core/context.h"
#include "client/core/rights.h"
#include "client/excel/workbook.h"
#include "client/reports/data_source_dialog.h"
#include "client/reports/report_preview_dialog.h"
#include "client/reports/report_center_dialog.h"
#include "client/reports/sql_editor_dialog.h"
#include "client/reports/report_painter.h"
#include "client/reports/report_designer_view.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "support/context_login.h"
#include "support/peer.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {

gui_support::OutputLines g_out;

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

// A roster of n rows in groups of 10, with a department subtotal count and a total count.
report::PreviewModel roster(int rows) {
    report::PreviewModel m;
    m.settings.reportName = "花名册";
    m.setPage(static_cast<int>(ReportPreviewDialog::screenDpiX()), static_cast<int>(ReportPreviewDialog::screenDpiY()));
    m.cells.push_back(cell(1, {40, 20, 400, 60}, -1, "", "员工花名册"));
    m.cells.push_back(cell(2, {40, 86, 190, 108}, -1, "", "部门"));
    m.cells.push_back(cell(3, {190, 86, 340, 108}, -1, "", "姓名"));
    m.cells.push_back(cell(4, {40, 108, 190, 130}, 1, "Dep"));
    m.cells.push_back(cell(5, {190, 108, 340, 130}, 1, "Name"));
    m.cells[3].bMergeSame = 1;
    m.cells[4].nSubtotalFunc = report::StatCount;
    m.cells[4].nTotalFunc = report::StatCount;
    m.data.titles = {"h4", "h5"};
    for (int i = 0; i < rows; ++i)
        m.data.rows.push_back({"部门" + std::to_string(i / 10), "员工" + std::to_string(i)});
    m.hasData = true;
    return m;
}

QPushButton* findButton(QWidget* in, const char* text) {
    for (auto* b : in->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

int rowNamed(ReportCenterDialog& c, const char* name) {
    for (int r = 0; r < c.list()->GetItemCount(); ++r)
        if (c.list()->GetItemText(r, 0) == QString::fromUtf8(name)) return r;
    return -1;
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReportsGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;

private slots:
    void initTestCase() {
        g_out.attach();
    }
    void init() { g_out.clear(); }

    // Cells are painted in one pass for speed where that shows the same; what must still hold:
    // a text over its own background, a later cell's background over an earlier text where
    // they overlap, alignment, and a text too wide for its cell clipped to it.
    void cellsPaintAsInTheirOrder_data() {
        QTest::addColumn<QRect>("first");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("second"); // an empty rectangle: no second cell
        QTest::addColumn<int>("inkFrom");  // ink expected in columns [inkFrom, inkTo), none outside
        QTest::addColumn<int>("inkTo");
        QTest::newRow("apart, left") << QRect(0, 0, 100, 30) << 0 << "WWW" << QRect(100, 0, 100, 30) << 0 << 70;
        QTest::newRow("apart, right") << QRect(0, 0, 100, 30) << 2 << "WWW" << QRect(100, 0, 100, 30) << 30 << 100;
        QTest::newRow("apart, centred") << QRect(0, 0, 100, 30) << 1 << "W" << QRect(100, 0, 100, 30) << 35 << 65;
        QTest::newRow("overlapped later") << QRect(0, 0, 100, 30) << 0 << "WWWWWW" << QRect(0, 0, 40, 30) << 40 << 100;
        QTest::newRow("too wide") << QRect(0, 0, 60, 30) << 0 << "WWWWWWWWWWWW" << QRect() << 0 << 60;
    }
    void cellsPaintAsInTheirOrder() {
        QFETCH(QRect, first);
        QFETCH(int, align);
        QFETCH(QString, text);
        QFETCH(QRect, second);
        QFETCH(int, inkFrom);
        QFETCH(int, inkTo);
        auto at = [](const QRect& r) { return report::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; };
        report::DesignCell a = cell(1, at(first), -1, ""), b = cell(2, at(second), -1, "");
        a.lfFont.height = -20;
        a.nAlign = align;
        a.crBack = report::Rgb(0, 0, 255);
        b.crBack = report::Rgb(255, 0, 0);
        for (auto* c : {&a, &b}) c->bBorderLeft = c->bBorderTop = c->bBorderRight = c->bBorderBottom = 0;
        std::vector<report::DrawItem> items{{at(first), &a, text.toStdString()}};
        if (!second.isEmpty()) items.push_back({at(second), &b, ""});
        QImage img(220, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            reportui::PaintItems(p, items, {});
        }
        int inside = 0, outside = 0;
        for (int y = 2; y < 28; ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() > 200) continue; // background, not ink
                (x >= inkFrom && x < inkTo ? inside : outside)++;
            }
        QVERIFY2(inside > 0, "the text is not visible where it belongs");
        QCOMPARE(outside, 0);
    }

    void shortcutsActOncePerKeyPress() {
        ReportDesignerView v;
        auto& m = v.model();
        for (int i = 0; i < 3; ++i) {
            report::DesignCell c;
            c.rcCell = report::Rect{200 + i * 100, 200 + i * 7, 250 + i * 100, 220 + i * 7};
            c.nCellNo = i + 1;
            m.tpl.cells.push_back(c);
        }
        m.current = 0;
        // Shift+T held: the first press aligns; auto-repeats do nothing even after the cells move.
        v.keyDown(Qt::Key_Shift, Qt::ShiftModifier, false);
        v.keyDown(Qt::Key_T, Qt::ShiftModifier, false);
        QCOMPARE(m.tpl.cells[2].rcCell.top, 200);
        m.tpl.cells[2].rcCell = m.tpl.cells[2].rcCell.moved(0, 30);
        v.keyDown(Qt::Key_T, Qt::ShiftModifier, true);
        v.keyDown(Qt::Key_T, Qt::ShiftModifier, false);
        QCOMPARE(m.tpl.cells[2].rcCell.top, 230);
        v.keyUp(Qt::Key_T);
        v.keyDown(Qt::Key_T, Qt::ShiftModifier, false);
        QCOMPARE(m.tpl.cells[2].rcCell.top, 200);
        v.keyUp(Qt::Key_T);
        v.keyUp(Qt::Key_Shift);
        // Ctrl+C, then Ctrl+V twice: two cascading copies.
        m.selectOnly(0);
        v.keyDown(Qt::Key_C, Qt::ControlModifier, false);
        v.keyUp(Qt::Key_C);
        v.keyDown(Qt::Key_V, Qt::ControlModifier, false);
        v.keyUp(Qt::Key_V);
        v.keyDown(Qt::Key_V, Qt::ControlModifier, false);
        v.keyUp(Qt::Key_V);
        QCOMPARE(static_cast<int>(m.tpl.cells.size()), 5);
        QCOMPARE(m.tpl.cells[4].rcCell.left, 206);
        QVERIFY(m.tpl.settings.modified);
    }

    void mouseDrawsCellsAndTheCellPaneEditsThem() {
        ReportDesignerView v;
        v.resize(1100, 800);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto& m = v.model();
        v.OnCommand(40088);
        QTest::mousePress(v.canvas(), Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseRelease(v.canvas(), Qt::LeftButton, {}, QPoint(305, 305));
        QCOMPARE(static_cast<int>(m.tpl.cells.size()), 1);
        QCOMPARE(m.tpl.cells[0].rcCell, (report::Rect{305, 305, 385, 330}));
        // The text property applies to the selected cell.
        PropertyGrid* pane = v.cellPane();
        int text = -1;
        for (int p = 0; p < pane->propertyCount(); ++p)
            if (pane->propertyName(p) == QStringLiteral("显示内容")) text = p;
        QVERIFY(text >= 0);
        pane->setValue(text, QStringLiteral("合计"));
        QCOMPARE(m.tpl.cells[0].strText, std::string("合计"));
        // Preview refuses a modified template.
        v.OnCommand(40117);
        QVERIFY(g_out.said("请先保存保存(数据已改动)"));
    }

    void previewPagesPrintsAndExports() {
        ReportPreviewDialog d(0, {});
        report::PreviewModel m = roster(150);
        reportui::Measurer measurer;
        m.prepare(measurer.measure());
        d.setModel(std::move(m), {});
        QVERIFY(d.pageCount() >= 3);
        d.nextPage();
        d.nextPage();
        QCOMPARE(d.currentPage(), 3);
        for (int i = 0; i < 10; ++i) d.nextPage();
        QCOMPARE(d.currentPage(), d.pageCount());

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("all.pdf"));
        QVERIFY(d.printTo(printer, 1, d.pageCount()));
        QVERIFY(g_out.said("打印：1份"));
        const QString info = run("pdfinfo", {dir.filePath("all.pdf")});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(d.pageCount()))), qPrintable(info));
        const QString text = run("pdftotext", {"-layout", dir.filePath("all.pdf"), "-"});
        QVERIFY(text.contains(QStringLiteral("员工149")));
        QVERIFY(text.contains(QStringLiteral("小计")));
        QVERIFY(text.contains(QStringLiteral("个数:150")));
        QCOMPARE(text.count(QStringLiteral("员工花名册")), 1); // the header on the first page only

        QPrinter one(QPrinter::HighResolution);
        one.setOutputFormat(QPrinter::PdfFormat);
        one.setOutputFileName(dir.filePath("one.pdf"));
        QVERIFY(d.printTo(one, 2, 2));
        QVERIFY(run("pdfinfo", {dir.filePath("one.pdf")}).contains(QRegularExpression("Pages:\\s+1\\b")));

        const QString xlsx = dir.filePath("roster.xlsx");
        ReportPreviewDialog::setExportPathForTests(xlsx);
        d.exportSheet();
        ReportPreviewDialog::setExportPathForTests({});
        const QString read = run("/usr/bin/python3",
                                 {"-c", "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                        "print(ws.title)\nfor r in ws.iter_rows(values_only=True):\n"
                                        "  print('|'.join('' if v is None else str(v) for v in r))",
                                  xlsx});
        QVERIFY2(read.startsWith(QStringLiteral("花名册\n")), qPrintable(read));
        QVERIFY(read.contains(QStringLiteral("员工花名册")));
        QVERIFY(read.contains(QStringLiteral("部门0|员工0")));
        QVERIFY(read.contains(QStringLiteral("小计|个数:10")));
        QVERIFY(read.contains(QStringLiteral("统计|个数:150")));
    }

    // An empty month crashed "导出Execl"; without a spreadsheet program the saved file was
    // reported as an error ("无法打开 <path>"). The header and footer export, and the message
    // names the file without the folders above it.
    void emptyMonthExportsThroughItsButtonAndSaysWhereItSaved() {
        ReportPreviewDialog d(0, {});
        report::PreviewModel m = roster(0);
        m.data.titles.clear();
        m.hasData = false;
        reportui::Measurer measurer;
        m.prepare(measurer.measure());
        d.setModel(std::move(m), {});
        QCOMPARE(d.pageCount(), 1);
        QTemporaryDir dir;
        Workbook::setDocumentDir(dir.path().toStdString());
        Workbook::setOpener([](const std::string&) { return false; });
        QPushButton* exportButton = nullptr;
        for (auto* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("导出Execl")) exportButton = b;
        QVERIFY(exportButton);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        Workbook::setOpener({});
        Workbook::setDocumentDir({});
        const QString path = dir.filePath(QStringLiteral("花名册.xlsx"));
        QVERIFY(QFile::exists(path));
        QVERIFY(g_out.said("导出报表到Execl文件 已保存为 花名册.xlsx, 但无法用桌面程序打开"));
        for (const auto& l : g_out.lines) QVERIFY2(l.second.find(dir.path().toStdString()) == std::string::npos, l.second.c_str());
        const QString read = run("/usr/bin/python3", {"-c", "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                                            "print([c for r in ws.iter_rows(values_only=True) for c in r if c])",
                                                      path});
        QVERIFY2(read.contains(QStringLiteral("员工花名册")) && read.contains(QStringLiteral("部门")), qPrintable(read));
    }

    void cardModeExportIsRefused() {
        ReportPreviewDialog d(0, {});
        report::PreviewModel m = roster(3);
        m.settings.mode = 1;
        reportui::Measurer measurer;
        m.prepare(measurer.measure());
        d.setModel(std::move(m), {});
        QCOMPARE(d.pageCount(), 3);
        d.exportSheet();
        QVERIFY(g_out.said("导出报表到Execl文件 目前不支持卡片模式导出"));
    }

    void designerSavesLoadsAndPreviewsThroughTheServer() {
        QVERIFY(server.start());
        QVERIFY(gui_support::login(server.port, "manager", server.managerPassword, true));
        // The report center lists the demo reports and opens one in the designer.
        ReportCenterDialog center(nullptr, true);
        QVERIFY(center.loadReports());
        int row = -1;
        for (int r = 0; r < center.list()->GetItemCount(); ++r)
            if (center.list()->GetItemText(r, 0) == QStringLiteral("员工花名册")) row = r;
        QVERIFY(row >= 0);
        const int id = center.list()->GetItemData(row);
        ReportDesignerView v;
        QVERIFY(v.LoadTemplate(id));
        QVERIFY(g_out.said("读取报表"));
        QCOMPARE(QString::fromStdString(v.model().tpl.settings.reportName), QStringLiteral("员工花名册"));
        QVERIFY(!v.model().tpl.columns.empty());
        // Cancelling the name asked for saves nothing and keeps the original.
        const auto realAskName = v.askName;
        v.askName = [](const QString&) { return QString(); };
        v.OnCommand(40138);
        QCOMPARE(v.model().tpl.settings.reportId, id);
        QVERIFY(!g_out.said("保存报表"));
        v.askName = realAskName;
        // Save as a copy: the designer asks for the copy's name, offering one beside the original's,
        // and then holds the copy, so later saves do not touch the original.
        QString offered;
        QTimer::singleShot(0, [&offered] {
            auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            offered = dlg->textValue();
            auto* edit = dlg->findChild<QLineEdit*>();
            // Typed as an input method would: key clicks carry only Latin letters.
            edit->selectAll();
            edit->insert(QStringLiteral("花名册副本"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        v.SaveAs();
        QCOMPARE(offered, QStringLiteral("员工花名册 副本"));
        QVERIFY(g_out.said("保存报表"));
        QVERIFY(v.model().tpl.settings.reportId != id);
        QVERIFY(v.model().tpl.settings.reportId > 0);
        QCOMPARE(QString::fromStdString(v.model().tpl.settings.reportName), QStringLiteral("花名册副本"));
        QVERIFY(center.loadReports());
        bool copy = false, original = false;
        for (int r = 0; r < center.list()->GetItemCount(); ++r) {
            copy |= center.list()->GetItemText(r, 0) == QStringLiteral("花名册副本") &&
                    center.list()->GetItemData(r) == v.model().tpl.settings.reportId;
            original |= center.list()->GetItemText(r, 0) == QStringLiteral("员工花名册") && center.list()->GetItemData(r) == id;
        }
        QVERIFY(copy);
        QVERIFY(original);

        // "新建报表" on a changed template asks first, as "打开报表" does.
        QStringList asked;
        v.ask = [&](const QString& q) {
            asked << q;
            return false;
        };
        v.model().touch();
        v.OnCommand(40133);
        QCOMPARE(asked, QStringList{QStringLiteral("报表已经改动过是否先保存?")});
        QVERIFY(v.model().tpl.cells.empty());
        QCOMPARE(v.model().tpl.settings.reportId, -1);

        // "删除" in the report center asks, naming the report; "no" keeps it.
        QString question;
        center.ask = [&](const QString& q) {
            question = q;
            return false;
        };
        center.list()->SetSelectionMark(rowNamed(center, "花名册副本"));
        QTest::mouseClick(findButton(&center, "删除"), Qt::LeftButton);
        QVERIFY(question.contains(QStringLiteral("花名册副本")));
        QVERIFY(center.loadReports());
        QVERIFY(rowNamed(center, "花名册副本") >= 0);
        center.ask = [](const QString&) { return true; };
        center.list()->SetSelectionMark(rowNamed(center, "花名册副本"));
        QTest::mouseClick(findButton(&center, "删除"), Qt::LeftButton);
        QCOMPARE(rowNamed(center, "花名册副本"), -1);
        QVERIFY(center.loadReports());
        QCOMPARE(rowNamed(center, "花名册副本"), -1);
        // The preview loads the server's data and pages it.
        ReportPreviewDialog preview(id, {});
        QVERIFY(preview.load());
        QVERIFY(preview.pageCount() >= 2);
        QCOMPARE(preview.model().data.rows.back()[0], std::string("统计"));
        server.stop();
    }

    // A clerk with the view right previews from the report center; the designer stays closed
    // to him.
    void clerkPreviewsFromTheCenter() {
        QVERIFY(server.start());
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword, true));
        ReportCenterDialog center(nullptr);
        int previewed = -1;
        center.preview = [&](int id) { previewed = id; };
        center.openInDesigner = [](int) { QFAIL("the clerk may not edit"); };
        QVERIFY(center.loadReports());
        const int row = rowNamed(center, "员工花名册");
        QVERIFY(row >= 0);
        QCOMPARE(center.list()->GetItemText(row, 4), QStringLiteral("否")); // no right to change it
        center.show();
        QVERIFY(QTest::qWaitForWindowExposed(&center));
        const QModelIndex at = center.list()->model()->index(row, 1);
        QTest::mouseClick(center.list()->viewport(), Qt::LeftButton, {}, center.list()->visualRect(at).center());
        QTest::mouseClick(findButton(&center, "预览"), Qt::LeftButton);
        QCOMPARE(previewed, center.list()->GetItemData(row));
        QTest::mouseClick(findButton(&center, "编辑"), Qt::LeftButton);
        QVERIFY(g_out.said("需要报表 修改 权限"));
        server.stop();
    }

    // The data-source dialog of a routine report: the routine's parameters stay the routine's
    // after the report is reopened (a new description goes to the server and is there next
    // time; they cannot be deleted), the data source can be taken off the template, and the SQL
    // editor is offered to a super administrator only.
    void dataSourceDialogKeepsRoutineParametersDetachesAndOffersTheEditor() {
        QVERIFY(server.start());
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        ReportCenterDialog center(nullptr, true);
        QVERIFY(center.loadReports());
        const int id = center.list()->GetItemData(rowNamed(center, "月度工资表"));
        ReportDesignerView v;
        QVERIFY(v.LoadTemplate(id));
        {
            DataSourceDialog dlg(v.model().tpl);
            dlg.load();
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QVERIFY(dlg.sqlEditorButton()->isVisible());
            bool editor = false;
            dlg.openSqlEditor = [&] { editor = true; };
            QTest::mouseClick(dlg.sqlEditorButton(), Qt::LeftButton);
            QVERIFY(editor);

            QTreeWidget* params = dlg.parameters();
            QCOMPARE(params->topLevelItemCount(), 1);
            QCOMPARE(params->topLevelItem(0)->text(0), QStringLiteral("@Month"));
            params->setCurrentItem(params->topLevelItem(0));
            QTest::mouseClick(findButton(&dlg, "删除参数"), Qt::LeftButton);
            QVERIFY(g_out.said("不允许删除系统内定参数"));
            QCOMPARE(params->topLevelItemCount(), 1);
            dlg.parameterDescriptionEdit()->setFocus();
            QTest::keyClicks(dlg.parameterDescriptionEdit(), "pay month");
            QTest::mouseClick(findButton(&dlg, "修改参数描述"), Qt::LeftButton);
            QCOMPARE(params->topLevelItem(0)->text(1), QStringLiteral("pay month"));
            dlg.done(QDialog::Accepted);
        }
        report::Template again;
        QCOMPARE(report::LoadTemplate(core::clientContext().conn, id, again), 1);
        QCOMPARE(again.parameters.size(), size_t(1));
        QCOMPARE(again.parameters[0].description, std::string("pay month"));
        QCOMPARE(again.parameters[0].dataSourceId, -1);

        // Detaching asks and names the data source; the cells that read it let go of it.
        report::Template& t = v.model().tpl;
        QVERIFY(!t.sources.empty());
        const int ds = t.sources.front().id;
        const auto bound = std::count_if(t.cells.begin(), t.cells.end(), [&](const auto& c) { return c.nDataSourceId == ds; });
        QVERIFY(bound > 0);
        DataSourceDialog dlg(t);
        dlg.load();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.attachedLabel()->text().contains(QString::fromStdString(t.sources.front().description)));
        QString asked;
        dlg.ask = [&](const QString& q) {
            asked = q;
            return false;
        };
        QTest::mouseClick(findButton(&dlg, "移除数据源"), Qt::LeftButton);
        QVERIFY(asked.contains(QString::fromStdString(t.sources.front().description)));
        QVERIFY(asked.contains(QStringLiteral("%1 个单元格").arg(bound)));
        QCOMPARE(t.sources.size(), size_t(1));
        dlg.ask = [](const QString&) { return true; };
        QTest::mouseClick(findButton(&dlg, "移除数据源"), Qt::LeftButton);
        QVERIFY(t.sources.empty());
        QVERIFY(t.parameters.empty());
        QVERIFY(t.orders.empty());
        QVERIFY(std::none_of(t.columns.begin(), t.columns.end(), [&](const auto& c) { return c.dataSourceId == ds; }));
        QVERIFY(std::none_of(t.cells.begin(), t.cells.end(), [&](const auto& c) { return c.nDataSourceId == ds || !c.strField.empty(); }));
        QVERIFY(dlg.templateChanged());
        QVERIFY(dlg.attachedLabel()->text().endsWith(QStringLiteral("无")));
        // With none attached, another one attaches.
        QVERIFY(dlg.Attach(0));
        QCOMPARE(t.sources.size(), size_t(1));

        // Below super administrator, no editor.
        QVERIFY(gui_support::login(server.port, "manager", server.managerPassword, true));
        DataSourceDialog plain(t);
        plain.show();
        QVERIFY(!plain.sqlEditorButton()->isVisible());
        server.stop();
    }

    // The print dialog offers a PDF under the report's name (a name that cannot be a file name
    // has its slashes replaced).
    void pdfIsOfferedUnderTheReportsName() {
        const std::pair<const char*, const char*> cases[] = {{"花名册", "花名册.pdf"}, {"v1.2 月报", "v1.2 月报.pdf"},
                                                             {"考勤/工资", "考勤_工资.pdf"}};
        for (auto [name, file] : cases) {
            ReportPreviewDialog d(0, {});
            report::PreviewModel m = roster(3);
            m.settings.reportName = name;
            reportui::Measurer measurer;
            m.prepare(measurer.measure());
            d.setModel(std::move(m), {});
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat); // no printer on this desktop
            d.setUpPrinter(printer);
            QCOMPARE(printer.docName(), QString::fromUtf8(name));
            QCOMPARE(QFileInfo(printer.outputFileName()).fileName(), QString::fromUtf8(file));
        }
    }

    // The name list follows the typing and the keys (Down picks, Enter takes the name in place of
    // the word, Escape hides); with the list showing, the first click on "执行" runs the text.
    // Scripted replies: the process's connection talks to a peer from here on.
    void sqlEditorCompletesAndRunsOnTheFirstClick() {
        testing_support::ScriptedPeer peer;
        peer.attach(core::clientContext().conn);
        SqlEditorDialog dlg;
        SqlEdit* edit = dlg.editor();
        edit->setNames({"employees", "emp_view", "departments"});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        edit->setFocus();
        QTest::keyClicks(edit, "select * from EMP");
        QVERIFY(edit->completionShown());
        QCOMPARE(edit->completionList()->count(), 2);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->toPlainText(), QString("select * from emp_view"));
        QVERIFY(!edit->completionShown());
        QTest::keyClicks(edit, " join dep");
        QVERIFY(edit->completionShown());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!edit->completionShown());
        QVERIFY(dlg.isVisible()); // Escape went to the list, not to the dialog
        QTest::keyClicks(edit, "a"); // typing on brings it back
        QVERIFY(edit->completionShown());

        peer.send(testing_support::reply(-1, net::toGbk("语法错误")));
        QPushButton* run = nullptr;
        for (auto* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("执行")) run = b;
        QVERIFY(run);
        // Through the window, as a real click arrives: a pop-up open in front takes such a click
        // for itself (and closes), where a click sent to the button would bypass it.
        const QPoint at = run->mapTo(&dlg, run->rect().center());
        QTest::mousePress(dlg.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(dlg.windowHandle(), Qt::LeftButton, {}, at);
        char probe;
        QVERIFY2(::recv(peer.theirs, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 1, "the click ran nothing");
        net::NetPacket sent;
        const std::string bytes = peer.read(sizeof sent);
        std::memcpy(&sent, bytes.data(), std::min(bytes.size(), sizeof sent));
        QCOMPARE(sent.requestClass, 0x23);
        QCOMPARE(sent.operation, 0x06);
        QVERIFY(!edit->completionShown());
        QVERIFY(g_out.said("语法错误"));
    }
};

QTEST_MAIN(TestReportsGui)
#include "tst_reports_gui.moc"
