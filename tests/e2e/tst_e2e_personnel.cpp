// The personnel forms opened from their views as a user does: a contract for three employees and
// its modify, a personnel change, a resignation and the reinstatement, each checked against
// what the views show and what the server stored.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "client/shell/form_message.h"
#include "client/personnel/contract_dialog.h"
#include "client/personnel/personnel_change_dialog.h"
#include "client/personnel/reinstatement_dialog.h"
#include "client/personnel/resignation_dialog.h"
#include "client/personnel/resignation_page.h"
#include "client/views/record_view.h"
#include "e2e_fixture.h"

using e2e::Db;
using e2e::whenModal;

namespace {
// Each value is a command id given to s.press, and the dialog it opens depends on the view that is
// current: kAdd opens a contract dialog on the contracts view, a personnel change dialog on the
// changes view and a resignation dialog on the leaves view.
enum Pane { kAdd = 1482, kModify = 1483, kReinstate = 1495 };
// Command ids for s.clickRibbon, passed through openView to bring up each record view.
enum Ribbon { kEmployees = 40019, kContracts = 40150, kChanges = 40151, kLeaves = 40032, kReleases = 40201 };

// Picks a dictionary entry; one the server does not offer yet is added to the list first.
void choose(QComboBox* box, const QString& text) {
    // findText returns -1 when the text is absent, so the entry is appended and then found by the
    // second lookup; calling again with the same text adds no duplicate.
    if (box->findText(text) < 0) box->addItem(text);
    box->setCurrentIndex(box->findText(text));
}
// Searches every descendant, not only direct children, and returns the first push button whose
// caption matches exactly, or nullptr when none does.
QPushButton* buttonText(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
} // namespace

class TestE2ePersonnel : public QObject {
    Q_OBJECT
    e2e::Session s;

    // Returns nullptr when the current view is not a RecordView or still has no rows after 3
    // seconds, which each caller turns into a QVERIFY failure.
    RecordView* openView(int command) {
        s.clickRibbon(command);
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        return v && QTest::qWaitFor([v] { return v->GetItemCount() > 0; }, 3000) ? v : nullptr;
    }
    // Selects a row the way a user does, by clicking the centre of its column-2 cell; the row must
    // come from a successful FindRowById, because -1 gives an invalid index.
    void mark(RecordView* v, int row) {
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 2)).center());
    }
    // Returns the first value of the query's result column, or an empty string when no row comes
    // back, because value(0) on an empty list returns a default.
    QString text(const QString& sql) const { return Db(s.server.dbPath).column(sql).value(0); }

private slots:
    // Logs in as manager, then switches the navigation pane to its second tab before any test
    // presses a command.
    void initTestCase() {
        QVERIFY2(s.start(), "virud-server did not start");
        QVERIFY(s.openFrame("manager", s.server.managerPassword));
        s.frame->navigationPane()->tabs()->setCurrentIndex(1);
    }
    // Runs before each test, so the s.said checks that follow are made against the lines cleared
    // here.
    void init() { s.clearLines(); }

    void contractForThreeThenModifyTwo() {
        Db db(s.server.dbPath);
        // Takes the three lowest ids among employees not in the 离职 state; the check below requires
        // all three to exist.
        auto emps = db.ids("SELECT EmpId FROM employees WHERE State<>'离职' ORDER BY EmpId LIMIT 3");
        QCOMPARE(emps.size(), 3);
        RecordView* v = openView(kContracts);
        QVERIFY(v);
        // Row count from before the add, so the check after the save sees exactly the three new
        // rows.
        const int before = v->GetItemCount();
        bool closed = false;
        // The handler is registered before s.press(kAdd) opens the dialog, and it runs while the
        // dialog is modal; closed carries the save's outcome back to the checks after the press.
        whenModal<ContractDialog>([&](ContractDialog* d) {
            // A failing QCOMPARE returns from the lambda early; the guard then rejects the
            // still-visible dialog so its modal loop ends and the test does not hang.
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            QCOMPARE(d->windowTitle(), QString("添加\\修改劳动合同"));
            // A new contract starts with the company's default probation (3 months in the demo)
            // and a three-year term that reads as whole years.
            QVERIFY(d->form().probation);
            QCOMPARE(d->form().probMonths, 3);
            QCOMPARE(d->form().probDays, 0);
            QCOMPARE(d->form().years, 3);
            QCOMPARE(d->form().months, 0);
            // Saving without employees says so and sends nothing.
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            QVERIFY(s.said("请选择员工"));
            // Ids and names are comma-joined in the same order, one name per id.
            d->setEmployees(QString("%1,%2,%3").arg(emps[0]).arg(emps[1]).arg(emps[2]), "甲,乙,丙");
            d->beginEdit()->setDate(QDate(2019, 3, 31));
            d->endEdit()->setDate(QDate(2020, 3, 1));
            // From 2019-03-31 to 2020-03-01 is eleven whole months, because adding a twelfth month
            // reaches 2020-03-31, past the end date. Years therefore drop from 3 to 0 and months
            // read 11.
            QCOMPARE(d->form().years, 0);
            QCOMPARE(d->form().months, 11);
            d->remarkEdit()->setText("三人合同");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            // Accepted only if the save closed the dialog; otherwise it is rejected so that
            // s.press returns and the checks below report the failure.
            closed = d->result() == QDialog::Accepted;
            if (!closed) d->reject();
        });
        s.press(kAdd);
        QVERIFY(closed);
        QVERIFY(s.said("==========预期添加:3 成功:3 失败:0=========="));
        QCOMPARE(v->GetItemCount(), before + 3);
        auto recs = db.ids("SELECT com_Id FROM compacts WHERE com_Remark='三人合同'");
        QCOMPARE(recs.size(), 3);
        // Packs both fields into one number: 0 years and 11 months gives 11, while 1 year and 0
        // months would give 100.
        QCOMPARE(db.number(QString("SELECT com_Years*100+com_Months FROM compacts WHERE com_Id=%1").arg(recs[0])), 11);

        // Modify the first two: both records are rewritten and their rows refreshed.
        v->CheckAll(false);
        // FindRowById maps a stored record id to its row in the view.
        v->SetCheck(v->FindRowById(recs[0]), true);
        v->SetCheck(v->FindRowById(recs[1]), true);
        whenModal<ContractDialog>([&](ContractDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            // In modify mode the employee chooser is disabled, so the checked records keep their
            // employees.
            QVERIFY(!d->chooseButton()->isEnabled());
            // The form is filled from the checked records, and both of them share this begin date.
            QCOMPARE(d->beginEdit()->date(), QDate(2019, 3, 31));
            d->endEdit()->setDate(QDate(2021, 3, 31));
            d->remarkEdit()->setText("续签");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        s.press(kModify);
        QVERIFY(s.said("==========预期修改:2 成功:2 失败:0=========="));
        // 2019-03-31 to 2021-03-31 is exactly two years, so both rewritten records now have
        // com_Years 2.
        QCOMPARE(db.number("SELECT COUNT(*) FROM compacts WHERE com_Remark='续签' AND com_Years=2"), 2);
        // The third contract was not checked, so it keeps its original remark.
        QCOMPARE(db.number(QString("SELECT COUNT(*) FROM compacts WHERE com_Id=%1 AND com_Remark='三人合同'").arg(recs[2])), 1);
        // Leaves no rows checked for the test that follows.
        v->CheckAll(false);
    }

    void changeResignReinstate() {
        Db db(s.server.dbPath);
        // NOT EXISTS excludes anyone with an earlier leave apply, so the MAX(Lea_Id) lookup later
        // finds only this test's resignation. OFFSET 3 skips the first three matches; an empty
        // result gives 0 from value(0), which fails the check below.
        const qint32 emp = db.ids("SELECT EmpId FROM employees e WHERE State<>'离职' AND NOT EXISTS "
                                  "(SELECT 1 FROM leave_applies l WHERE l.EmpId=e.EmpId) ORDER BY EmpId LIMIT 1 OFFSET 3")
                               .value(0);
        QVERIFY(emp > 0);
        const QString oldJob = text(QString("SELECT Jobnum FROM employees WHERE EmpId=%1").arg(emp));
        const qint32 oldDep = db.number(QString("SELECT Dep_Id FROM employees WHERE EmpId=%1").arg(emp));
        // The lowest department id other than the current one, so the change is a real move.
        const qint32 newDep = db.number(QString("SELECT MIN(Dep_Id) FROM departments WHERE Dep_Id<>%1").arg(oldDep));
        // The staff view is opened here and stays open until the final check at the end of the
        // test.
        RecordView* staff = openView(kEmployees);
        QVERIFY(staff);

        // A change dated today moves the employee at once.
        RecordView* changes = openView(kChanges);
        QVERIFY(changes);
        whenModal<PersonnelChangeDialog>([&](PersonnelChangeDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            d->setEmployees(QString::number(emp), "某人");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            // The first save has no position chosen and must be refused.
            QVERIFY(s.said("调动后职位必选"));
            // In add mode too the reason shows in the form, not only in the pane behind it.
            auto* line = d->findChild<shell::FormMessageLine*>();
            QVERIFY(line);
            QVERIFY2(line->message().contains("调动后职位必选"), qPrintable(line->message()));
            choose(d->positionCombo(), "经理");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            QVERIFY(s.said("部门必选"));
            d->setDepartment(newDep, "新部门");
            choose(d->typeCombo(), "调岗");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            // A save that did not close the dialog is rejected here so the press returns; the
            // database checks below then report it.
            if (d->isVisible()) d->reject();
        });
        s.press(kAdd);
        QVERIFY(s.said("==========预期添加:1 成功:1 失败:0=========="));
        // QCOMPARE needs both sides to be of one type, hence the widening of newDep.
        QCOMPARE(db.number(QString("SELECT Dep_Id FROM employees WHERE EmpId=%1").arg(emp)), qint64(newDep));
        QCOMPARE(text(QString("SELECT Position FROM employees WHERE EmpId=%1").arg(emp)), QString("经理"));

        // The resignation.
        RecordView* leaves = openView(kLeaves);
        QVERIFY(leaves);
        const int leaveRows = leaves->GetItemCount();
        whenModal<ResignationDialog>([&](ResignationDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            d->setEmployees(QString::number(emp), "某人");
            // This dialog's save button is reached through its page rather than found by caption.
            QTest::mouseClick(d->page()->saveButton, Qt::LeftButton);
            QVERIFY(s.said("必选项 离职类型"));
            auto* line = d->findChild<shell::FormMessageLine*>();
            QVERIFY(line);
            QVERIFY2(line->message().contains("必选项 离职类型"), qPrintable(line->message()));
            choose(d->page()->type, "辞职");
            d->page()->handover->setChecked(true);
            QTest::mouseClick(d->page()->saveButton, Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        s.press(kAdd);
        QCOMPARE(leaves->GetItemCount(), leaveRows + 1);
        QCOMPARE(text(QString("SELECT State FROM employees WHERE EmpId=%1").arg(emp)), QString("离职"));
        // MAX picks the newest apply; because the employee had none before, it is the one just
        // added.
        const qint32 leaId = db.number(QString("SELECT MAX(Lea_Id) FROM leave_applies WHERE EmpId=%1").arg(emp));
        QVERIFY(leaves->FindRowById(leaId) >= 0);

        // The reinstatement from that row: the texts before, the job number by default.
        leaves->CheckAll(false);
        mark(leaves, leaves->FindRowById(leaId));
        // Captured inside the handler and compared only after the dialog has closed.
        QString shownJob, title;
        whenModal<ReinstatementDialog>([&](ReinstatementDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            title = d->windowTitle();
            shownJob = d->jobNumEdit()->text();
            QCOMPARE(d->beforeEdit(0)->text(), QString::number(emp));
            // The new job number differs from the old one by a suffix; the reserved_jobnums check
            // below expects the old number to be kept for this employee.
            d->jobNumEdit()->setText(oldJob + "F");
            d->setDepartment(oldDep, "原部门");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        s.press(kReinstate);
        QCOMPARE(title, QString("员工复职申请"));
        QCOMPARE(shownJob, oldJob);
        QCOMPARE(text(QString("SELECT State FROM employees WHERE EmpId=%1").arg(emp)), QString("在职"));
        QCOMPARE(text(QString("SELECT Jobnum FROM employees WHERE EmpId=%1").arg(emp)), oldJob + "F");
        QCOMPARE(db.number(QString("SELECT Dep_Id FROM employees WHERE EmpId=%1").arg(emp)), qint64(oldDep));
        QCOMPARE(db.number(QString("SELECT EmpId FROM reserved_jobnums WHERE Jobnum='%1'").arg(oldJob)), qint64(emp));

        // A second reinstatement of the same resignation is refused.
        s.clearLines();
        whenModal<ReinstatementDialog>([&](ReinstatementDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            d->jobNumEdit()->setText(oldJob + "G");
            d->setDepartment(oldDep, "原部门");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            // Rejected unconditionally, because the refusal is expected to leave the dialog open.
            d->reject();
        });
        s.press(kReinstate);
        QVERIFY(s.said("已办理复职"));

        // The reinstatement view lists it and modifies it.
        RecordView* releases = openView(kReleases);
        QVERIFY(releases);
        // The releases view finds the same row by the leave apply id, the same id that is stored
        // in Rel_LeaId.
        QVERIFY(releases->FindRowById(leaId) >= 0);
        releases->CheckAll(false);
        mark(releases, releases->FindRowById(leaId));
        whenModal<ReinstatementDialog>([&](ReinstatementDialog* d) {
            auto closeAnyway = qScopeGuard([d] { if (d->isVisible()) d->reject(); });
            title = d->windowTitle();
            // The form loads the stored job number with the F suffix, which shows that the first
            // reinstatement was saved.
            QCOMPARE(d->jobNumEdit()->text(), oldJob + "F");
            d->remarkEdit()->setText("返岗");
            QTest::mouseClick(buttonText(d, "保存"), Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        s.press(kModify);
        QCOMPARE(title, QString("复职信息修改"));
        QCOMPARE(text(QString("SELECT Rel_Remark FROM release_positions WHERE Rel_LeaId=%1").arg(leaId)), QString("返岗"));

        // The staff view, open all along, shows where the employee is now.
        int row = staff->FindRowById(emp);
        // The check runs only if the row is on the current page. The state column is found by its
        // title because its index is not fixed; when several columns match, the last one wins.
        if (row >= 0) {
            int stateCol = -1;
            for (int c = 0; c < staff->table().columnCount(); ++c)
                if (staff->GetColumnTitle(c) == "状态") stateCol = c;
            QVERIFY(stateCol >= 0);
            QCOMPARE(staff->GetItemText(row, stateCol), QString("在职"));
        }
    }
};

QTEST_MAIN(TestE2ePersonnel)
#include "tst_e2e_personnel.moc"
