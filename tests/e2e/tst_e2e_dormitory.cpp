// The dormitory windows as a user works them against the real server: a building with a range of
// floors and rooms, move-in up to the room's capacity, move-out, then the month's meter readings
// and fees from the meter-readings view.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include "client/controls/editable_grid.h"
#include "client/dormitory/move_in_dialog.h"
#include "client/dormitory/move_out_dialog.h"
#include "client/dormitory/dormitory_dialog.h"
#include "client/dormitory/meter_reading_dialog.h"
#include "client/dormitory/dormitory_page.h"
#include "client/dormitory/register.h"
#include "client/views/record_view.h"
#include "e2e_fixture.h"

using e2e::Db;
using e2e::whenModal;

namespace {
// Command ids: the two dormitory windows the ribbon opens through clickRibbon, and the view
// function pane button that press clicks to open the reading dialog.
enum { kDormitoryInfo = 40143, kMeterReadings = 40147, kPaneAdd = 1482 };
} // namespace

// One Session serves every test function, so the frame, the output pane and the server's database
// carry over from one test to the next.
class TestE2eDormitory : public QObject {
    Q_OBJECT
    e2e::Session s;

    // Each call opens its own read-only handle, so a check sees what the server had stored by
    // then; no rows gives -1, and the "<sql error>" row converts to 0.
    qint64 number(const QString& sql) const { return Db(s.server.dbPath).number(sql); }

private slots:
    // The dormitory windows are registered after Session::start has registered the other modules
    // and before openFrame builds the frame.
    void initTestCase() {
        QVERIFY2(s.start(), "virud-server did not start");
        registerDormitoryWindows();
        QVERIFY(s.openFrame("manager", s.server.managerPassword));
    }
    // Emptying the output pane before each test means s.said only finds lines that test produced.
    void init() { s.clearLines(); }

    void buildingFloorsRoomsMoveInAndOut() {
        // The three highest employee ids with no move-in record, so that the room's capacity of
        // two, not an earlier stay, is what refuses the third.
        auto emps = Db(s.server.dbPath).ids("SELECT EmpId FROM employees e WHERE NOT EXISTS (SELECT 1 FROM dorm_putin p "
                                            "WHERE p.EmpId=e.EmpId) ORDER BY EmpId DESC LIMIT 3");
        QCOMPARE(emps.size(), 3);
        bool done = false;
        // The polling timer is armed before clickRibbon opens the modal dialog, and the checks run
        // inside its event loop. The scope guard rejects the dialog even when a failed QCOMPARE
        // returns early, so clickRibbon returns, and done tells whether every check passed.
        whenModal<DormitoryDialog>([&](DormitoryDialog* d) {
            auto closeAnyway = qScopeGuard([d] { d->reject(); });
            DormitoryPage* page = d->page();
            const auto& f = page->fields();
            QCOMPARE(page->buildings()->GetItemCount(), 2);

            // The padded name is stored trimmed in row 2, and adding the same name a second time
            // is refused as a duplicate.
            f.name->setText(" 三号宿舍楼 ");
            f.address->setText("生活区3号");
            page->addBuilding();
            QCOMPARE(page->buildings()->GetItemCount(), 3);
            QCOMPARE(page->buildings()->GetItemText(2, 0), QString("三号宿舍楼"));
            page->addBuilding();
            QVERIFY(s.said("添加宿舍楼 名字重复"));
            page->selectBuilding(2);

            // The range is typed the other way round; floors 1 to 3 are added.
            f.floorFrom->setText("3");
            f.floorTo->setText("1");
            page->addFloors();
            QVERIFY(s.said("==========预期添加楼层:3 成功添加楼层:3 失败:0========="));
            QCOMPARE(page->floors()->GetItemCount(), 3);
            // Row 1 is floor 2, and selecting it fills both range boxes with that floor.
            page->selectFloor(1);
            QCOMPARE(f.floorFrom->text(), QString("2"));
            QCOMPARE(f.floorTo->text(), QString("2"));

            f.capacity->setText("2");
            f.fee->setText("10");
            f.water->setText("3.5");
            f.roomFrom->setText("1");
            f.roomTo->setText("3");
            // Rooms 1 to 3 on floor 2 are numbered 201 to 203, so row 1 shows 202 and its id
            // satisfies room % 1000 == 2.
            page->saveRooms(false);
            QVERIFY(s.said("=======预期添加:3 成功:3 失败:0========"));
            QCOMPARE(page->rooms()->GetItemCount(), 3);
            QCOMPARE(page->rooms()->GetItemText(1, 0), QString("202"));
            page->selectRoom(1);
            QCOMPARE(f.roomFrom->text(), QString("2"));
            const int32_t room = page->rooms()->GetItemData(1);
            QCOMPARE(room % 1000, 2);

            // Three employees for two places: the third is refused.
            page->openMoveIn = [&](int32_t r) {
                MoveInDialog in(nullptr, 1, QString(), 0xFFFF, r, page);
                QCOMPARE(in.chosenRoom(), r);
                in.setEmployees(QString("%1,%2,%3").arg(emps[0]).arg(emps[1]).arg(emps[2]), "甲,乙,丙");
                in.dateBox()->setDate(QDate(2025, 7, 1));
                auto res = in.save();
                QCOMPARE(res.expected, 3);
                QCOMPARE(res.succeeded, 2);
            };
            page->moveIn();
            QVERIFY(s.said("已住满"));
            // The database confirms that only two of the three move-ins were stored for the room.
            QCOMPARE(number(QString("SELECT COUNT(*) FROM dorm_putin WHERE Roo_Id=%1").arg(room)), 2);

            page->openMoveOut = [&](int32_t r) {
                MoveOutDialog out(nullptr, 1, QString(), r, page);
                QCOMPARE(out.residents()->GetItemCount(), 2);
                out.residents()->SetCheck(0, true);
                // June 30 is before the July 1 move-in, so the resident stays off the leaving
                // list. July 20 moves it, and a second moveChosen for the same resident is
                // refused.
                out.dateBox()->setDate(QDate(2025, 6, 30));
                out.moveChosen();
                QVERIFY(s.said("搬离时间不能小于入住时间"));
                QCOMPARE(out.leaving()->GetItemCount(), 0);
                out.dateBox()->setDate(QDate(2025, 7, 20));
                out.moveChosen();
                out.moveChosen();
                QVERIFY(s.said("已经在搬离列表"));
                QCOMPARE(out.save().succeeded, 1);
            };
            page->moveOut();
            QVERIFY(s.said("========= 预期添加:1  成功:1  失败:0 ========"));
            // The stored move-out row is joined back to this room's move-ins and matched on the
            // date chosen in the dialog.
            QCOMPARE(number(QString("SELECT COUNT(*) FROM dorm_putout x JOIN dorm_putin p ON p.Dpi_Id=x.Dpt_DpiId "
                                    "WHERE p.Roo_Id=%1 AND x.Dpt_Date='2025-07-20'")
                                .arg(room)),
                     1);

            // Cancelling the floor question sends nothing; floor 3 has no rooms and goes.
            page->confirm = [](const QString&, const QString&) { return false; };
            f.floorFrom->setText("3");
            f.floorTo->setText("3");
            page->deleteFloors();
            QCOMPARE(page->floors()->GetItemCount(), 3);
            page->confirm = [](const QString&, const QString&) { return true; };
            page->deleteFloors();
            QCOMPARE(page->floors()->GetItemCount(), 2);
            done = true;
        });
        // The callback set up by whenModal runs while this click is being handled, so done is
        // already set when it returns.
        s.clickRibbon(kDormitoryInfo);
        QVERIFY(done);
    }

    void readingsAndFeesFromTheView() {
        s.clickRibbon(kMeterReadings);
        // The ribbon click makes the meter-readings view the frame's current view; the pane button
        // acts on it.
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        QVERIFY(v);
        bool done = false;
        whenModal<MeterReadingDialog>([&](MeterReadingDialog* d) {
            auto closeAnyway = qScopeGuard([d] { d->reject(); });
            d->selectBuilding(0);
            d->selectFloor(0);
            d->yearBox()->setCurrentText("2025");
            d->monthBox()->setCurrentText("07");
            QCOMPARE(d->month(), std::string("2025-07"));
            QCOMPARE(d->rooms()->GetItemCount(), 8);
            d->selectRoom(0);
            QCOMPARE(d->waterEdit()->text(), QString()); // July is not read yet
            // June's stored water reading for the first room, read straight from the database;
            // July is entered 10 above it, and row 0 must show that value with two decimals.
            const double june = Db(s.server.dbPath)
                                    .column("SELECT Wem_Water FROM dorm_meters WHERE Roo_Id=101001 AND Wem_Month='2025-06'")
                                    .value(0)
                                    .toDouble();
            QVERIFY(june > 0);
            d->waterEdit()->setText(QString::number(june + 10));
            d->electricityEdit()->setText("99999");
            d->hotWaterEdit()->setText("99999");
            QVERIFY(d->save() >= 0);
            QCOMPARE(d->rooms()->GetItemText(0, 2), QString::asprintf("%.2f", june + 10));
            QVERIFY(d->computeFees() >= 1);
            QVERIFY(s.said("计算宿舍水电房费费用 2025-07 宿舍费用"));
            done = true;
        });
        s.press(kPaneAdd);
        QVERIFY(done);
        // The fee rows for the month are checked in the database after the dialog has closed.
        QVERIFY(number("SELECT COUNT(*) FROM dorm_costs WHERE Wec_Month='2025-07'") > 0);
    }
};

QTEST_MAIN(TestE2eDormitory)
#include "tst_e2e_dormitory.moc"
