// The dormitory windows and the welfare form against the real server, driven as a user drives
// them: typing into the fields, row clicks, header clicks, the space bar on buttons.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/dormitory/move_in_dialog.h"
#include "client/dormitory/move_out_dialog.h"
#include "client/dormitory/dormitory_dialog.h"
#include "client/dormitory/dormitory_page.h"
#include "client/payroll/welfare_dialog.h"
#include "server/store/database.h"
#include "support/context_login.h"
#include "support/server_db.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {

// A button pressed from the keyboard: focus, then the space bar.
void press(QWidget* w, const QString& text) {
    QPushButton* b = gui_support::button(w, text);
    QVERIFY2(b, qPrintable(text));
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

void typeInto(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

void clickRow(EditableGrid* list, int row) {
    const int col = list->model()->columnCount() - 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, col)).center());
}

void clickHeader(EditableGrid* list, int col) {
    QHeaderView* h = list->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() - 6);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// A date picker typed from its first section, as "2026-11-02" is typed.
void typeDate(QDateEdit* d, const QString& text) {
    d->setFocus();
    d->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(d, text);
}

} // namespace

class TestDormitoryGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    std::unique_ptr<store::Database> db;
    gui_support::OutputLines out;

    std::string sql(const std::string& q) { return db->scalarText(q).value_or(""); }

private slots:
    void initTestCase() {
        out.attach();
        QVERIFY(server.start());
        db = testing_support::openServerDb(server);
        QVERIFY(testing_support::LoginContext(core::clientContext(), server.port, "admin", server.adminPassword));
    }
    void init() { out.clear(); }

    // A building, its floors and rooms made through the page; the room list sorted by a header
    // click still hands the clicked room to the fields; deletes ask, naming what goes; then a
    // move-in and a move-out of that room.
    void buildingFloorsRoomsAndResidents() {
        DormitoryDialog dlg;
        QVERIFY(dlg.OnInitDialog());
        DormitoryPage* page = dlg.page();
        QStringList asked;
        bool answer = false;
        page->confirm = [&](const QString&, const QString& q) {
            asked << q;
            return answer;
        };
        int32_t moveInRoom = 0, moveOutRoom = 0;
        page->openMoveIn = [&](int32_t room) { moveInRoom = room; };
        page->openMoveOut = [&](int32_t room) { moveOutRoom = room; };
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const auto& f = page->fields();

        typeInto(f.name, "Block-Z");
        typeInto(f.address, "North Rd 9");
        press(page, "添加宿舍楼");
        const int building = gui_support::gridRow(page->buildings(), 0, "Block-Z");
        QVERIFY2(building >= 0, out.last());
        clickRow(page->buildings(), building);
        QCOMPARE(page->floors()->GetItemCount(), 0);

        typeInto(f.floorFrom, "1");
        typeInto(f.floorTo, "2");
        press(page, "添加楼层");
        QCOMPARE(page->floors()->GetItemCount(), 2);
        clickRow(page->floors(), 0);

        typeInto(f.capacity, "4");
        typeInto(f.area, "20");
        typeInto(f.aircon, "1");
        typeInto(f.fans, "2");
        typeInto(f.heaters, "1");
        typeInto(f.fee, "10");
        typeInto(f.elec, "1.2");
        typeInto(f.water, "3.5");
        typeInto(f.hot, "20");
        typeInto(f.roomDescription, "south");
        typeInto(f.roomFrom, "1");
        typeInto(f.roomTo, "3");
        press(page, "添加宿舍");
        EditableGrid* rooms = page->rooms();
        QCOMPARE(rooms->GetItemCount(), 3);
        QVERIFY(out.said("添加宿舍 Block-Z 1楼 101"));
        QVERIFY(out.said("添加宿舍 Block-Z 1楼 103"));

        // Sorted descending by the room column, the first row is the third room, and a click
        // on it puts room 3 in the fields.
        const QString last = rooms->GetItemText(2, 0);
        for (int clicks = 0; clicks < 3 && rooms->GetItemText(0, 0) != last; ++clicks) clickHeader(rooms, 0);
        QCOMPARE(rooms->GetItemText(0, 0), last);
        clickRow(rooms, 0);
        QCOMPARE(f.roomFrom->text(), QString("3"));
        QCOMPARE(f.capacity->text(), QString("4"));

        // Rooms 2 and 3 go, after a question naming them; cancelled first, nothing goes.
        typeInto(f.roomFrom, "2");
        typeInto(f.roomTo, "3");
        press(page, "删除宿舍");
        QCOMPARE(asked.value(0), QString("确定删除宿舍：Block-Z 1楼 102-103?"));
        QCOMPARE(rooms->GetItemCount(), 3);
        answer = true;
        press(page, "删除宿舍");
        QCOMPARE(rooms->GetItemCount(), 1);
        QCOMPARE(sql("SELECT COUNT(*) FROM dorm_rooms r JOIN dorm_buildings b ON b.Dob_Id=r.Dob_Id "
                     "WHERE b.Dob_Name='Block-Z'"),
                 std::string("1"));

        // Move-in and move-out open for the room clicked.
        clickRow(rooms, 0);
        const int32_t room = rooms->GetItemData(0);
        press(page, "入住");
        QCOMPARE(moveInRoom, room);
        press(page, "搬离");
        QCOMPARE(moveOutRoom, room);

        const std::string emp = sql("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId DESC LIMIT 1");
        {
            MoveInDialog in(nullptr, 1, QString(), 0xFFFF, room);
            QCOMPARE(in.chosenRoom(), room);
            in.setEmployees(QString::fromStdString(emp), QStringLiteral("某人"));
            in.show();
            QVERIFY(QTest::qWaitForWindowExposed(&in));
            typeDate(in.dateBox(), "2026-11-02");
            QCOMPARE(in.dateBox()->date(), QDate(2026, 11, 2));
            press(&in, "保存");
            QCOMPARE(in.result(), int(QDialog::Accepted));
        }
        QCOMPARE(sql("SELECT Dpi_Date FROM dorm_putin WHERE EmpId=" + emp + " AND Roo_Id=" + std::to_string(room)),
                 std::string("2026-11-02"));
        {
            MoveOutDialog out(nullptr, 1, QString(), room);
            QVERIFY(out.opened());
            out.show();
            QVERIFY(QTest::qWaitForWindowExposed(&out));
            QCOMPARE(out.residents()->GetItemCount(), 1);
            clickRow(out.residents(), 0);
            typeDate(out.dateBox(), "2026-11-20");
            press(&out, "搬离宿舍");
            QCOMPARE(out.leaving()->GetItemCount(), 1);
            press(&out, "保存");
            QCOMPARE(out.result(), int(QDialog::Accepted));
        }
        QCOMPARE(sql("SELECT o.Dpt_Date FROM dorm_putout o JOIN dorm_putin i ON i.Dpi_Id=o.Dpt_DpiId WHERE i.EmpId=" +
                     emp + " AND i.Roo_Id=" + std::to_string(room)),
                 std::string("2026-11-20"));

        // An empty building goes after a question that names it.
        typeInto(f.name, "Block-Y");
        press(page, "添加宿舍楼");
        const int other = gui_support::gridRow(page->buildings(), 0, "Block-Y");
        QVERIFY(other >= 0);
        clickRow(page->buildings(), other);
        asked.clear();
        answer = false;
        press(page, "删除宿舍楼");
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith("确定删除宿舍楼：Block-Y?"), qPrintable(asked[0]));
        QVERIFY(gui_support::gridRow(page->buildings(), 0, "Block-Y") >= 0);
        answer = true;
        press(page, "删除宿舍楼");
        QCOMPARE(gui_support::gridRow(page->buildings(), 0, "Block-Y"), -1);
        QCOMPARE(sql("SELECT COUNT(*) FROM dorm_buildings WHERE Dob_Name='Block-Y'"), std::string("0"));
    }

    // A welfare record typed in: the type typed into the editable list (Enter takes it and opens
    // nothing), the amount, the month; saved as typed.
    void welfareRecordTypedIn() {
        const std::string emp = sql("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId LIMIT 1");
        WelfareDialog dlg(nullptr, 70, 1, QString());
        QVERIFY(dlg.opened());
        dlg.setEmployees(QString::fromStdString(emp), QStringLiteral("某人"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* type = dlg.findChild<QComboBox*>(QStringLiteral("福利类型*"));
        auto* amount = dlg.findChild<QLineEdit*>(QStringLiteral("金额*"));
        QVERIFY(type && amount);
        type->setFocus();
        type->lineEdit()->clear();
        QTest::keyClicks(type, "Meal-9");
        QTest::keyClick(type, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
        typeInto(amount, "300");
        typeInto(amount, "30a0"); // the letter does not go in
        QCOMPARE(amount->text(), QString("300"));
        press(&dlg, "保存");
        QVERIFY2(out.said("成功:1"), out.last());
        QCOMPARE(sql("SELECT Wel_Amount || ' ' || Wel_Type FROM welfare WHERE EmpId=" + emp + " AND Wel_Type='Meal-9'"),
                 std::string("300 Meal-9"));

        // Nothing typed in the amount: refused, with the amount field named and focused.
        WelfareDialog empty(nullptr, 70, 1, QString());
        empty.setEmployees(QString::fromStdString(emp), QStringLiteral("某人"));
        empty.show();
        QVERIFY(QTest::qWaitForWindowActive(&empty));
        empty.findChild<QComboBox*>(QStringLiteral("福利类型*"))->setEditText(QStringLiteral("Meal-9"));
        typeInto(empty.findChild<QLineEdit*>(QStringLiteral("金额*")), "");
        out.clear();
        press(&empty, "保存");
        QVERIFY(out.said("请输入金额"));
        QVERIFY(!out.said("成功:1"));
        QCOMPARE(QApplication::focusWidget(), empty.findChild<QLineEdit*>(QStringLiteral("金额*")));
    }

    void cleanupTestCase() {
        core::clientContext().conn.close();
        server.stop();
    }
};

QTEST_MAIN(TestDormitoryGui)
#include "tst_dormitory_gui.moc"
