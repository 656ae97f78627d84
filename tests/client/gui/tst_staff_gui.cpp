/*
 * Drives the organization and personnel screens against a real server, started once in
 * initTestCase and stopped in cleanupTestCase. Each test logs in as admin, manager or clerk and
 * checks both the widgets and what the server kept. g_out collects every output line, init empties
 * it before each test, and exact() checks a message text. shape() flattens a tree into
 * "parent<id:text" strings, so a dialog's copy, the page's tree and a reloaded tree can be
 * compared as lists. Department edits, the employee chooser and the employee form with its photo
 * are each followed from input through save to a fresh read.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "client/admin/employee_chooser_dialog.h"
#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_setup_dialog.h"
#include "client/admin/organization_page.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/rights.h"
#include "client/shell/registry.h"
#include "client/personnel/employee_dialog.h"
#include "client/personnel/employee_basics_page.h"
#include "net/exchange.h"
#include "support/context_login.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

using core::EmpText;

namespace {

// Collects the output lines of every test; it is attached once and cleared in init, so each test's
// checks see only that test's own lines.
gui_support::OutputLines g_out;

// Every node as "id:text" under its parent's id, so two trees compare as one list. The staff
// counts the server adds to its texts are left out: a reloaded tree has fresh ones.
QStringList shape(const OrganizationTreeWidget* t) {
    QStringList out;
    // QTreeWidgetItemIterator needs a non-const tree, hence the const_cast; the walk only reads.
    // Top-level items get parent id 0.
    QTreeWidgetItemIterator it(const_cast<OrganizationTreeWidget*>(t));
    for (; *it; ++it)
        out << QString("%1<%2:%3")
                   .arg((*it)->parent() ? t->itemId((*it)->parent()) : 0)
                   .arg(t->itemId(*it))
                   .arg((*it)->text(0));
    // Strips every "(n)" group, so "内审组(0) 李四" becomes "内审组 李四" and the head's name stays.
    return out.replaceInStrings(QRegularExpression("\\(\\d+\\)"), "");
}

} // namespace

class TestStaffGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        g_out.attach();
    }
    void init() { g_out.clear(); }

    void treeShowsTheCompany() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        // After a load, mainOrganizationTree() returns this page's tree.
        QCOMPARE(mainOrganizationTree(), page.tree());
        OrganizationTreeWidget* t = page.tree();
        QCOMPARE(t->topLevelItemCount(), 3);
        QTreeWidgetItem* acct = gui_support::treeItem(t, "会计组");
        QVERIFY(acct);
        // DepartmentPath joins the names from the root down with '-'.
        QCOMPARE(QString::fromStdString(core::DepartmentPath(*t, acct)), QString("总部-财务部-会计组"));
        QVERIFY(gui_support::treeItem(t, "华南销售部"));
        // Rebuilt, not doubled, on the next load; emptied when the connection is dropped.
        const QStringList before = shape(t);
        QVERIFY(page.loadFromServer());
        QCOMPARE(shape(t), before);
        // The bus's disconnected signal alone empties the tree, without any reload.
        emit shell::Bus::instance().disconnected();
        QCOMPARE(t->topLevelItemCount(), 0);
    }

    void administratorEditsDepartments() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        // The dialog works on its own tree, built from the page's; the next check shows that the
        // two start out equal.
        OrganizationSetupDialog dlg(page.tree());
        OrganizationTreeWidget* t = dlg.tree();
        QCOMPARE(shape(t), shape(page.tree()));

        t->selectNode(gui_support::treeItem(t, "财务部"));
        // The selected-name box holds only the first space-separated word of the node text, that
        // is, the name without the head after it.
        QCOMPARE(dlg.selectedEdit()->text(), gui_support::treeItem(t, "财务部")->text(0).section(' ', 0, 0));
        dlg.childEdit()->setText("审计组");
        QVERIFY(dlg.addChild());
        QTreeWidgetItem* added = gui_support::treeItem(t, "审计组");
        QVERIFY(added);
        QVERIFY(added->parent()->text(0).startsWith("财务部"));
        // Equal shapes after the add show that each dialog change is also applied to the page's
        // tree.
        QCOMPARE(shape(t), shape(page.tree()));

        t->selectNode(added);
        dlg.siblingEdit()->setText("税务组");
        QVERIFY(dlg.addSibling());
        QVERIFY(gui_support::treeItem(t, "税务组")->parent()->text(0).startsWith("财务部"));

        t->selectNode(added);
        dlg.renameEdit()->setText("内审组");
        QVERIFY(dlg.renameDepartment());
        dlg.headEdit()->setText("李四");
        QVERIFY(dlg.setHead());
        // A node's text is the name, the staff count in brackets, then the head, so a new
        // department shows (0).
        QCOMPARE(added->text(0), QString("内审组(0) 李四"));
        QCOMPARE(shape(t), shape(page.tree()));

        // A name over 40 bytes is refused before anything is sent.
        dlg.renameEdit()->setText(QString(21, QChar(0x957F)));
        QVERIFY(!dlg.renameDepartment());
        QVERIFY(g_out.exact("部门新名称 内容超长 最大长度英文字符:40 或者 中文字符:20 当前长度:42"));

        // The server kept every change: a fresh load shows the same tree.
        const QStringList edited = shape(page.tree());
        // reload fetches from the server again, so an equal shape shows the edits were stored and
        // not only displayed.
        page.reload();
        QCOMPARE(shape(page.tree()), edited);

        // A delete asks first, naming the department; cancelled, nothing goes. Done, the selection
        // stays among the siblings (税务组), not thrown up to 财务部.
        const int32_t id = t->itemId(added);
        t->selectNode(added);
        QString asked;
        bool answer = false;
        // The confirm hook replaces the question box: it records the question and returns the
        // scripted answer.
        dlg.confirm = [&](const QString& q) {
            asked = q;
            return answer;
        };
        QVERIFY(!dlg.deleteDepartment());
        QCOMPARE(asked, QString("确定删除部门：内审组?"));
        // A refused confirmation leaves the node in the tree.
        QVERIFY(core::FindById(*t, t->firstRoot(), id));
        answer = true;
        QVERIFY(dlg.deleteDepartment());
        QVERIFY(t->selectedNode());
        QVERIFY(t->itemText(t->selectedNode()).rfind("税务组", 0) == 0);
        QVERIFY(dlg.selectedEdit()->text().startsWith("税务组"));
        QVERIFY(!core::FindById(*t, t->firstRoot(), id));
        // The deleted id is gone from the page's tree as well as from the dialog's.
        QVERIFY(!core::FindById(*page.tree(), page.tree()->firstRoot(), id));
        QCOMPARE(shape(t), shape(page.tree()));

        // A top-level department needs the super administrator.
        t->clearSelection();
        t->selectNode(t->firstRoot());
        dlg.siblingEdit()->setText("研发中心");
        QVERIFY(dlg.addSibling());
        // The admin account passes this check: three top-level departments become four.
        QCOMPARE(page.tree()->topLevelItemCount(), 4);
    }

    void administratorMayNotAddTopLevel() {
        QVERIFY(gui_support::login(server.port, "manager", server.managerPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        OrganizationSetupDialog dlg(page.tree());
        // With the first root selected, a sibling would be top-level, which the manager may not
        // add; a child under that root is allowed.
        dlg.tree()->selectNode(dlg.tree()->firstRoot());
        dlg.siblingEdit()->setText("新中心");
        QVERIFY(!dlg.addSibling());
        QVERIFY(g_out.exact("添加同级部门 只有超级管理员才能添加根部门 请改用\"添加下级部门\" 或者 非根部门的同级部门"));
        dlg.childEdit()->setText("新组");
        QVERIFY(dlg.addChild());
    }

    void plainUserIsRefused() {
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        // The client-side check only prints a message; it opens nothing for a clerk.
        OpenOrganizationEditor(nullptr);
        QVERIFY(g_out.exact("设置组织架构 需要管理员 或 超级管理员权限"));
        // Even past the client's check, the server refuses and nothing changes locally.
        OrganizationSetupDialog dlg(page.tree());
        const QStringList before = shape(dlg.tree());
        dlg.tree()->selectNode(dlg.tree()->firstRoot());
        dlg.childEdit()->setText("越权组");
        // A dialog built directly still fails at the server, and neither tree is touched.
        QVERIFY(!dlg.addChild());
        QCOMPARE(shape(dlg.tree()), before);
        QCOMPARE(shape(page.tree()), before);
    }

    void chooserFindsStaffByEachField() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        EmployeeChooserDialog dlg;
        EditableGrid* list = dlg.list();
        // refresh returns 1 on success; this unfiltered list of over 100 rows is the baseline that
        // every probe must shrink.
        QCOMPARE(dlg.refresh(), 1);
        const int all = list->GetItemCount();
        QVERIFY(all > 100);
        const QString id0 = list->GetItemText(0, 0), job0 = list->GetItemText(0, 1), name0 = list->GetItemText(0, 2);

        // Each probe sets one condition and states what a matching row must show in its grid
        // column: 0 id, 1 job number, 2 name, 3 department, 4 position, 5 sex, 6 state.
        struct Probe {
            const char* what;
            std::function<void()> set;
            std::function<bool(int row)> matches;
        };
        // The ids text has blanks around its commas, so the ids must be trimmed. The department
        // probe also accepts rows in 会计组 and 出纳组, which sit under 财务部 in this company.
        const std::vector<Probe> probes = {
            {"ids", [&] { dlg.idsEdit()->setText(" " + id0 + " , 2 "); },
             [&](int r) { return list->GetItemData(r) == id0.toInt() || list->GetItemData(r) == 2; }},
            {"job number", [&] { dlg.jobNumsEdit()->setText(job0); },
             [&](int r) { return list->GetItemText(r, 1).contains(job0); }},
            {"name", [&] { dlg.namesEdit()->setText(name0); },
             [&](int r) { return list->GetItemText(r, 2).contains(name0); }},
            {"sex", [&] { dlg.sexCombo()->setCurrentIndex(dlg.sexCombo()->findText("女")); },
             [&](int r) { return list->GetItemText(r, 5) == "女"; }},
            {"position", [&] { dlg.positionCombo()->setCurrentIndex(0); },
             [&](int r) { return list->GetItemText(r, 4) == dlg.positionCombo()->itemText(0); }},
            {"state", [&] { dlg.stateCombo()->setCurrentIndex(0); },
             [&](int r) { return list->GetItemText(r, 6) == dlg.stateCombo()->itemText(0); }},
            {"department", [&] { dlg.setDepartment(page.tree()->itemId(gui_support::treeItem(page.tree(), "财务部")), "财务部"); },
             [&](int r) { return list->GetItemText(r, 3).contains("财务部") || list->GetItemText(r, 3).contains("会计组") ||
                                 list->GetItemText(r, 3).contains("出纳组"); }},
        };
        for (const auto& p : probes) {
            // Conditions are cleared first, so each probe is judged on its own condition; the
            // probe must narrow the list without emptying it, and every row left must match.
            dlg.clearConditions();
            p.set();
            QCOMPARE(dlg.refresh(), 1);
            QVERIFY2(list->GetItemCount() > 0, p.what);
            QVERIFY2(list->GetItemCount() < all, p.what);
            for (int r = 0; r < list->GetItemCount(); ++r) QVERIFY2(p.matches(r), p.what);
        }

        // Collecting twice adds each employee once and clears the ticks.
        dlg.clearConditions();
        dlg.idsEdit()->setText(id0 + ",2");
        dlg.refresh();
        dlg.checkAll();
        // collect takes the ticked rows and clears the ticks, as the first row's box shows.
        dlg.collect();
        QCOMPARE(list->GetCheck(0), false);
        dlg.invertChecks();
        dlg.collect();
        // invertChecks ticks the same rows again; after a second collect there are still two ids
        // and two names, so an employee already chosen is not added twice.
        QCOMPARE(dlg.chosenIds().split(',').size(), 2);
        QCOMPARE(dlg.chosenNames().split(',').size(), 2);
        dlg.clearSelection();
        QCOMPARE(dlg.chosenIds(), QString());
    }

    // The user types a search where the focus already is, Enter searches (the dialog stays), the
    // space bar ticks, "添加" collects; the selection reads as names with job numbers. One set of
    // 工号 and 姓名 boxes: the selection is not a second one.
    void chooserIsDrivenFromTheKeyboard() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        EmployeeChooserDialog dlg;
        QCOMPARE(dlg.windowTitle(), QString("选择员工"));
        for (const char* caption : {"ID号", "工号", "姓名"}) {
            int labels = 0;
            for (auto* l : dlg.findChildren<QLabel*>()) labels += l->text() == QString::fromUtf8(caption);
            QVERIFY2(labels == 1, caption);
        }
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The ids box has the focus as soon as the dialog is active, so the user can type at once.
        QCOMPARE(QApplication::focusWidget(), dlg.idsEdit());

        QCOMPARE(dlg.refresh(), 1);
        const QString id = dlg.list()->GetItemText(3, 0), job = dlg.list()->GetItemText(3, 1),
                      name = dlg.list()->GetItemText(3, 2);
        // Emptying the list first means that a single row afterwards can only have come from the
        // search that Enter started.
        dlg.list()->DeleteAllItems();
        QTest::keyClicks(dlg.idsEdit(), id);
        QTest::keyClick(dlg.idsEdit(), Qt::Key_Return);
        QVERIFY(dlg.isVisible()); // Enter searched; it neither chose nor closed
        QCOMPARE(dlg.list()->GetItemCount(), 1);
        QCOMPARE(dlg.list()->GetItemText(0, 0), id);

        dlg.list()->setFocus();
        // Space toggles the tick of the current row, so a cell in row 0 is made current first.
        dlg.list()->setCurrentIndex(dlg.list()->model()->index(0, 1));
        QTest::keyClick(dlg.list(), Qt::Key_Space);
        QVERIFY(dlg.list()->GetCheck(0));
        QTest::mouseClick(dlg.findChild<QPushButton*>("添加"), Qt::LeftButton);
        QCOMPARE(dlg.chosenIds(), id);
        QCOMPARE(dlg.chosenNames(), name);
        // The selection line gives the count, then each chosen employee as name(job number).
        QCOMPARE(dlg.chosenLine(), QString("已选 1 人 %1(%2)").arg(name, job));
        QTest::mouseClick(dlg.findChild<QPushButton*>("确定"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void newEmployeeWithPhotoRoundTrips() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage page;
        QVERIFY(page.loadFromServer());
        // The employee view's list, with the view's columns.
        EditableGrid view;
        std::vector<core::ColumnDef> cols;
        // Loads the columns of view type 8 into the grid, so a saved employee is added as a row in
        // that view's layout.
        QVERIFY(core::FetchViewColumns(core::clientContext(), 8, cols));
        core::ApplyColumns(view.table(), cols);

        QTemporaryDir dir;

        // A file that is not an image: refused, with the message, and the choice stays empty.
        const QString notImage = dir.filePath("notes.png");
        {
            QFile f(notImage);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 71681 bytes is one byte over 71680 (70 × 1024), under a .png name; the refusal says
            // the file is not an image.
            f.write(QByteArray(71681, 'x'));
        }
        // A photo over the server's limit (noise does not compress): scaled down to fit.
        const QString big = dir.filePath("big.png");
        {
            QImage noise(900, 1200, QImage::Format_RGB32);
            quint32 seed = 7;
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
            QVERIFY(noise.save(big));
            QVERIFY(QFileInfo(big).size() > 71680);
        }

        // Id 0 opens the form for a new employee, titled "人事信息"; an existing id, further down,
        // opens it as "修改员工信息".
        EmployeeDialog add(&view, 0);
        QVERIFY(add.opened());
        QCOMPARE(add.windowTitle(), QString("人事信息"));
        EmployeeBasicsPage* p = add.baseinfo();
        // A new form comes with a job number and today's entry date filled in, and the sex choices
        // loaded.
        QVERIFY(!p->controlText(EmpText::JobNum).isEmpty());
        QCOMPARE(p->controlText(EmpText::EntryDate), QDate::currentDate().toString("yyyy-MM-dd"));
        QVERIFY(static_cast<QComboBox*>(p->control(EmpText::Sex))->count() > 0);

        // The form opens on a box the user can type into, never on one only the server fills.
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        QWidget* first = add.focusWidget();
        QVERIFY(first);
        auto* firstEdit = qobject_cast<QLineEdit*>(first);
        QVERIFY2(!firstEdit || !firstEdit->isReadOnly(), qPrintable(first->objectName()));
        for (auto* e : add.findChildren<QLineEdit*>())
            if (e->isReadOnly()) QVERIFY2(!(e->focusPolicy() & Qt::TabFocus), qPrintable(e->objectName()));
        add.hide();

        QVERIFY(!p->choosePhotoFile(notImage));
        QVERIFY(g_out.exact("所选文件不是图片: notes.png"));
        QVERIFY(p->photoPath().isEmpty());
        // The oversize photo is accepted but replaced by a scaled copy at another path, within
        // 71680 bytes and still loadable.
        QVERIFY(p->choosePhotoFile(big));
        QVERIFY(g_out.exact("照片大于70k, 已按比例缩小"));
        QVERIFY(!p->photoPath().isEmpty());
        QVERIFY(p->photoPath() != big);
        QVERIFY(QFileInfo(p->photoPath()).size() <= 71680);
        QVERIFY(!QImage(p->photoPath()).isNull());
        QVERIFY(p->hasPhoto());

        // Required fields stop the save one by one.
        QVERIFY(!p->save());
        // Save checks the required fields in turn and stops at the first one missing, here the
        // name.
        QVERIFY(g_out.exact("姓名:必填项"));
        p->setControlText(EmpText::Name, "测试员工");
        p->setControlText(EmpText::IdCard, "110101199001011237");
        p->setControlText(EmpText::Sex, "女");
        p->setControlText(EmpText::Phone, "13800000000");
        // An emergency contact named "null" is the case checked after the reload: the contact
        // phone typed here is not stored.
        p->setControlText(EmpText::EcName, "null");
        p->setControlText(EmpText::EcPhone, "13900000000");
        auto* salary = static_cast<QComboBox*>(p->control(EmpText::SalaryType));
        salary->setCurrentIndex(0);
        QTreeWidgetItem* acct = gui_support::treeItem(page.tree(), "会计组");
        p->setDepartment(page.tree()->itemId(acct), QString::fromStdString(core::DepartmentPath(*page.tree(), acct)));
        // A 13-character job number is refused as too long; the 9-character one below is accepted.
        p->setControlText(EmpText::JobNum, QString(13, '9'));
        QVERIFY(!p->save());
        QVERIFY(g_out.exact("字符超长: 工号"));
        p->setControlText(EmpText::JobNum, "T20990001");
        // The scaled-down photo chosen above is the one stored.
        QVERIFY(p->save());
        const int32_t id = p->employeeId();
        QVERIFY(id > 0);
        // After the first save, the department can no longer be changed from this page, and the
        // pending photo path is cleared.
        QVERIFY(!p->departmentButton()->isEnabled());
        QVERIFY(p->photoPath().isEmpty());
        QCOMPARE(view.GetItemCount(), 1);
        // The save adds one row to the view, keyed by the new employee id.
        QCOMPARE(view.GetItemData(0), id);
        QVERIFY(view.table().GetTitles().find("姓名") != std::string::npos);

        // A positive id opens the stored record for modifying.
        EmployeeDialog again(&view, id);
        QCOMPARE(again.windowTitle(), QString("修改员工信息"));
        EmployeeBasicsPage* q = again.baseinfo();
        QCOMPARE(q->controlText(EmpText::Name), QString("测试员工"));
        QCOMPARE(q->controlText(EmpText::JobNum), QString("T20990001"));
        QCOMPARE(q->controlText(EmpText::Sex), QString("女")); // typed, so not taken from the number
        // The birthday left empty came from the ID card number.
        QCOMPARE(q->controlText(EmpText::Birthday), QString("1990-01-01"));
        QCOMPARE(q->controlText(EmpText::SalaryType), salary->itemText(0));
        // Behind a "null" contact the phone typed into the form was not stored.
        QVERIFY(q->controlText(EmpText::EcPhone) != QString("13900000000"));
        QCOMPARE(q->controlText(EmpText::DepartmentPath), QString("总部-财务部-会计组"));
        QVERIFY(!q->departmentButton()->isEnabled());
        QVERIFY(q->hasPhoto());
        QCOMPARE(q->photoFrame()->pixmap().isNull(), false);

        // A modify refreshes the row in place.
        q->setControlText(EmpText::Name, "测试员工二");
        QVERIFY(q->save());
        QCOMPARE(view.GetItemCount(), 1);
        // Still one row: the modify replaced the row's texts instead of adding a row.
        QVERIFY(view.table().row(0).texts.end() !=
                std::find(view.table().row(0).texts.begin(), view.table().row(0).texts.end(), "测试员工二"));

        // After clearing, the next save adds another employee, and nothing the server filled
        // for the previous one stays.
        QCOMPARE(q->controlText(EmpText::State), QString("在职"));
        q->dormitoryEdit()->setText("1号楼 101");
        // clearPage sets the id to -1 and empties every field, including State, which the server
        // filled, and the dormitory box.
        q->clearPage();
        QCOMPARE(q->employeeId(), -1);
        QCOMPARE(q->controlText(EmpText::Name), QString());
        QCOMPARE(q->controlText(EmpText::State), QString());
        QCOMPARE(q->dormitoryEdit()->text(), QString());
        QVERIFY(!q->hasPhoto());
        q->setControlText(EmpText::Name, "第二员工");
        q->setControlText(EmpText::IdCard, "110101199001015676");
        q->setDepartment(page.tree()->itemId(acct), "总部-财务部-会计组");
        static_cast<QComboBox*>(q->control(EmpText::SalaryType))->setCurrentIndex(0);
        QVERIFY(q->save());
        // With the id reset, the save adds a second employee with a larger id, and the view shows
        // two rows.
        QVERIFY(q->employeeId() > id);
        QCOMPARE(view.GetItemCount(), 2);
    }

    // An employee that cannot be fetched must not open an empty form whose save would
    // overwrite the stored record.
    void unfetchableEmployeeDoesNotOpen() {
        EditableGrid view;
        // 99999999 names a record that cannot be fetched; opened() stays false, and a level 1 line
        // beginning "获取用户信息 " is printed.
        EmployeeDialog dlg(&view, 99999999);
        QVERIFY(!dlg.opened());
        QVERIFY(std::any_of(g_out.lines.begin(), g_out.lines.end(), [](const auto& l) {
            return l.first == 1 && QString::fromStdString(l.second).startsWith("获取用户信息 ");
        }));
    }

    // Stops the server started in initTestCase.
    void cleanupTestCase() { server.stop(); }
};

QTEST_MAIN(TestStaffGui)
#include "tst_staff_gui.moc"
