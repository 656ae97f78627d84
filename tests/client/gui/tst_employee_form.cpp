// The employee form against the real server: what it keeps, what it shows, and how its errors
// reach a user who only looks at the form.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "client/core/context.h"
#include "client/core/employee_form.h"
#include "client/output/output.h"
#include "client/output/output_pane.h"
#include "client/personnel/employee_dialog.h"
#include "client/personnel/employee_basics_page.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/fields.h"
#include "support/context_login.h"
#include "support/server_process.h"

using core::EmpText;

class TestEmployeeForm : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server_;
    QStringList boxes_;

    net::EmployeeRecord fetch(int32_t id) {
        net::EmployeeRecord r{};
        std::vector<char> photo;
        if (!core::FetchEmployee(core::clientContext().conn, id, r, photo)) qWarning("fetch %d failed", id);
        return r;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        output::install();
        output::setMessageBox([this](QWidget*, const QString& t) { boxes_ << t; });
        QVERIFY(testing_support::LoginContext(core::clientContext(), server_.port, "manager", server_.managerPassword));
    }
    void init() { boxes_.clear(); }

    // Texts the dictionaries do not list (renamed, removed, imported) in every choice field:
    // opening and saving without touching anything stores the very same record.
    void openingAndSavingChangesNothing() {
        const int32_t id = 3;
        net::EmployeeRecord r = fetch(id);
        int n = 0;
        for (const auto& def : core::EmployeeTextFields()) {
            if (!def.dictKey) continue;
            // Short enough for the narrowest choice field (11 bytes).
            const std::string odd = "旧值" + std::to_string(++n);
            QVERIFY(net::putField(reinterpret_cast<char*>(&r) + def.offset, def.width, net::toGbk(odd)));
        }
        QVERIFY(n >= 15);
        r.defaultScheduleId = 987; // a schedule no list offers any more
        QCOMPARE(core::SaveEmployee(core::clientContext().conn, id, r), id);
        const net::EmployeeRecord before = fetch(id);

        EmployeeDialog dlg(nullptr, id);
        QVERIFY(dlg.opened());
        QCOMPARE(dlg.baseinfo()->controlText(EmpText::Nation), QStringLiteral("旧值2"));
        QVERIFY(dlg.baseinfo()->save());
        const net::EmployeeRecord after = fetch(id);
        for (size_t i = 0; i < sizeof after; ++i)
            QVERIFY2(reinterpret_cast<const char*>(&after)[i] == reinterpret_cast<const char*>(&before)[i],
                     qPrintable(QString("first difference at offset %1").arg(i)));
    }

    void dormitoryShowsWhereTheEmployeeLives() {
        // The demo houses its first staff in room order and leaves the last ones without a bed.
        struct Case {
            int32_t id;
            QString dormitory;
        } cases[] = {{2, QStringLiteral("一号宿舍楼-102")}, {320, QString()}};
        for (const auto& c : cases) {
            EmployeeDialog dlg(nullptr, c.id);
            QVERIFY(dlg.opened());
            QCOMPARE(dlg.baseinfo()->dormitoryEdit()->text(), c.dormitory);
        }
    }

    // Whatever goes wrong on "保存" is read in the form itself, and the field at fault takes
    // the focus, whether the client or the server found it.
    void errorsShowInTheFormAtTheirField() {
        OutputPane pane(QStringLiteral("输出")); // the pane the form hides
        EmployeeDialog dlg(nullptr, 0);
        QVERIFY(dlg.opened());
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        shell::FormMessageLine* line = shell::messageLineOf(&dlg);
        QVERIFY(line);
        EmployeeBasicsPage* p = dlg.baseinfo();
        auto* save = p->findChild<QPushButton*>(QStringLiteral("保存"));

        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(line->message(), QStringLiteral("提示: 姓名:必填项"));
        QCOMPARE(dlg.focusWidget(), p->control(EmpText::Name));

        const net::EmployeeRecord someone = fetch(1);
        p->setControlText(EmpText::Name, QStringLiteral("表单员工"));
        p->setControlText(EmpText::IdCard, QString::fromStdString(net::getField(someone.idCard)));
        p->setDepartment(someone.departmentId, QStringLiteral("总部"));
        static_cast<QComboBox*>(p->control(EmpText::SalaryType))->setCurrentIndex(0);
        p->control(EmpText::Name)->setFocus();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY2(line->message().contains(QStringLiteral("已属于另一名员工")), qPrintable(line->message()));
        QCOMPARE(line->level(), 2);
        QCOMPARE(dlg.focusWidget(), p->control(EmpText::IdCard));

        p->setControlText(EmpText::IdCard, QStringLiteral("11010519491231002X"));
        auto* height = p->findChild<QLineEdit*>(QStringLiteral("身高"));
        height->setText(QStringLiteral("999"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY2(line->message().contains(QStringLiteral("身高 超出范围")), qPrintable(line->message()));
        QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(height));

        height->setText(QStringLiteral("172"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(p->employeeId() > 0);
        QCOMPARE(line->level(), 4);
        QVERIFY(boxes_.isEmpty());
        if (qEnvironmentVariableIsSet("FORM_LOOK")) QTest::qWait(5000);
    }

    void cleanupTestCase() {
        output::setMessageBox({});
        core::clientContext().conn.close();
        server_.stop();
    }
};

QTEST_MAIN(TestEmployeeForm)
#include "tst_employee_form.moc"
