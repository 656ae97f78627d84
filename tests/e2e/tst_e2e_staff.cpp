// The employee view's editor and the organization editor, opened from the frame as a user does,
// checked against the database.
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "client/admin/department_chooser_dialog.h"
#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_setup_dialog.h"
#include "client/admin/organization_page.h"
#include "client/personnel/employee_dialog.h"
#include "client/personnel/employee_basics_page.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/record_view.h"
#include "e2e_fixture.h"

using core::EmpText;
using e2e::Db;
using e2e::whenModal;

namespace {
enum Pane { kAdd = 1482, kModify = 1483 };
enum Ribbon { kOrganization = 40013, kReconnect = 40081, kEmployees = 40019 };

// Walks the whole tree depth-first in display order and returns the first item whose column-0 text
// starts with the prefix, so a name may match a longer label; it returns nullptr when nothing
// matches.
QTreeWidgetItem* findNode(QTreeWidget* t, const QString& prefix) {
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if ((*it)->text(0).startsWith(prefix)) return *it;
    return nullptr;
}
// Returns the first descendant push button whose text equals the given text exactly, in
// findChildren order, or nullptr if there is none.
QPushButton* buttonText(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
} // namespace

// All slots share one Session that initTestCase starts. Qt runs the slots in declaration order,
// and that order matters here: the administrator test logs in as admin, and the clerk test then
// logs in again as clerk.
class TestE2eStaff : public QObject {
    Q_OBJECT
    e2e::Session s;

    ViewFunctionPane* pane() const { return s.pane(); }
    // Navigation page 0 is taken as the OrganizationPage, and its tree is the one the organization
    // editor must keep in step.
    OrganizationTreeWidget* navigationTree() const { return s.navigationPage<OrganizationPage>(0)->tree(); }
    void press(int button) { s.press(button); }
    // Opens the employee view from the ribbon and waits up to 3 s for rows. It returns nullptr if
    // the current view is not a RecordView or no row arrived in time.
    RecordView* employeeView() {
        s.clickRibbon(kEmployees);
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        return v && QTest::qWaitFor([v] { return v->GetItemCount() > 0; }, 3000) ? v : nullptr;
    }
    // Gives the index of the first column whose title matches exactly, or -1 when no column has
    // that title.
    int column(const RecordView* v, const QString& title) const {
        for (int c = 0; c < v->table().columnCount(); ++c)
            if (v->GetColumnTitle(c) == title) return c;
        return -1;
    }
    // Reconnect from the ribbon and log in as another user in the login dialog.
    void relogin(const QString& user, const std::string& password) {
        // The handler is registered before the ribbon click that opens the login dialog, so it is
        // in place when that dialog appears.
        whenModal<LoginDialog>([&](LoginDialog* d) {
            d->findChild<QLineEdit*>("userName")->setText(user);
            d->findChild<QLineEdit*>("password")->setText(QString::fromStdString(password));
            QTest::mouseClick(d->findChild<QPushButton*>("loginButton"), Qt::LeftButton);
        });
        s.clickRibbon(kReconnect);
        // The client's global context must now carry the new user name, which proves the login
        // went through.
        QCOMPARE(QString::fromStdString(core::clientContext().userName), user);
    }

private slots:
    // Opens the frame as manager and selects navigation tab 1 before any test runs.
    void initTestCase() {
        QVERIFY2(s.start(), "virud-server did not start");
        QVERIFY(s.openFrame("manager", s.server.managerPassword));
        s.frame->navigationPane()->tabs()->setCurrentIndex(1);
    }
    // Clears the collected pane lines before each test, so lines() and said() see only that test's
    // output.
    void init() { s.clearLines(); }

    void modifyOpensTheChosenEmployee() {
        Db db(s.server.dbPath);
        RecordView* v = employeeView();
        QVERIFY(v);
        const int nameCol = column(v, "姓名");
        QVERIFY(nameCol >= 0);
        struct Shown {
            QString title, name, jobNum, idCard, phone, sex, path;
        };
        // Reads every shown field into seen. With a non-empty rename it also changes the name and
        // clicks 保存. With an empty rename it only reads. In both cases it then rejects the dialog.
        auto openModify = [&](Shown& seen, const QString& rename) {
            whenModal<EmployeeDialog>([&seen, rename](EmployeeDialog* d) {
                EmployeeBasicsPage* p = d->baseinfo();
                seen = {d->windowTitle(), p->controlText(EmpText::Name), p->controlText(EmpText::JobNum),
                        p->controlText(EmpText::IdCard), p->controlText(EmpText::Phone), p->controlText(EmpText::Sex),
                        p->controlText(EmpText::DepartmentPath)};
                if (!rename.isEmpty()) {
                    p->setControlText(EmpText::Name, rename);
                    QTest::mouseClick(buttonText(p, "保存"), Qt::LeftButton);
                }
                d->reject();
            });
            press(kModify);
        };
        // The col text is placed straight into the SELECT, so it may be a subquery as well as a
        // column name, as the department check below uses. Only the first value is returned.
        auto stored = [&](qint32 id, const char* col) {
            return db.column(QString("SELECT %1 FROM employees WHERE EmpId=%2").arg(col).arg(id)).value(0);
        };

        // The marked row, chosen with the mouse.
        const int row = 3;
        // Row 3 assumes the first page holds at least four employees.
        const qint32 id = v->GetItemData(row);
        // Clicking the centre of the row's column-2 cell sets the selection mark the way a user
        // does, instead of setting it directly.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 2)).center());
        QCOMPARE(v->GetSelectionMark(), row);
        const QString name = stored(id, "EmpName");
        Shown seen;
        openModify(seen, "改名测试");
        QCOMPARE(seen.title, QString("修改员工信息"));
        QCOMPARE(seen.name, name);
        QCOMPARE(seen.jobNum, stored(id, "Jobnum"));
        QCOMPARE(seen.idCard, stored(id, "IDCard"));
        QCOMPARE(seen.phone, stored(id, "Phone"));
        QCOMPARE(seen.sex, stored(id, "sex"));
        // The dialog shows a full department path, so only its ending is checked against the
        // employee's department name.
        QVERIFY2(seen.path.endsWith(stored(id, "(SELECT Dep_Name FROM departments d WHERE d.Dep_Id=employees.Dep_Id)")),
                 qPrintable(seen.path));
        // The save went to the server and the row shows it at once.
        QCOMPARE(stored(id, "EmpName"), QString("改名测试"));
        // The row is looked up again by id, and it must already show the new name without a
        // refresh.
        QCOMPARE(v->GetItemText(v->FindRowById(id), nameCol), QString("改名测试"));

        // A checked row wins over the marked one.
        const qint32 checked = v->GetItemData(6);
        // Row 6 is checked while row 3 stays marked, and the dialog must show row 6's employee.
        // CheckAll(false) afterwards stops the check from leaking into later tests.
        v->SetCheck(6, true);
        openModify(seen, QString());
        QCOMPARE(seen.name, stored(checked, "EmpName"));
        v->CheckAll(false);
    }

    void addSavesANewEmployeeIntoTheView() {
        Db db(s.server.dbPath);
        RecordView* v = employeeView();
        QVERIFY(v);
        // The row count taken before the add lets the test check for exactly one new employee.
        const qint64 before = db.number("SELECT count(*) FROM employees");
        QString title, proposed;
        int32_t newId = 0;
        whenModal<EmployeeDialog>([&](EmployeeDialog* d) {
            title = d->windowTitle();
            EmployeeBasicsPage* p = d->baseinfo();
            // The job number is read before anything is typed; it is the value the dialog
            // proposes, and it must be stored unchanged.
            proposed = p->controlText(EmpText::JobNum);
            p->setControlText(EmpText::Name, "新同事");
            p->setControlText(EmpText::IdCard, "110101199202023453");
            p->setControlText(EmpText::Sex, "男");
            p->setControlText(EmpText::Phone, "13700000000");
            p->setControlText(EmpText::EcName, "null");
            static_cast<QComboBox*>(p->control(EmpText::SalaryType))->setCurrentIndex(0);
            // The department through its chooser.
            whenModal<DepartmentChooserDialog>([](DepartmentChooserDialog* c) {
                c->tree()->selectNode(findNode(c->tree(), "出纳组"));
                c->accept();
            });
            QTest::mouseClick(p->departmentButton(), Qt::LeftButton);
            QTest::mouseClick(buttonText(p, "保存"), Qt::LeftButton);
            // After the save, a positive employeeId shows a record was created. The check below
            // prints the pane lines if it was not.
            newId = p->employeeId();
            d->reject();
        });
        press(kAdd);
        QCOMPARE(title, QString("人事信息"));
        QVERIFY(!proposed.isEmpty());
        QVERIFY2(newId > 0, qPrintable(s.lines().join('\n')));
        QCOMPARE(db.number("SELECT count(*) FROM employees"), before + 1);
        const QString where = QString(" FROM employees WHERE EmpId=%1").arg(newId);
        QCOMPARE(db.column("SELECT EmpName" + where).value(0), QString("新同事"));
        QCOMPARE(db.column("SELECT Jobnum" + where).value(0), proposed);
        QCOMPARE(db.column("SELECT d.Dep_Name FROM employees e JOIN departments d ON d.Dep_Id=e.Dep_Id WHERE e.EmpId=" +
                           QString::number(newId)).value(0),
                 QString("出纳组"));
        // The new employee must appear in the open view without a refresh.
        const int row = v->FindRowById(newId);
        QVERIFY(row >= 0);
        QCOMPARE(v->GetItemText(row, column(v, "姓名")), QString("新同事"));
        QCOMPARE(v->GetItemText(row, column(v, "工号")), proposed);
    }

    void administratorAddsADepartmentSeenInTheTreeAtOnce() {
        // This test switches the shared session to admin, and that login stays in effect after it
        // ends.
        relogin("admin", s.server.adminPassword);
        Db db(s.server.dbPath);
        QVERIFY(findNode(navigationTree(), "财务部"));
        int32_t added = 0;
        bool inNavigation = false, opened = false;
        whenModal<OrganizationSetupDialog>([&](OrganizationSetupDialog* d) {
            opened = d->windowTitle() == "设置组织架构";
            d->tree()->selectNode(findNode(d->tree(), "财务部"));
            d->childEdit()->setText("稽核组");
            QTest::mouseClick(d->findChild<QPushButton*>("增加下级部门"), Qt::LeftButton);
            // The navigation pane follows while the editor is still open.
            QTreeWidgetItem* n = findNode(navigationTree(), "稽核组");
            inNavigation = n && n->parent() && n->parent()->text(0).startsWith("财务部");
            // The node's id serves as Dep_Id in the database check. If the node is missing, added
            // stays 0 and the query finds no row.
            if (n) added = navigationTree()->itemId(n);
            d->reject();
        });
        s.clickRibbon(kOrganization);
        QVERIFY(opened);
        QVERIFY2(inNavigation, qPrintable(s.lines().join('\n')));
        // A self-join from the new department to its parent must give exactly one row, and that
        // row must name 财务部.
        QCOMPARE(db.column(QString("SELECT p.Dep_Name FROM departments d JOIN departments p ON p.Dep_Id=d.Dep_ParentId "
                                   "WHERE d.Dep_Id=%1 AND d.Dep_Name='稽核组'").arg(added)),
                 QStringList{"财务部"});
    }

    void clerkIsRefusedTheOrganizationEditor() {
        relogin("clerk", s.server.clerkPassword);
        Db db(s.server.dbPath);
        // A sorted snapshot of every department's id, name and parent. Any insert, rename or move
        // changes it.
        const QStringList before = db.column("SELECT Dep_Id || Dep_Name || Dep_ParentId FROM departments ORDER BY 1");
        bool opened = false;
        // The handler waits only 500 ms. It sets opened only if the editor shows up anyway.
        whenModal<OrganizationSetupDialog>([&](OrganizationSetupDialog* d) {
            opened = true;
            d->reject();
        }, 500);
        // Clearing after relogin leaves only what the ribbon click itself prints.
        s.clearLines();
        s.clickRibbon(kOrganization);
        // Waits longer than the handler's 500 ms window, so a dialog that opened late would still
        // be caught.
        QTest::qWait(600);
        QVERIFY(!opened);
        // The refusal must be the only line printed.
        QCOMPARE(s.lines(), QStringList{"-->提示: 设置组织架构 需要管理员 或 超级管理员权限"});
        QCOMPARE(db.column("SELECT Dep_Id || Dep_Name || Dep_ParentId FROM departments ORDER BY 1"), before);
        // The tree is still there for the clerk to look at (a department of the demo company,
        // so the test does not depend on another one having added its own).
        QVERIFY(findNode(navigationTree(), "会计组"));
    }

    // The frame is destroyed before the server is stopped.
    void cleanupTestCase() {
        s.frame.reset();
        s.server.stop();
    }
};

QTEST_MAIN(TestE2eStaff)
#include "tst_e2e_staff.moc"
