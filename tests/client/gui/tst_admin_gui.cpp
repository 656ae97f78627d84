// The administration windows against the real server: dictionary page, user and rights dialog,
// home page.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "support/server_db.h"
#include "client/admin/user_manager_dialog.h"
#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/admin/dictionary_page.h"
#include "client/admin/home_page_view.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/rights.h"
#include "net/exchange.h"
#include "server/store/database.h"
#include "support/context_login.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {

gui_support::OutputLines g_out;

} // namespace

class TestAdminGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    std::unique_ptr<store::Database> db;

    int64_t count(const std::string& sql) { return db->scalarInt(sql).value_or(-1); }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        db = testing_support::openServerDb(server);
        g_out.attach();
    }
    void init() { g_out.clear(); }

    void dictionaryPageKeepsSystemItems() {
        QVERIFY(gui_support::login(server.port, "manager", server.managerPassword, true));
        DictionaryPage page;
        QVERIFY(page.loadIndexes());
        QVERIFY(page.indexList()->count() >= 29);
        // Nothing selected: nothing is sent.
        QVERIFY(!page.renameIndex());
        QVERIFY(g_out.exact("请选择索引项"));

        page.indexList()->setCurrentRow(0); // 性别
        QCOMPARE(page.indexEdit()->text(), QString("性别"));
        QCOMPARE(page.detailList()->GetItemCount(), 2);
        QCOMPARE(page.detailList()->GetItemText(0, 4), QString("是"));
        // A system item is re-sorted but keeps its name; it cannot be deleted.
        page.detailList()->setCurrentIndex(page.detailList()->model()->index(0, 0));
        page.detailEdit()->setText("公");
        page.sortEdit()->setText("7");
        QVERIFY(page.modifyDetail());
        QCOMPARE(page.detailList()->GetItemText(0, 0), QString("男"));
        QCOMPARE(page.detailList()->GetItemText(0, 3), QString("7"));
        QVERIFY(g_out.exact("不允许修改系统内定内容"));
        QVERIFY(!page.deleteDetail());
        QVERIFY(g_out.exact("不允许删除系统内定项"));
        QCOMPARE(count("SELECT COUNT(*) FROM dict_items WHERE Dic_Id=1"), 2);

        page.detailEdit()->setText("未说明");
        page.sortEdit()->clear();
        QVERIFY(page.addDetail());
        QCOMPARE(page.detailList()->GetItemCount(), 3);
        QCOMPARE(page.detailList()->GetItemText(2, 3), QString("0"));
        QVERIFY(!page.addDetail()); // the same name again
        QVERIFY(g_out.exact("字典管理 明细项已经存在,不能重复"));

        // Sort numbers the requests cannot carry are refused, not stored as something else;
        // the list shows the number stored.
        page.detailList()->setCurrentIndex(page.detailList()->model()->index(2, 0));
        for (const char* typed : {"abc", "70000", "-1"}) {
            g_out.clear();
            page.sortEdit()->setText(typed);
            QVERIFY2(!page.modifyDetail(), typed);
            QVERIFY(g_out.exact("排序号须是 0 到 65535 之间的整数"));
        }
        page.sortEdit()->setText(" 00042 ");
        QVERIFY(page.modifyDetail());
        QCOMPARE(page.detailList()->GetItemText(2, 3), QString("42"));
        QCOMPARE(count("SELECT Dit_Order FROM dict_items WHERE Dic_Id=1 AND Dit_Name='未说明'"), 42);

        // Deleting an item asks first and names it; a cancel sends nothing.
        page.detailList()->setCurrentIndex(page.detailList()->model()->index(2, 0));
        QString asked;
        bool answer = false;
        page.confirm = [&](const QString& q) {
            asked = q;
            return answer;
        };
        QVERIFY(!page.deleteDetail());
        QCOMPARE(asked, QString("确定删除明细项：未说明?"));
        QCOMPARE(count("SELECT COUNT(*) FROM dict_items WHERE Dic_Id=1"), 3);
        answer = true;
        QVERIFY(page.deleteDetail());
        QCOMPARE(count("SELECT COUNT(*) FROM dict_items WHERE Dic_Id=1"), 2);
        QCOMPARE(page.detailList()->GetItemCount(), 2);

        // Search wraps: from the last entry back to a match near the top.
        page.indexList()->setCurrentRow(page.indexList()->count() - 1);
        page.indexEdit()->setText("婚");
        QVERIFY(page.search());
        QCOMPARE(page.indexList()->currentRow(), 1);
        QCOMPARE(page.indexEdit()->text(), QString("婚姻状况"));
        page.indexEdit()->clear();
        QVERIFY(!page.search());
        QVERIFY(g_out.exact("搜索内容不能为空"));
    }

    void administratorGrantsADepartmentSubtree() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage org; // the dialog copies the navigation tree
        QVERIFY(org.loadFromServer()); // the frame loads it at start-up
        UserManagerDialog dlg;
        dlg.open();
        QVERIFY(dlg.userList()->GetItemCount() >= 3);
        QVERIFY(dlg.tree(core::RightsTree::Functions)->topLevelItemCount() > 0);
        QCOMPARE(dlg.tree(core::RightsTree::Departments)->topLevelItemCount(), 3);
        QCOMPARE(dlg.tree(core::RightsTree::Home)->topLevelItemCount(), 6);

        // Own row: no rights are loaded and the trees refuse clicks.
        const int own = gui_support::gridRow(dlg.userList(), 0, "admin");
        dlg.selectUser(own);
        QVERIFY(!dlg.tree(core::RightsTree::Departments)->checksActive());
        QVERIFY(!dlg.button("删除用户")->isEnabled());
        QVERIFY(!dlg.clickNode(core::RightsTree::Functions, dlg.tree(core::RightsTree::Functions)->topLevelItem(0)));
        QVERIFY(g_out.exact("权限管理 无法没置自己的权限"));

        const int clerk = gui_support::gridRow(dlg.userList(), 0, "clerk");
        dlg.selectUser(clerk);
        OrganizationTreeWidget* deps = dlg.tree(core::RightsTree::Departments);
        QVERIFY(deps->checksActive());
        QTreeWidgetItem* sales = gui_support::treeItem(deps, "营销中心");
        QVERIFY(sales && sales->childCount() > 0);
        QVERIFY(!deps->isChecked(sales));
        QVERIFY(deps->isChecked(gui_support::treeItem(deps, "总部")));
        QVERIFY(dlg.clickNode(core::RightsTree::Departments, sales));
        QVERIFY(deps->isChecked(sales));
        for (int i = 0; i < sales->childCount(); ++i) QVERIFY(deps->isChecked(sales->child(i)));
        const int clerkId = dlg.userList()->GetItemData(clerk);
        QCOMPARE(count("SELECT COUNT(*) FROM user_departments WHERE user_id=" + std::to_string(clerkId)),
                 count("SELECT COUNT(*) FROM departments"));
        QVERIFY(dlg.clickNode(core::RightsTree::Departments, sales)); // and off again
        QVERIFY(!deps->isChecked(sales->child(0)));

        // Granting administrator twice sends once; the column follows.
        QVERIFY(dlg.setAdministrator(true));
        QCOMPARE(dlg.userList()->GetItemText(clerk, 1), QString("是"));
        QVERIFY(!dlg.setAdministrator(true));
        QVERIFY(dlg.setAdministrator(false));
        QCOMPARE(dlg.userList()->GetItemText(clerk, 1), QString());
    }

    // "ID号*" is an employee id both ways: shown for the selected user, taken for a new one; a
    // deleted user leaves nothing behind in the boxes. Driven through the dialog's own controls.
    void userBoxesCarryEmployeeIds() {
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword, true));
        OrganizationPage org;
        QVERIFY(org.loadFromServer());
        UserManagerDialog dlg;
        dlg.open();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Opening chooses nobody: the boxes stay empty until a user is picked.
        QVERIFY(dlg.idEdit()->text().isEmpty() && dlg.nameEdit()->text().isEmpty());
        const int clerk = gui_support::gridRow(dlg.userList(), 0, "clerk");
        QTest::mouseClick(dlg.userList()->viewport(), Qt::LeftButton, {},
                          dlg.userList()->visualRect(dlg.userList()->model()->index(clerk, 1)).center());
        QCOMPARE(dlg.selectedRow(), clerk);
        const int64_t clerkEmp = count("SELECT emp_id FROM users WHERE name='clerk'");
        QVERIFY(clerkEmp > 0);
        QCOMPARE(dlg.idEdit()->text(), QString::number(clerkEmp));

        // A new user for an employee without one: the typed id is the employee the login is tied to.
        const int64_t free = count("SELECT MIN(EmpId) FROM employees WHERE EmpId NOT IN "
                                   "(SELECT emp_id FROM users WHERE emp_id IS NOT NULL)");
        QVERIFY(free > 0);
        dlg.idEdit()->setText(QString::number(free));
        dlg.nameEdit()->setText("newcomer");
        dlg.passwordEdit()->setText("pw-1");
        QTest::mouseClick(dlg.button("添加用户"), Qt::LeftButton);
        QCOMPARE(count("SELECT emp_id FROM users WHERE name='newcomer'"), free);
        const int row = gui_support::gridRow(dlg.userList(), 0, "newcomer");
        QVERIFY(row >= 0);
        QCOMPARE(dlg.userList()->GetItemText(row, 2), QString::number(free));

        // Keyboard to the new row, then delete it: asked by name, and the boxes are empty after.
        dlg.userList()->setFocus();
        QTest::keyClick(dlg.userList(), Qt::Key_End);
        QCOMPARE(dlg.selectedRow(), row);
        QCOMPARE(dlg.idEdit()->text(), QString::number(free));
        QString asked;
        dlg.confirm = [&asked](const QString& q) {
            asked = q;
            return true;
        };
        QTest::mouseClick(dlg.button("删除用户"), Qt::LeftButton);
        QCOMPARE(asked, QString("确定删除用户：newcomer"));
        QCOMPARE(count("SELECT COUNT(*) FROM users WHERE name='newcomer'"), 0);
        QVERIFY(dlg.idEdit()->text().isEmpty());
        QVERIFY(dlg.nameEdit()->text().isEmpty());
        QVERIFY(dlg.passwordEdit()->text().isEmpty());
    }

    void refusedClickKeepsTheCheck() {
        QVERIFY(gui_support::login(server.port, "manager", server.managerPassword, true));
        OrganizationPage org;
        QVERIFY(org.loadFromServer()); // the frame loads it at start-up
        UserManagerDialog dlg;
        dlg.open();
        QVERIFY(!dlg.button("设置管理员")->isEnabled());
        dlg.selectUser(gui_support::gridRow(dlg.userList(), 0, "admin")); // an administrator's rights are not a manager's to change
        OrganizationTreeWidget* deps = dlg.tree(core::RightsTree::Departments);
        QTreeWidgetItem* top = deps->topLevelItem(0);
        const bool before = deps->isChecked(top);
        QVERIFY(!dlg.clickNode(core::RightsTree::Departments, top));
        QCOMPARE(deps->isChecked(top), before);
        QCOMPARE(deps->isChecked(top->child(0)), false);
    }

    void plainUserOnlyRenamesThemselves() {
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword, true));
        OrganizationPage org;
        QVERIFY(org.loadFromServer()); // the frame loads it at start-up
        UserManagerDialog dlg;
        dlg.open();
        for (const char* b : {"选择员工", "添加用户", "删除用户", "设置管理员", "取消管理员", "全选功能权限", "反选部门权限"})
            QVERIFY2(!dlg.button(QString::fromUtf8(b))->isEnabled(), b);
        QVERIFY(dlg.button("修改用户名密码")->isEnabled());
        dlg.selectUser(gui_support::gridRow(dlg.userList(), 0, "manager"));
        QVERIFY(!dlg.tree(core::RightsTree::Functions)->checksActive());
        const int64_t rights = count("SELECT COUNT(*) FROM user_rights WHERE value<>0");
        QVERIFY(!dlg.selectAll(core::RightsTree::Functions, true)); // past the greyed button, the server refuses
        QCOMPARE(count("SELECT COUNT(*) FROM user_rights WHERE value<>0"), rights);
        dlg.nameEdit()->setText("manager2");
        dlg.passwordEdit()->setText("x");
        QVERIFY(!dlg.renameUser()); // the server refuses another user's name
        QCOMPARE(count("SELECT COUNT(*) FROM users WHERE name='manager'"), 1);
    }

    void homePageShowsThePanelsOfTheUser() {
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword, true));
        QVERIFY(HomePageHasPanels());
        HomePageView v;
        v.resize(900, 600);
        QVERIFY(v.reload());
        QCOMPARE(v.panels().size(), size_t(4));
        for (const auto& p : v.panels()) QCOMPARE(p.cells.size() % p.columns.size(), size_t(0)); // whole rows only
        // Collapse the first panel: the next one moves up to 25 pixels below its title.
        v.clickButton(0, 1);
        QCOMPARE(v.panels()[1].rect.top, v.panels()[0].rect.top + v.panels()[0].titleHeight + 25);
        v.clickButton(0, 2);
        QVERIFY(v.panels()[0].expanded());
        QVERIFY(!v.buttonRect(0, 1).isNull());
        QVERIFY(v.buttonRect(0, 4).isNull()); // not in the panel's button mask
    }

    // A wheel notch moves one row of the panel under the pointer, however finely the wheel
    // reports its turn; the scroll bar's arrows step the same.
    void homePageWheelScrollsARowPerNotch() {
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword, true));
        HomePageView v;
        v.resize(700, 220);
        QVERIFY(v.reload());
        QVERIFY(v.contentSize().height() > 600);
        const int row = v.panels()[0].rowHeight;
        QVERIFY(row > 3);
        QScrollBar* bar = v.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        const QPoint over(v.panels()[0].rect.left + 10, v.panels()[0].rect.top + 40);
        auto turn = [&](int delta) {
            QWheelEvent e(over, v.viewport()->mapToGlobal(over), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(v.viewport(), &e);
        };
        struct Case {
            std::vector<int> deltas;
            int rows; // rows moved down from the top
        };
        const Case cases[] = {{{-120}, 1}, {{-120, -120}, 2}, {{-60, -60}, 1}, {{-60}, 0}, {{-360}, 3}};
        for (const Case& c : cases) {
            bar->setValue(0);
            for (int d : c.deltas) turn(d);
            QCOMPARE(bar->value(), c.rows * row);
            for (int d : c.deltas) turn(-d); // and back up: half a notch left over cancels too
            QCOMPARE(bar->value(), 0);
        }
        QCOMPARE(bar->singleStep(), row);
    }
};

QTEST_MAIN(TestAdminGui)
#include "tst_admin_gui.moc"
