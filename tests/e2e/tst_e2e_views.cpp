// The record views driven through the frame the way a user does: ribbon, navigation pane,
// view function pane, settings dialog and confirmation boxes, checked against the database.
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/controls/editable_grid.h"
#include "client/controls/header_notice.h"
#include "client/controls/property_grid.h"
#include "client/core/record_requests.h"
#include "client/views/view_settings_dialog.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/record_view.h"
#include "client/views/record_views.h"
#include "client/views/view_hub.h"
#include "e2e_fixture.h"

using e2e::Db;
using e2e::whenModal;

namespace {
// Buttons of the view function pane.
enum Pane { kSetting = 1480, kRefresh = 1481, kDelete = 1484, kAudit1 = 1485, kFirst = 1491, kLast, kPrev, kNext };

} // namespace

// One Session is shared by all slots, and views opened in one test stay open in later ones,
// because a second ribbon click brings back the same window.
class TestE2eViews : public QObject {
    Q_OBJECT
    e2e::Session s;

    // Navigation page 1 is the filter pane; initTestCase selects that tab.
    FilterPane* filterPane() const { return s.navigationPage<FilterPane>(1); }
    ViewFunctionPane* pane() const { return s.pane(); }
    void press(int button) { s.press(button); }

    // Clicks the ribbon command and waits for the view's first page.
    RecordView* openView(int command) {
        s.clickRibbon(command);
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        if (!v) return nullptr;
        // The first show loads columns and page 1 in one go, from the event loop.
        return QTest::qWaitFor([v] { return v->table().columnCount() > 0; }, 3000) ? v : nullptr;
    }
    // Lists the visible column titles in column order.
    QStringList titles(const RecordView* v) const {
        QStringList out;
        for (int c = 0; c < v->table().columnCount(); ++c) out << v->GetColumnTitle(c);
        return out;
    }
    // Lists the row ids of the current page only, in row order.
    QList<qint32> pageIds(const RecordView* v) const {
        QList<qint32> out;
        for (int r = 0; r < v->GetItemCount(); ++r) out << v->GetItemData(r);
        return out;
    }
    // GetPageInfo fills four values and which selects one of them. The checks here use index 0 as
    // the filter's total row count and index 2 as the current page.
    int pageInfo(const RecordView* v, int which) const {
        int i[4];
        v->GetPageInfo(i[0], i[1], i[2], i[3]);
        return i[which];
    }
    // Every row the current filter finds, page by page through the pane.
    QList<qint32> allRows(RecordView* v) {
        press(kRefresh);
        if (pane()->button(kFirst)->isEnabled()) press(kFirst);
        QList<qint32> out = pageIds(v);
        while (pane()->button(kNext)->isEnabled()) {
            press(kNext);
            out += pageIds(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Returns the position in ViewHub's attribute list of the entry with this view type and
    // display name, or -1. Callers use that position as the filter grid's property index, so both
    // lists must be in the same order.
    int attribute(int viewType, const QString& name) const {
        const auto& a = ViewHub::instance().attributes;
        for (int i = 0; i < static_cast<int>(a.size()); ++i)
            if (a[i].viewType == viewType && QString::fromStdString(a[i].displayName) == name) return i;
        return -1;
    }
    // Empties only the cells that hold a value.
    void clearFilter() {
        PropertyGrid* g = filterPane()->grid();
        for (int p = 0; p < g->propertyCount(); ++p)
            if (!g->value(p).isEmpty()) g->setValue(p, QString());
    }
    // Types into the attribute's cell as a user does: text and Enter, or a pick from the list.
    void enter(int viewType, const QString& name, const QString& value) {
        // Combo cells pick the item by its text, and the index must be above 0, so the first item
        // can never be chosen this way. Other cells get the text typed into their line edit,
        // committed with Return.
        int p = attribute(viewType, name);
        QVERIFY2(p >= 0, qPrintable(name));
        QWidget* ed = filterPane()->grid()->editorOf(p);
        if (auto* c = qobject_cast<QComboBox*>(ed)) {
            int i = c->findText(value);
            QVERIFY2(i > 0, qPrintable(value));
            c->setCurrentIndex(i);
        } else {
            auto* e = ed->findChild<QLineEdit*>();
            e->setText(value);
            QTest::keyClick(e, Qt::Key_Return);
        }
    }
    // A date range through the "..." button and its chooser.
    void chooseRange(int viewType, const QString& name, const QString& from, const QString& to) {
        // The first two QDateEdit children found are taken as the start and end dates. The cell
        // must then read the two dates joined by 至, for example 2019-01-01至2019-12-31.
        int p = attribute(viewType, name);
        QVERIFY(p >= 0);
        bool answered = false;
        whenModal<DateChooserDialog>([&](DateChooserDialog* d) {
            auto dates = d->findChildren<QDateEdit*>();
            dates[0]->setDate(QDate::fromString(from, "yyyy-MM-dd"));
            dates[1]->setDate(QDate::fromString(to, "yyyy-MM-dd"));
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->text() == "确定") b->click();
            answered = true;
        });
        QTest::mouseClick(filterPane()->grid()->editorOf(p)->findChild<QToolButton*>(), Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(filterPane()->grid()->value(p), from + "至" + to);
    }

    // Combines the employee count, the sum of their ids and their names run together with every
    // user's name, level and hash. Any insert, delete or rename in either table changes the
    // result.
    QString fingerprint(const Db& db) const {
        return db.column("SELECT count(*) || ':' || total(EmpId) || ':' || group_concat(EmpName, '') FROM employees")
                   .join("") +
               db.column("SELECT group_concat(name || level || pwd_hash, ',') FROM users").join("");
    }

private slots:
    // Tab 1 is selected and the filter grid must already hold properties before the filter tests
    // can type into it.
    void initTestCase() {
        QVERIFY2(s.start(), "virud-server did not start");
        QVERIFY(s.openFrame("manager", s.server.managerPassword));
        QVERIFY(filterPane());
        s.frame->navigationPane()->tabs()->setCurrentIndex(1);
        QVERIFY(filterPane()->grid()->propertyCount() > 0);
    }
    void init() { s.clearLines(); }

    void everyViewCommandOpensOnceWithItsColumnsAndPages() {
        Db db(s.server.dbPath);
        QVERIFY(db.ok());
        QSet<QString> expected;
        for (const auto& v : recordViews()) expected << v.className;
        QSet<QString> opened;
        // Goes through every ribbon command, opening only enabled commands whose view class is one
        // of the record views.
        for (int id : s.frame->ribbon()->ids()) {
            const QString cls = MainWindow::viewClassOf(id);
            // Record views only: the home page is a view of another kind.
            if (cls.isEmpty() || !expected.contains(cls) || !s.frame->ribbon()->button(id)->isEnabled()) continue;
            RecordView* v = openView(id);
            QVERIFY2(v, qPrintable(cls));
            QCOMPARE(QString(v->metaObject()->className()), cls);
            opened << cls;
            const int type = v->viewType();

            // The shown titles must equal the captions of the fields marked Show=1 for this view
            // type, in Ord then Vf_Id order.
            QCOMPARE(titles(v), db.column(QString("SELECT Caption FROM view_fields WHERE ViewType=%1 AND Show=1 "
                                                  "ORDER BY Ord, Vf_Id").arg(type)));
            const QString table = db.column(QString("SELECT TableName FROM view_types WHERE ViewType=%1").arg(type)).value(0);
            const QString key = db.column(QString("SELECT KeyColumn FROM view_types WHERE ViewType=%1").arg(type)).value(0);
            const int total = db.number("SELECT count(*) FROM " + table);
            const int size = db.number(QString("SELECT PageSize FROM view_types WHERE ViewType=%1").arg(type));
            // The page count is rounded up. For example, 45 records with a page size of 20 give
            // (45+19)/20 = 3 pages, and the last page then holds 45 - 2*20 = 5 rows.
            const int pages = (total + size - 1) / size;
            QCOMPARE(pageInfo(v, 0), total);
            QCOMPARE(pageInfo(v, 2), 1);
            QCOMPARE(v->GetItemCount(), std::min(total, size));
            QCOMPARE(pane()->statText(0), QString::fromStdString(core::FormatRowCount(total)));
            QCOMPARE(pane()->statText(1), QString::number(pages));
            QCOMPARE(pane()->statText(2), QString::number(size));
            QCOMPARE(pane()->statText(3), QString("1"));
            QVERIFY(!pane()->button(kFirst)->isEnabled());
            QCOMPARE(pane()->button(kNext)->isEnabled(), pages > 1);
            // The rows are the table's own records.
            QStringList idText;
            for (qint32 i : pageIds(v)) idText << QString::number(i);
            // Skipped when the page is empty, because an empty IN () list is not valid SQL.
            if (!idText.isEmpty())
                QCOMPARE(db.number(QString("SELECT count(*) FROM %1 WHERE %2 IN (%3)").arg(table, key, idText.join(','))),
                         qint64(v->GetItemCount()));

            // Runs only when there is a second page. It steps to page 2, then to the last page,
            // back one page and to the first, checking each time which buttons are enabled. First
            // and Last are only used when there are more than two pages, because with exactly two
            // pages Prev and Next already reach both ends.
            if (pages > 1) {
                const QList<qint32> first = pageIds(v);
                press(kNext);
                QCOMPARE(pane()->statText(3), QString("2"));
                QVERIFY(pane()->button(kPrev)->isEnabled());
                // No id may appear on both page 1 and page 2.
                for (qint32 i : pageIds(v)) QVERIFY2(!first.contains(i), "a record on two pages");
                QCOMPARE(pane()->button(kLast)->isEnabled(), pages > 2);
                if (pages > 2) press(kLast);
                QCOMPARE(pane()->statText(3), QString::number(pages));
                QCOMPARE(v->GetItemCount(), total - (pages - 1) * size);
                QVERIFY(!pane()->button(kNext)->isEnabled());
                QVERIFY(!pane()->button(kLast)->isEnabled());
                press(kPrev);
                QCOMPARE(pane()->statText(3), QString::number(pages - 1));
                // On page pages-1, First is enabled only if that page is not page 1, which means
                // pages > 2.
                QCOMPARE(pane()->button(kFirst)->isEnabled(), pages > 2);
                if (pages > 2) press(kFirst);
                QCOMPARE(pane()->statText(3), QString("1"));
                QCOMPARE(pageIds(v), first);
            }

            // A second click brings the same window forward.
            const int windows = s.frame->mdiArea()->subWindowList().size();
            s.clickRibbon(id);
            QCOMPARE(s.frame->mdiArea()->subWindowList().size(), windows);
            QCOMPARE(s.frame->currentView(), v);
        }
        QCOMPARE(opened, expected);
        int recordWindows = 0; // the home page greets the administrator besides them
        // Only subwindows that hold a RecordView are counted.
        for (auto* w : s.frame->mdiArea()->subWindowList()) recordWindows += qobject_cast<RecordView*>(w->widget()) != nullptr;
        QCOMPARE(recordWindows, expected.size());
        // Going back to an earlier view makes the pane show its numbers again.
        RecordView* emp = openView(40019);
        QCOMPARE(pane()->statText(0), QString::number(db.number("SELECT count(*) FROM employees")));
        QCOMPARE(ViewHub::instance().current(), emp);
        QVERIFY(s.lines().filter("错误").isEmpty());
    }

    void attributeFilterFindsWhatTheDatabaseHolds_data() {
        QTest::addColumn<int>("command");
        // Each cell is written as view type|attribute|value, and the value takes everything after
        // the second |.
        QTest::addColumn<QStringList>("cells"); // view type|attribute|value
        QTest::addColumn<QString>("where");     // on employees e, and the view's own table as r
        // Each case pairs typed filter values with the WHERE clause that should find the same
        // rows. A comma-separated value means OR, 至 means an inclusive range, 是/否 maps to 1/0 with
        // NULL counted as 否, and 非空 means a non-zero number.
        QTest::newRow("employees: string") << 40019 << QStringList{"8|姓名|冯"}
                                           << "ifnull(e.EmpName,'') LIKE '%冯%'";
        QTest::newRow("employees: string alternatives")
            << 40019 << QStringList{"8|姓名|冯, 孙"} << "(e.EmpName LIKE '%冯%' OR e.EmpName LIKE '%孙%')";
        QTest::newRow("employees: int range") << 40019 << QStringList{"8|年龄|30至35"}
                                              << "ifnull(e.Age,0) BETWEEN 30 AND 35";
        QTest::newRow("employees: int above") << 40019 << QStringList{"8|年龄|>50"} << "ifnull(e.Age,0) > 50";
        QTest::newRow("employees: combo") << 40019 << QStringList{"8|部门|二车间"}
                                          << "e.Dep_Id=(SELECT Dep_Id FROM departments WHERE Dep_Name='二车间')";
        QTest::newRow("employees: bit") << 40019 << QStringList{"8|免打卡|是"} << "e.NoPunch=1";
        QTest::newRow("employees: bit no") << 40019 << QStringList{"8|免打卡|否"} << "ifnull(e.NoPunch,0)=0";
        QTest::newRow("employees: string and not empty")
            << 40019 << QStringList{"8|学历|研究生", "8|年龄|非空"} << "e.Education LIKE '%研究生%' AND ifnull(e.Age,0)<>0";
        QTest::newRow("employees: combo and int")
            << 40019 << QStringList{"8|部门|华南销售部", "8|年龄|<30"}
            << "e.Dep_Id=(SELECT Dep_Id FROM departments WHERE Dep_Name='华南销售部') AND ifnull(e.Age,0)<30";
        QTest::newRow("leave: combo") << 40008 << QStringList{"31|请假类型|病假"}
                                      << "r.Afl_Type=(SELECT Vc_Id FROM view_codes WHERE Vc_Kind='Afl_Type' AND Vc_Name='病假')";
        QTest::newRow("leave: int") << 40008 << QStringList{"31|请假天数|2至3"} << "ifnull(r.Afl_Days,0) BETWEEN 2 AND 3";
        QTest::newRow("leave: employee string") << 40008 << QStringList{"8|姓名|王"} << "ifnull(e.EmpName,'') LIKE '%王%'";
        QTest::newRow("leave: employee bit") << 40008 << QStringList{"8|免打卡|是"} << "e.NoPunch=1";
        QTest::newRow("leave: employee and own")
            << 40008 << QStringList{"8|部门|二车间", "31|请假类型|事假"}
            << "e.Dep_Id=(SELECT Dep_Id FROM departments WHERE Dep_Name='二车间') AND "
               "r.Afl_Type=(SELECT Vc_Id FROM view_codes WHERE Vc_Kind='Afl_Type' AND Vc_Name='事假')";
    }
    void attributeFilterFindsWhatTheDatabaseHolds() {
        QFETCH(int, command);
        QFETCH(QStringList, cells);
        QFETCH(QString, where);
        Db db(s.server.dbPath);
        RecordView* v = openView(command);
        QVERIFY(v);
        clearFilter();
        for (const QString& c : cells) enter(c.section('|', 0, 0).toInt(), c.section('|', 1, 1), c.section('|', 2));
        // Only view type 8 (employees) and the leave view are handled. The leave query joins
        // employees, so employee attributes also filter leave rows.
        const QString sql = v->viewType() == 8
                                ? "SELECT e.EmpId FROM employees e WHERE " + where
                                : "SELECT r.Afl_Id FROM ask_for_leave r LEFT JOIN employees e ON e.EmpId=r.EmpId WHERE " + where;
        const QList<qint32> expected = db.ids(sql);
        // The case must match at least one record, so a filter that drops every row cannot pass by
        // accident.
        QVERIFY2(!expected.isEmpty(), "the case should find something in the demo data");
        QCOMPARE(allRows(v), expected);
        QCOMPARE(pane()->statText(0), QString::number(expected.size()));
        QVERIFY2(s.lines().filter("错误").isEmpty(), qPrintable(s.lines().join('\n')));
        // The filter is cleared again so the next case starts unfiltered.
        clearFilter();
    }

    void dateRangeThroughTheChooser() {
        Db db(s.server.dbPath);
        RecordView* v = openView(40019);
        clearFilter();
        chooseRange(8, "入职日期", "2019-01-01", "2019-12-31");
        // The entry-date filter set on the employee view stays in place when the leave view is
        // opened next.
        QList<qint32> expected = db.ids("SELECT EmpId FROM employees WHERE EntryDate BETWEEN '2019-01-01' AND '2019-12-31'");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(allRows(v), expected);

        // The same attribute from another view, with that view's own date.
        RecordView* leave = openView(40008);
        chooseRange(31, "开始时间", "2025-03-01", "2025-04-30");
        // Both ranges apply together: the employee date carried over and the leave view's own
        // begin date.
        expected = db.ids("SELECT r.Afl_Id FROM ask_for_leave r JOIN employees e ON e.EmpId=r.EmpId WHERE "
                          "e.EntryDate BETWEEN '2019-01-01' AND '2019-12-31' AND "
                          "r.Afl_Begin BETWEEN '2025-03-01' AND '2025-04-30'");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(allRows(leave), expected);
        // Once the shared filter is cleared, every leave record is listed again.
        clearFilter();
        QCOMPARE(allRows(leave).size(), db.number("SELECT count(*) FROM ask_for_leave"));
    }

    void injectedValuesFindNothingAndChangeNothing_data() {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        // refused marks number cells given text that is not a number. That piece of the filter is
        // dropped and the pane says so.
        QTest::addColumn<bool>("refused"); // a number cell that is not a number: the piece is dropped, said in the pane
        QTest::newRow("quote or true") << "姓名" << "x' or 1=1 --" << false;
        QTest::newRow("stacked delete") << "姓名" << "'; DELETE FROM employees; --" << false;
        QTest::newRow("quote and comment") << "工号" << "' or ''='" << false;
        QTest::newRow("number stacked") << "年龄" << "0; DELETE FROM employees" << true;
        QTest::newRow("number union") << "年龄" << "0 union select Password from users" << true;
        QTest::newRow("number subquery") << "年龄" << "0 or EmpId in (select UserId from users)" << true;
        QTest::newRow("number unknown field") << "年龄" << "0 or pwd_hash like 'x%'" << true;
    }
    void injectedValuesFindNothingAndChangeNothing() {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        Db db(s.server.dbPath);
        // Fingerprint taken before the input, so the test can show afterwards that nothing in the
        // database changed.
        const QString before = fingerprint(db);
        RecordView* v = openView(40019);
        clearFilter();
        enter(8, attribute, value);
        press(kRefresh);
        if (refused) {
            // Nothing of the text reaches the server: the view stays unfiltered and the pane says why.
            QVERIFY(!s.lines().filter("不是数字").isEmpty());
            QCOMPARE(pageInfo(v, 0), db.number("SELECT count(*) FROM employees"));
        } else {
            // A text cell treats the whole input as a plain value, so no employee matches it and
            // no error line is printed.
            QCOMPARE(v->GetItemCount(), 0);
            QCOMPARE(pageInfo(v, 0), 0);
            QCOMPARE(pane()->statText(0), QString("0"));
            QVERIFY(s.lines().filter("-->错误").isEmpty());
        }
        // Whichever branch ran, the employees and users tables must be exactly as before.
        QCOMPARE(fingerprint(db), before);
        clearFilter();
        // The test clears and refreshes so the view is back to the full count for later cases.
        press(kRefresh);
        QCOMPARE(pageInfo(v, 0), db.number("SELECT count(*) FROM employees"));
    }

    void displaySettingsChangeTheViewAfterRefresh() {
        Db db(s.server.dbPath);
        RecordView* v = openView(40073); // 加班
        QVERIFY(v);
        const QStringList before = titles(v);
        QVERIFY(before.contains("工号"));
        QVERIFY(before.contains("姓名"));
        bool saved = false;
        // Column 0 of the settings grid holds the field name. The handler sets column 3 to 否 for
        // Jobnum, retitles EmpName through column 2, and sets the page size to 20. saved records
        // whether the pane confirmed the save before the dialog is accepted.
        whenModal<ViewSettingsDialog>([&](ViewSettingsDialog* d) {
            DisplaySettingsPage* page = d->showSet();
            EditableGrid* g = page->grid();
            for (int r = 0; r < g->GetItemCount(); ++r) {
                if (g->GetItemText(r, 0) == "Jobnum") g->SetItemText(r, 3, "否");
                if (g->GetItemText(r, 0) == "EmpName") g->SetItemText(r, 2, "员工姓名");
            }
            page->pageSizeBox()->setText("20");
            for (auto* b : page->findChildren<QPushButton*>())
                if (b->text() == "保存") b->click();
            saved = s.said("数据保存完毕");
            d->accept();
        });
        press(kSetting);
        QVERIFY(saved);
        // The settings must be written to the server's database, not only to this window.
        QCOMPARE(db.number("SELECT PageSize FROM view_types WHERE ViewType=33"), qint64(20));
        QCOMPARE(db.number("SELECT Show FROM view_fields WHERE ViewType=33 AND Field='Jobnum'"), qint64(0));
        // Closing the dialog lays the view out again at once; a refresh keeps it that way.
        QCOMPARE(titles(v).size(), before.size() - 1);
        press(kRefresh);
        QStringList after = before;
        after.removeAll("工号");
        after.replace(after.indexOf("姓名"), "员工姓名");
        QCOMPARE(titles(v), after);
        // Assumes the overtime table holds at least 20 records, so the first page is full.
        QCOMPARE(v->GetItemCount(), 20);
        QCOMPARE(pane()->statText(2), QString("20"));
        const int total = db.number("SELECT count(*) FROM overtime");
        // The page count is rounded up: for example, 45 records at 20 per page give 3.
        QCOMPARE(pane()->statText(1), QString::number((total + 19) / 20));
        // Each cell still sits under its own title.
        const int nameCol = after.indexOf("员工姓名");
        // Each name under the retitled column must belong to that row's own overtime record, which
        // shows the columns did not shift.
        for (int r = 0; r < v->GetItemCount(); ++r)
            QCOMPARE(v->GetItemText(r, nameCol),
                     db.column(QString("SELECT e.EmpName FROM overtime r JOIN employees e ON e.EmpId=r.EmpId "
                                       "WHERE r.Ove_Id=%1").arg(v->GetItemData(r))).value(0));
        // The settings are the server's: a reopened view shows them too.
        s.frame->mdiArea()->activeSubWindow()->close();
        // Pending deferred deletes are processed, so the closed window is gone before the command
        // opens the view again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordView* again = openView(40073);
        QCOMPARE(titles(again), after);
        QCOMPARE(again->GetItemCount(), 20);
    }

    void auditAndUnauditThroughThePane() {
        Db db(s.server.dbPath);
        RecordView* v = openView(40008); // 请假: two audit steps
        QVERIFY(v);
        // Returns the record's audit steps in order joined by commas, for example 1,2. It returns
        // an empty string when the record has none.
        auto audits = [&](qint32 id) {
            return db.column(QString("SELECT group_concat(Step, ',') FROM (SELECT Step FROM record_audits WHERE "
                                     "ViewType=31 AND RecId=%1 ORDER BY Step)").arg(id)).value(0);
        };
        const qint32 id = v->GetItemData(2);
        QCOMPARE(audits(id), QString());
        // Marks row 2 with a mouse click. This view has two audit steps, so the first two audit
        // buttons are enabled and the third is not.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 1)).center());
        QCOMPARE(pane()->button(kAudit1)->text(), QString("审核1"));
        QVERIFY(pane()->button(kAudit1)->isEnabled());
        QVERIFY(pane()->button(kAudit1 + 1)->isEnabled());
        QVERIFY(!pane()->button(kAudit1 + 2)->isEnabled());

        press(kAudit1);
        QCOMPARE(audits(id), QString("1"));
        // Once step 1 is done for the marked row, its button changes to undo.
        QCOMPARE(pane()->button(kAudit1)->text(), QString("撤消1"));
        QVERIFY(s.said("=======审核量:1  成功数:1  失败数:0========="));
        // The level column is found by its full title, 已审级|审核, as it appears in the view.
        const int levelCol = titles(v).indexOf("已审级|审核");
        QVERIFY(levelCol >= 0);
        QCOMPARE(v->GetItemText(v->FindRowById(id), levelCol), QString("1"));

        press(kAudit1 + 1);
        QCOMPARE(audits(id), QString("1,2"));
        QCOMPARE(v->GetItemText(v->FindRowById(id), levelCol), QString("2"));

        s.clearLines();
        // Steps are undone in reverse order, step 2 before step 1, and the level then drops back
        // to 0.
        press(kAudit1 + 1);
        press(kAudit1);
        QCOMPARE(audits(id), QString());
        QVERIFY(s.said("=======撤消量:1  成功数:1  失败数:0========="));
        QCOMPARE(pane()->button(kAudit1)->text(), QString("审核1"));
        QCOMPARE(v->GetItemText(v->FindRowById(id), levelCol), QString("0"));

        // Checked rows go together, whatever row is marked.
        const qint32 a = v->GetItemData(4), b = v->GetItemData(5);
        v->SetCheck(4, true);
        v->SetCheck(5, true);
        press(kAudit1);
        QCOMPARE(audits(a), QString("1"));
        QCOMPARE(audits(b), QString("1"));
        QCOMPARE(audits(id), QString());
        press(kAudit1);
        QCOMPARE(audits(a), QString());
        QCOMPARE(audits(b), QString());
        v->CheckAll(false);
    }

    void deleteCheckedRowsAsksFirst() {
        Db db(s.server.dbPath);
        RecordView* v = openView(40072); // 休假
        QVERIFY(v);
        const int total = pageInfo(v, 0);
        const qint32 a = v->GetItemData(1), b = v->GetItemData(3);
        // Counts how many of the two checked records are still stored.
        auto stored = [&] { return db.number(QString("SELECT count(*) FROM recess WHERE Rec_Id IN (%1,%2)").arg(a).arg(b)); };
        v->SetCheck(1, true);
        v->SetCheck(3, true);
        // The question counts the records and names each, as the rows show them.
        const QString named = "\n" + QString::fromStdString(core::DescribeRow(v->table(), 1)) + "\n" +
                              QString::fromStdString(core::DescribeRow(v->table(), 3));
        QVERIFY(named.contains(v->GetItemText(1, 1).trimmed()));
        QString asked;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            asked = box->windowTitle() + "|" + box->text();
            // Cancel must leave both records in the table and the view, and print nothing.
            box->button(QMessageBox::Cancel)->click();
        });
        press(kDelete);
        QCOMPARE(asked, QString("数据无价|确定删除所选项吗?\n共 2 条记录:") + named);
        QCOMPARE(stored(), qint64(2));
        QVERIFY(v->FindRowById(a) >= 0 && v->FindRowById(b) >= 0);
        QVERIFY(s.lines().isEmpty());

        // After OK, both records are deleted and their rows vanish from the view without a
        // refresh. The refresh afterwards confirms the total dropped by 2.
        whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        press(kDelete);
        QCOMPARE(stored(), qint64(0));
        QCOMPARE(v->FindRowById(a), -1);
        QCOMPARE(v->FindRowById(b), -1);
        QVERIFY(s.said("==========预期删除量:2  成功数:2  失败数:0=========="));
        press(kRefresh);
        QCOMPARE(pageInfo(v, 0), total - 2);

        // Nothing checked and nothing marked: nothing to ask about.
        v->CheckAll(false);
        v->SetSelectionMark(-1);
        s.clearLines();
        press(kDelete);
        QVERIFY(s.said("删除操作 请选择要删除的项"));
    }

    // A department clicked in the organization tree limits the staff view to it and the ones
    // below it, at once; the line above the titles says so, and its link clears the filter.
    void departmentInTheTreeFiltersTheStaffView() {
        Db db(s.server.dbPath);
        RecordView* v = openView(40019); // 人事信息
        QVERIFY(v);
        clearFilter();
        press(kRefresh);
        const int all = pageInfo(v, 0);
        auto* org = s.navigationPage<OrganizationPage>(0);
        QVERIFY(org);
        // Switching to the organization tab and processing events lets the tree show and lay out,
        // so its item rectangles are valid for the click.
        s.frame->navigationPane()->tabs()->setCurrentWidget(org);
        QCoreApplication::processEvents();
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(org->tree()); *it && !node; ++it)
            if ((*it)->text(0).startsWith("财务部")) node = *it;
        QVERIFY(node);
        org->tree()->scrollToItem(node);
        QSignalSpy clicked(org, &OrganizationPage::departmentClicked);
        const QPoint at = org->tree()->visualItemRect(node).center();
        // Before clicking, checks that the point really hits the node and that the tree is
        // visible. Otherwise the failure message reports the point and the visibility.
        QVERIFY2(org->tree()->itemAt(at) == node && org->tree()->isVisible(),
                 qPrintable(QString("%1,%2 visible %3").arg(at.x()).arg(at.y()).arg(org->tree()->isVisible())));
        QTest::mouseClick(org->tree()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!ViewHub::instance().departmentIds().empty());
        QCOMPARE(ViewHub::instance().current(), v);
        // A recursive query collects 财务部 and every department below it, then counts their
        // employees.
        const qint64 expected = db.number(
            "WITH RECURSIVE sub(id) AS (SELECT Dep_Id FROM departments WHERE Dep_Name='财务部' "
            "UNION ALL SELECT d.Dep_Id FROM departments d JOIN sub ON d.Dep_ParentId=sub.id) "
            "SELECT count(*) FROM employees WHERE Dep_Id IN (SELECT id FROM sub)");
        // The count must be above zero and below the full total, so the filter is shown to narrow
        // the view without emptying it.
        QVERIFY(expected > 0 && expected < all);
        QCOMPARE(qint64(pageInfo(v, 0)), expected);
        QCOMPARE(HeaderNotice(v->headerCtrl()), QString("筛选: 部门 财务部 及下级部门"));

        // The line sits above the titles: a click on it sorts nothing; its link clears.
        QTest::mouseClick(v->headerCtrl()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QCOMPARE(v->table().sortedColumn(), -1);
        // Clicking the notice's link brings back every row and empties the notice.
        QTest::mouseClick(v->headerCtrl()->viewport(), Qt::LeftButton, {},
                          HeaderNoticeLinkRect(v->headerCtrl()).center());
        QCOMPARE(pageInfo(v, 0), all);
        QVERIFY(HeaderNotice(v->headerCtrl()).isEmpty());
    }

    void cleanupTestCase() {
        // When E2E_LOOK is set, the test waits that many seconds before teardown so the window can
        // be watched.
        if (qEnvironmentVariableIsSet("E2E_LOOK")) QTest::qWait(qEnvironmentVariableIntValue("E2E_LOOK") * 1000);
        s.frame.reset();
        s.server.stop();
    }
};

QTEST_MAIN(TestE2eViews)
#include "tst_e2e_views.moc"
