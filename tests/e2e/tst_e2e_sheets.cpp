// Spreadsheets through the frame the way a user works: the staff view exported with a grouped
// header and read back by openpyxl, and an import template fetched, filled by a script with 500
// employees, imported, and imported again as duplicates.
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include "client/controls/editable_grid.h"
#include "client/excel/workbook.h"
#include "client/sheets/spreadsheet_dialog.h"
#include "client/sheets/export_page.h"
#include "client/sheets/import_template_page.h"
#include "client/sheets/import_page.h"
#include "client/sheets/register.h"
#include "client/views/view_settings_dialog.h"
#include "client/views/record_view.h"
#include "e2e_fixture.h"

using e2e::Db;
using e2e::whenModal;

namespace {
// Command ids: kEmployees goes to s.clickRibbon, and the rest to s.press.
enum { kEmployees = 40019, kSetting = 1480, kRefresh = 1481, kExport = 1561 };

// Returns the first descendant push button with exactly this caption, or nullptr.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Runs a Python script with openpyxl on the system interpreter; its standard output.
QString python(const QString& script, const QStringList& args) {
    // With -c, the arguments after the script become sys.argv[1] onward. Standard error is
    // appended to standard output, so a traceback fails the caller's comparison or JSON parse and
    // shows up in the failure message. The wait is up to 60 seconds, after which the output
    // gathered so far is returned.
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", "import sys, json, openpyxl\n" + script} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}
} // namespace

class TestE2eSheets : public QObject {
    Q_OBJECT
    e2e::Session s;
    // Holds every workbook the tests write, and is removed when the test object is destroyed.
    QTemporaryDir files;

    // Waits up to 3 seconds for columns rather than rows, and returns nullptr if none appear.
    RecordView* openStaff() {
        s.clickRibbon(kEmployees);
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        if (!v) return nullptr;
        return QTest::qWaitFor([v] { return v->table().columnCount() > 0; }, 3000) ? v : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(s.start());
        registerSheetsWindows();
        Workbook::setOpener(nullptr);
        // No file dialog offscreen: a new workbook takes a name no file has yet.
        Workbook::setPathAsker(nullptr);
        // Saved workbooks land in the temporary directory, so files.filePath can build the exact
        // paths that the messages are expected to name.
        Workbook::setDocumentDir(files.path().toStdString());
        QVERIFY(s.openFrame("admin", s.server.adminPassword));
        // The view function pane sits on the navigation pane's filter tab.
        s.frame->navigationPane()->tabs()->setCurrentIndex(1);
    }

    void staffViewExportsWithItsGroupedHeader() {
        RecordView* v = openStaff();
        QVERIFY(v);
        // Two neighbouring titles renamed into one group in the view's display settings.
        whenModal<ViewSettingsDialog>([&](ViewSettingsDialog* d) {
            // Column 0 of the grid holds the field name and column 2 the display title. In a title
            // like A|B, B becomes the group band and A the title beneath it, as the checks on
            // rows[0] and rows[1] show.
            EditableGrid* g = d->showSet()->grid();
            for (int r = 0; r < g->GetItemCount(); ++r) {
                if (g->GetItemText(r, 0) == "Phone") g->SetItemText(r, 2, "电话|联系方式");
                if (g->GetItemText(r, 0) == "IDCard") g->SetItemText(r, 2, "身份证号|联系方式");
            }
            buttonOf(d, "保存")->click();
            d->accept();
        });
        // The settings are saved, then a refresh makes the view show the new titles before they
        // are read.
        s.press(kSetting);
        s.press(kRefresh);
        QStringList titles;
        for (int c = 0; c < v->table().columnCount(); ++c) titles << v->GetColumnTitle(c);
        const int phone = titles.indexOf("电话|联系方式");
        // phone > 0 keeps the grouped pair off column A, so the A1:A2 check concerns another
        // title; the pair must also sit next to each other.
        QVERIFY2(phone > 0 && titles.value(phone + 1) == "身份证号|联系方式", qPrintable(titles.join(",")));

        QString saved;
        whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
            QCOMPARE(d->windowTitle(), QString("导出Execl"));
            QCOMPARE(d->tabs()->tabText(0), QString("导出\\打印报表"));
            d->exportPage()->setShowWorkbook(false);
            d->exportPage()->colourBox()->setChecked(true);
            buttonOf(d->exportPage(), "导出Execl")->click();
            saved = d->exportPage()->lastSaved();
            d->accept();
        });
        s.press(kExport);
        QVERIFY2(QFile::exists(saved), qPrintable(s.lines().join("\n")));

        // Numbers and dates are written as such: the cells read back as numbers and dates, and
        // show what the list shows.
        const QString out = python(R"(
import datetime
ws = openpyxl.load_workbook(sys.argv[1]).active
def show(v):
    if v is None: return ''
    if isinstance(v, datetime.datetime): return v.strftime('%Y-%m-%d')
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
rows = [[show(c.value) for c in r] for r in ws.iter_rows(min_row=1, max_row=4)]
kinds = sorted({type(c.value).__name__ for r in ws.iter_rows(min_row=3) for c in r if c.value is not None})
print(json.dumps({'title': ws.title, 'merged': sorted(str(m) for m in ws.merged_cells.ranges), 'rows': rows,
                  'kinds': kinds}, ensure_ascii=False))
)",
                                   {saved});
        // An empty object means the script printed no JSON, for example a traceback, and that
        // output becomes the failure text.
        const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
        QVERIFY2(!o.isEmpty(), qPrintable(out));
        QCOMPARE(o["title"].toString(), QString("人事信息"));
        const QStringList kinds = o["kinds"].toVariant().toStringList();
        // The kinds come only from row 3 onward, so header text does not count as str.
        QVERIFY2(kinds.contains("datetime") && kinds.contains("int") && kinds.contains("str"), qPrintable(kinds.join(",")));
        const QJsonArray rows = o["rows"].toArray();
        // Group band over both columns, their own titles below, other titles spanning both rows.
        const QString col = QString(QChar('A' + phone)), next = QString(QChar('A' + phone + 1));
        const QStringList merged = o["merged"].toVariant().toStringList();
        QVERIFY2(merged.contains(col + "1:" + next + "1"), qPrintable(merged.join(" ")));
        // The first column is not grouped, so its title spans both header rows.
        QVERIFY(merged.contains("A1:A2"));
        QCOMPARE(rows[0].toArray()[phone].toString(), QString("联系方式"));
        QCOMPARE(rows[1].toArray()[phone].toString(), QString("电话"));
        QCOMPARE(rows[1].toArray()[phone + 1].toString(), QString("身份证号"));
        QCOMPARE(rows[0].toArray()[0].toString(), titles[0]);
        // Data starts at spreadsheet row 3 (rows[2]); the script's show() turns whole floats into
        // integers and datetimes into yyyy-mm-dd so they match the trimmed list text.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < titles.size(); ++c) {
                QString shown = v->GetItemText(r, c).trimmed();
                QCOMPARE(rows[r + 2].toArray()[c].toString(), shown);
            }

        // The default is the page on screen, and says how many rows that is; the other choice
        // writes every row of the view's query.
        int total = 0, pages = 0, current = 0, size = 0;
        // Fills all four values by reference; only total and pages are used.
        v->GetPageInfo(total, pages, current, size);
        QVERIFY2(pages > 1, "the demo staff should fill several pages");
        QString all;
        whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
            ExportPage* page = d->exportPage();
            QVERIFY(page->pageScope()->isChecked());
            QCOMPARE(page->pageScope()->text(), QString("当前页, %1 条").arg(v->GetItemCount()));
            QCOMPARE(page->allScope()->text(), QString("全部 %1 条").arg(total));
            page->setShowWorkbook(false);
            page->allScope()->setFocus();
            // Space on the focused radio button selects it as a keyboard user would; click is the
            // fallback if the key press did not take effect.
            QTest::keyClick(page->allScope(), Qt::Key_Space);
            if (!page->allScope()->isChecked()) page->allScope()->click();
            QVERIFY(page->allScope()->isChecked());
            buttonOf(page, "导出Execl")->click();
            all = page->lastSaved();
            d->accept();
        });
        s.press(kExport);
        QVERIFY2(QFile::exists(all), qPrintable(s.lines().join("\n")));
        // max_row minus the two header rows must equal the total row count of the query.
        QCOMPARE(python("ws = openpyxl.load_workbook(sys.argv[1]).active; print(ws.max_row - 2)", {all}),
                 QString("%1\n").arg(total));
    }

    void templateFilledByAScriptImportsOnceThenOnlyDuplicates() {
        Db db(s.server.dbPath);
        QVERIFY(openStaff());
        QString tpl;
        whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
            d->tabs()->setCurrentIndex(1);
            ImportTemplatePage* page = d->templatePage();
            QVERIFY(page->available()->count() > 5);
            buttonOf(page, "-->>")->click();
            page->setShowWorkbook(false);
            buttonOf(page, "保存模板")->click();
            tpl = page->lastSaved();
            d->accept();
        });
        s.press(kExport);
        // The suffix shows that the template name is built from the view's title.
        QVERIFY2(tpl.endsWith("信息导入模板.xlsx"), qPrintable(s.lines().join("\n")));

        // Keeps only the text before the first space of the first department's name; the script
        // receives it as sys.argv[3].
        const QString dep = db.column("SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1").value(0).section(' ', 0, 0);
        const QString filled = files.filePath("filled.xlsx");
        // The script finds columns by their row-1 headers and writes 500 rows from row 2, with job
        // numbers XL00000 to XL00499. Each ID number has 17 digits plus a check character chosen
        // by the weighted digit sum mod 11, so i=0 yields 33010019900000000 plus one character. A
        // second sheet gets a COUNTA formula so the marked copy can be checked.
        QCOMPARE(python(R"(
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
col = {c.value: c.column for c in ws[1]}
w = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
def card(f):
    return f + '10X98765432'[sum(int(a) * b for a, b in zip(f, w)) % 11]
for i in range(500):
    r = i + 2
    ws.cell(r, col['工号'], 'XL%05d' % i)
    ws.cell(r, col['姓名'], '表格员工%d' % i)
    ws.cell(r, col['身份证号'], card('330100199%08d' % i))
    ws.cell(r, col['部门'], sys.argv[3])
    ws.cell(r, col['薪资类型'], '月薪')
    ws.cell(r, col['性别'], '男' if i % 2 else '女')
s2 = wb.create_sheet('汇总')
s2['A1'] = '=COUNTA(%s!A2:A600)' % ws.title
wb.save(sys.argv[2])
print('ok')
)",
                       {tpl, filled, dep}),
                 QString("ok\n"));

        const qint64 before = db.number("SELECT COUNT(*) FROM employees");
        // Tab 2 is the import page; each call opens the dialog through kExport and imports the
        // filled workbook.
        auto importOnce = [&] {
            whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
                d->tabs()->setCurrentIndex(2);
                d->importPage()->setShowWorkbook(false);
                d->importPage()->pathEdit()->setText(filled);
                buttonOf(d->importPage(), "导入")->click();
                d->accept();
            });
            s.press(kExport);
        };
        s.clearLines();
        importOnce();
        QVERIFY2(s.said("导入报告: 成功数量 500, 失败数量 0 ..."), qPrintable(s.lines().join("\n")));
        QCOMPARE(db.number("SELECT COUNT(*) FROM employees"), before + 500);
        // Only rows from this import carry the XL prefix, and all of them got the salary type from
        // the sheet.
        QCOMPARE(db.number("SELECT COUNT(*) FROM employees WHERE Jobnum LIKE 'XL%' AND SalaryType='月薪'"), qint64(500));

        s.clearLines();
        importOnce();
        // Every row's job number now exists, so all 500 fail and the employee count stays
        // unchanged.
        QVERIFY2(s.said("导入报告: 成功数量 0, 失败数量 500 ..."), qPrintable(s.lines().join("\n")));
        QVERIFY(s.said("Error: 工号(XL00000)已经存在 请改正后再导入"));
        QCOMPARE(db.number("SELECT COUNT(*) FROM employees"), before + 500);
        // The duplicates are marked in a copy that keeps the second sheet and its formula; the
        // filled workbook is as the script left it.
        const QString marked = files.filePath("filled (导入标记).xlsx");
        QVERIFY2(s.said("错误项已标记在副本 " + marked + ", 原工作簿未改动"), qPrintable(s.lines().join("\n")));
        // The second printed line compares the first job number cell: the original keeps XL00000,
        // while the copy has it prefixed with (Error:No).
        QCOMPARE(python(R"(
a = openpyxl.load_workbook(sys.argv[1])
b = openpyxl.load_workbook(sys.argv[2])
col = {c.value: c.column for c in a.active[1]}
print(a.sheetnames == b.sheetnames, b['汇总']['A1'].value == a['汇总']['A1'].value)
print(a.active.cell(2, col['工号']).value, b.active.cell(2, col['工号']).value)
)",
                       {filled, marked}),
                 QString("True True\nXL00000 (Error:No)XL00000\n"));

        // A second template never replaces the first, which the user may have filled.
        QCOMPARE(python("wb = openpyxl.load_workbook(sys.argv[1]); wb.active['A2'] = 'kept'; wb.save(sys.argv[1]); print('ok')",
                        {tpl}),
                 QString("ok\n"));
        QString second;
        whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
            d->tabs()->setCurrentIndex(1);
            ImportTemplatePage* page = d->templatePage();
            buttonOf(page, "-->>")->click();
            page->setShowWorkbook(false);
            buttonOf(page, "保存模板")->click();
            second = page->lastSaved();
            d->accept();
        });
        s.press(kExport);
        // The name is already taken, so the second template gets the " (2)" suffix.
        QVERIFY(second.endsWith("信息导入模板 (2).xlsx"));
        QCOMPARE(python("print(openpyxl.load_workbook(sys.argv[1]).active['A2'].value)", {tpl}), QString("kept\n"));

        // A user who closes the save dialog gets no file and a word why.
        Workbook::setPathAsker([](const std::string&) { return std::string(); });
        s.clearLines();
        whenModal<SpreadsheetDialog>([&](SpreadsheetDialog* d) {
            d->tabs()->setCurrentIndex(1);
            buttonOf(d->templatePage(), "-->>")->click();
            // Called directly instead of through the button so that its false return can be
            // checked.
            QVERIFY(!d->templatePage()->OnSaveTemplate());
            d->accept();
        });
        s.press(kExport);
        Workbook::setPathAsker(nullptr);
        QVERIFY(s.said("未保存模板"));
    }

    void cleanupTestCase() {
        // The frame is destroyed first, while the server it is connected to is still running.
        s.frame.reset();
        s.server.stop();
    }
};

QTEST_MAIN(TestE2eSheets)
#include "tst_e2e_sheets.moc"
