// The payroll and dormitory windows against the real server, driven as a user drives them:
// header clicks, double-clicks, typing and the buttons of each form.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/payroll_forms.h"
#include "client/dormitory/meter_reading_dialog.h"
#include "client/payroll/piece_rate_dialog.h"
#include "client/payroll/salary_adjustment_dialog.h"
#include "client/payroll/salary_fields_dialog.h"
#include "client/payroll/salary_formulas_page.h"
#include "client/payroll/salary_calc_page.h"
#include "client/payroll/computed_fields_page.h"
#include "client/shell/form_message.h"
#include "support/context_login.h"
#include "server/store/database.h"
#include "support/server_db.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

class TstPayrollGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    gui_support::OutputLines out;

    static void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        QTest::keyClicks(w, text);
    }
    // Answers the next message box, remembering its text.
    QString boxText;
    void answerNextBox(QMessageBox::StandardButton b) {
        boxText.clear();
        QTimer::singleShot(100, [this, b] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    boxText = box->text();
                    box->button(b)->click();
                }
        });
    }

private slots:
    void initTestCase() {
        out.attach();
        QVERIFY(server.start());
        QVERIFY(testing_support::LoginContext(core::clientContext(), server.port, "admin", server.adminPassword));
    }
    void init() { out.clear(); }

    // After sorting the base-field list by a header click, a double-click inserted the field
    // that had been at that row before sorting.
    void computedFieldEditorInsertsTheFieldOfTheRowAfterSorting() {
        SalaryFieldsDialog dlg(72);
        dlg.show();
        auto* page = dlg.findChild<ComputedFieldsPage*>();
        QVERIFY(page);
        EditableGrid* base = page->baseList();
        QVERIFY(base->GetItemCount() > 5);
        const QString firstBefore = base->GetItemText(0, 0);
        auto* header = base->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
        QVERIFY(base->GetItemText(0, 0) != firstBefore); // sorted descending now
        const QString shown = base->GetItemText(0, 0);
        const QPoint at = base->visualRect(base->model()->index(0, 0)).center();
        QTest::mouseClick(base->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(base->viewport(), Qt::LeftButton, {}, at);
        QVERIFY2(page->formulaEdit()->toPlainText().contains("isnull(" + shown + ","), qPrintable(page->formulaEdit()->toPlainText()));
        // The Chinese rendering names the field by its caption.
        QVERIFY(!page->chineseEdit()->toPlainText().contains(shown));
    }

    // A formula with a 400-digit number is refused when saved, and the reason shows in the
    // dialog's own message line, not only in the pane behind it.
    void formulaRefusalShowsInTheFormsMessageLine() {
        SalaryFieldsDialog dlg(72);
        dlg.setModal(true); // as exec() shows it: the message line follows the modal form in front
        dlg.show();
        auto* page = dlg.findChild<SalaryFormulasPage*>();
        QVERIFY(page);
        typeInto(page->orderEdit(), "90");
        page->descriptionEdit()->setText(QStringLiteral("巨大")); // typed through an input method
        page->sqlEdit()->setFocus();
        QTest::keyClicks(page->sqlEdit(), "Sam_R5 = " + QString(400, '9'));
        const int before = page->formulaList()->GetItemCount();
        QTest::mouseClick(gui_support::button(page, QStringLiteral("添加")), Qt::LeftButton);
        QCOMPARE(page->formulaList()->GetItemCount(), before);
        QVERIFY(out.said("超出范围"));
    }

    // Reserved items are pay or deductions: the box beside the description changes it on the
    // server for the item chosen by its label.
    void adjustmentFormMarksAReservedItemAsADeduction() {
        SalaryAdjustmentDialog dlg(nullptr, 73, 1, QString());
        dlg.show();
        QTest::mouseClick(dlg.reservedLabel(10), Qt::LeftButton);
        QCOMPARE(dlg.descriptionEdit()->text(), QStringLiteral("个人所得税"));
        QTest::mouseClick(dlg.reservedLabel(2), Qt::LeftButton);
        QCOMPARE(dlg.selectedItem(), 2);
        QTest::mouseClick(dlg.deductionBox(), Qt::LeftButton);
        QVERIFY(out.said("修改预留项目类别"));
        std::vector<std::string> names;
        std::vector<bool> deductions;
        QVERIFY(core::LoadReservedItems(core::clientContext(), 73, names, &deductions));
        QCOMPARE(deductions[2], dlg.deductionBox()->isChecked());
        QVERIFY(deductions[10]); // the demo's tax item
        QTest::mouseClick(dlg.deductionBox(), Qt::LeftButton); // back as it was for the other tests
    }

    // A record that cannot be fetched left the form closed; it opens empty with the reason.
    void aFormWhoseRecordIsGoneOpensEmpty() {
        PieceRateDialog dlg(nullptr, 71, 3, QStringLiteral("999999"));
        QVERIFY(dlg.opened());
        QVERIFY(out.said("获取计件信息"));
    }

    // 0.35 a piece was refused for its integer part 0.
    void pieceRateTakesAPriceBelowOne() {
        PieceRateDialog dlg(nullptr, 71, 3, QStringLiteral("1")); // a demo record
        QVERIFY(dlg.opened());
        dlg.show();
        auto* price = dlg.findChild<QLineEdit*>(QStringLiteral("单价*"));
        auto* qty = dlg.findChild<QLineEdit*>(QStringLiteral("数量*"));
        QVERIFY(price && qty);
        QVERIFY(!price->text().isEmpty()); // filled from the record
        typeInto(qty, "120");
        typeInto(price, "0.35");
        QTest::mouseClick(gui_support::button(&dlg, QStringLiteral("保存")), Qt::LeftButton);
        QVERIFY(!out.said("请输入单价"));
        QVERIFY(out.said("修改计件记录"));
        PieceRateDialog back(nullptr, 71, 3, QStringLiteral("1"));
        QCOMPARE(back.findChild<QLineEdit*>(QStringLiteral("单价*"))->text(), QStringLiteral("0.35"));
    }

    // Enter in the editable 计件项目 opened the employee chooser (the form's first button) and a
    // typed item that was not in the list was saved as no item. Enter takes the entry and presses
    // nothing; the typed text is what is saved.
    void enterInAnEditableDropDownTakesTheEntry() {
        auto db = testing_support::openServerDb(server);
        const std::string emp = db->scalarText("SELECT EmpId FROM employees WHERE LeaveDate IS NULL LIMIT 1").value_or("");
        PieceRateDialog dlg(nullptr, 71, 1, QString());
        QVERIFY(dlg.opened());
        dlg.setEmployees(QString::fromStdString(emp), QStringLiteral("某人"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* item = dlg.findChild<QComboBox*>(QStringLiteral("计件项目*"));
        auto* unit = dlg.findChild<QComboBox*>(QStringLiteral("单位*"));
        QVERIFY(item && unit && item->isEditable());
        QString opened;
        QTimer::singleShot(300, [&] {
            if (QWidget* w = QApplication::activeModalWidget(); w && w != &dlg) {
                opened = w->windowTitle();
                w->close();
            }
        });
        item->setFocus();
        item->lineEdit()->clear();
        QTest::keyClicks(item, "Polish-7");
        QTest::keyClick(item, Qt::Key_Return);
        QTest::qWait(400);
        QCOMPARE(opened, QString());
        QVERIFY(dlg.isVisible());
        QCOMPARE(item->currentText(), QStringLiteral("Polish-7"));
        unit->setCurrentIndex(0);
        typeInto(dlg.findChild<QLineEdit*>(QStringLiteral("数量*")), "12");
        typeInto(dlg.findChild<QLineEdit*>(QStringLiteral("单价*")), "1.5");
        QTest::mouseClick(gui_support::button(&dlg, QStringLiteral("保存")), Qt::LeftButton);
        QVERIFY2(out.said("成功:1"), out.last());
        QCOMPARE(db->scalarText("SELECT COUNT(*) FROM salary_piece WHERE Sap_Type='Polish-7'").value_or(""), std::string("1"));
    }

    // Computing a month without its dormitory fees or attendance asks first; "No" sends nothing.
    void salaryComputationNamesTheMissingInputsFirst() {
        SalaryCalcPage page(72, QString());
        page.show();
        auto* all = page.findChild<QCheckBox*>();
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        auto combos = page.findChildren<QComboBox*>();
        QCOMPARE(combos.size(), 2);
        combos[0]->setCurrentText(QString::number(QDate::currentDate().year() + 2));
        answerNextBox(QMessageBox::No);
        QTest::mouseClick(gui_support::button(&page, QStringLiteral("计算薪资")), Qt::LeftButton);
        QVERIFY2(boxText.contains(QStringLiteral("尚无月考勤统计")), qPrintable(boxText));
        QVERIFY(out.said("已取消"));
        QVERIFY(!out.said("成功"));
    }

    // "修改" of a reading opens its room and month, the room chosen and its readings shown.
    void meterReadingOpensTheChosenRoomAndMonth() {
        MeterReadingDialog dlg;
        QVERIFY(dlg.OnInitDialog());
        QVERIFY(dlg.buildings()->GetItemCount() > 0);
        dlg.show();
        // Pick a room of the first floor through the lists, then reopen it by its id and month.
        QTest::mouseClick(dlg.buildings()->viewport(), Qt::LeftButton, {},
                          dlg.buildings()->visualRect(dlg.buildings()->model()->index(0, 0)).center());
        QVERIFY(dlg.floors()->GetItemCount() > 0);
        QTest::mouseClick(dlg.floors()->viewport(), Qt::LeftButton, {},
                          dlg.floors()->visualRect(dlg.floors()->model()->index(0, 0)).center());
        QVERIFY(dlg.rooms()->GetItemCount() > 1);
        const int32_t room = dlg.rooms()->GetItemData(1);
        MeterReadingDialog other;
        QVERIFY(other.OnInitDialog());
        QVERIFY(other.openReading(room, "2025-05"));
        QCOMPARE(other.yearBox()->currentText(), QStringLiteral("2025"));
        QCOMPARE(other.monthBox()->currentText(), QStringLiteral("05"));
        QCOMPARE(other.rooms()->GetItemData(other.rooms()->GetSelectionMark()), room);
        QCOMPARE(other.waterEdit()->text(), other.rooms()->GetItemText(other.rooms()->GetSelectionMark(), 2));
    }
};

QTEST_MAIN(TstPayrollGui)
#include "tst_payroll_gui.moc"
