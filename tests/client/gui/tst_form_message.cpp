// The message line of modal forms: what the output routine writes while a form is in front
// shows in that form and focuses the field it names.
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/output/output.h"
#include "client/output/output_list.h"
#include "client/output/output_pane.h"
#include "client/shell/dialog_habits.h"
#include "client/shell/form_message.h"

namespace {

// A form with two pages; the contact's name sits on the hidden second page.
struct Form : QDialog {
    QLineEdit* name = new QLineEdit;
    QLineEdit* age = new QLineEdit;
    QLineEdit* contactName = new QLineEdit;
    QTabWidget* tabs = new QTabWidget;
    shell::FormMessageLine* line = nullptr;
    explicit Form(QWidget* parent = nullptr) : QDialog(parent) {
        auto* first = new QWidget;
        auto* l1 = new QVBoxLayout(first);
        l1->addWidget(name);
        l1->addWidget(age);
        auto* second = new QWidget;
        (new QVBoxLayout(second))->addWidget(contactName);
        tabs->addTab(first, QStringLiteral("基础"));
        tabs->addTab(second, QStringLiteral("联系人"));
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(tabs);
        line = shell::addMessageLine(this);
        shell::markField(name, QStringLiteral("姓名"));
        shell::markField(age, QStringLiteral("年龄"));
        shell::markField(contactName, QStringLiteral("紧急联系人姓名"));
        setWindowModality(Qt::ApplicationModal);
    }
};

} // namespace

// A dialog of ours with a list: its size is the user's.
class ChangeRecordDialog : public QDialog {
    Q_OBJECT
public:
    ChangeRecordDialog() {
        setWindowTitle(QStringLiteral("人事异动记录 添加\\修改 (所选员工将逐一写入同一记录)"));
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(new QListWidget(this));
        shell::addMessageLine(this);
    }
};

class TestFormMessage : public QObject {
    Q_OBJECT
private slots:
    void init() { output::setMessageBox([](QWidget*, const QString&) {}); }
    void cleanup() { output::setMessageBox({}); }

    // Which field a message names: the longest label found in it, none for a text naming none.
    void messagesFocusTheFieldTheyName_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("focused"); // objectName, empty for no change of focus
        QTest::addColumn<int>("page");
        QTest::newRow("tip names a field") << 2 << "姓名:必填项" << "提示: 姓名:必填项" << "name" << 0;
        QTest::newRow("longest label wins, hidden page comes forward")
            << 2 << "紧急联系人姓名:必填项" << "提示: 紧急联系人姓名:必填项" << "contact" << 1;
        QTest::newRow("server error naming a field") << 1 << "修改员工信息 年龄 超出范围(0-150)"
                                                     << "错误: 修改员工信息 年龄 超出范围(0-150)" << "age" << 0;
        QTest::newRow("success shows, moves nothing") << 4 << "修改员工信息 姓名" << "成功: 修改员工信息 姓名" << ""
                                                      << 0;
        QTest::newRow("names no field") << 1 << "网络错误:与服务器失联..." << "错误: 网络错误:与服务器失联..." << ""
                                        << 0;
    }
    void messagesFocusTheFieldTheyName() {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, focused);
        QFETCH(int, page);
        OutputPane pane(QStringLiteral("输出"));
        Form form;
        form.name->setObjectName(QStringLiteral("name"));
        form.age->setObjectName(QStringLiteral("age"));
        form.contactName->setObjectName(QStringLiteral("contact"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.tabs->setFocus();
        QWidget* before = form.focusWidget();

        output::OutputMessage(level, text);

        QCOMPARE(form.line->message(), shown);
        QCOMPARE(form.line->level(), level);
        // The pane behind keeps its line too.
        QCOMPARE(pane.listBox()->count(), 1);
        QCOMPARE(form.tabs->currentIndex(), page);
        QWidget* f = form.focusWidget();
        if (focused.isEmpty())
            QCOMPARE(f, before);
        else
            QCOMPARE(f ? f->objectName() : QString(), focused);
    }

    void latestMessageReplacesTheLastAndInformationStaysInThePane() {
        OutputPane pane(QStringLiteral("输出"));
        Form form;
        form.show();
        core::ClientContext& ctx = core::clientContext();
        output::install();
        ctx.OutputMessage(2, "姓名:必填项");
        ctx.OutputMessage(5, "资源重置...");
        QCOMPARE(form.line->message(), QStringLiteral("提示: 姓名:必填项"));
        ctx.OutputMessage(4, "数据保存完毕");
        QCOMPARE(form.line->message(), QStringLiteral("成功: 数据保存完毕"));
        QCOMPARE(form.line->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        ctx.OutputMessage(1, "保存失败");
        QCOMPARE(form.line->palette().color(QPalette::WindowText), QColor(250, 0, 0));
        QCOMPARE(pane.listBox()->count(), 4);
    }

    // Without a modal form in front, nothing but the pane hears of it; with a message box or a
    // chooser in front of a form, the form below gets it.
    void onlyTheModalFormInFrontOrBelowAChildWindowShowsIt() {
        OutputPane pane(QStringLiteral("输出"));
        Form form;
        form.setWindowModality(Qt::NonModal);
        form.show();
        output::OutputMessage(2, QStringLiteral("姓名:必填项"));
        QVERIFY(form.line->message().isEmpty());
        QVERIFY(!shell::activeFormLine());
        form.hide();

        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        QDialog chooser(&form); // a form of its own without a line
        chooser.setWindowModality(Qt::ApplicationModal);
        chooser.show();
        QCOMPARE(shell::activeFormLine(), form.line);
        output::OutputMessage(1, QStringLiteral("请选择部门"));
        QCOMPARE(form.line->message(), QStringLiteral("错误: 请选择部门"));

        // A nested form with a line of its own takes its messages itself.
        Form nested(&form);
        nested.show();
        output::OutputMessage(2, QStringLiteral("年龄 超出范围"));
        QCOMPARE(nested.line->message(), QStringLiteral("提示: 年龄 超出范围"));
        QCOMPARE(form.line->message(), QStringLiteral("错误: 请选择部门"));
        QCOMPARE(shell::messageLineOf(&form), form.line);
    }

    void addingALineTwiceKeepsOneAndGridsGetItAcrossTheBottom() {
        QDialog d;
        auto* grid = new QGridLayout(&d);
        grid->addWidget(new QLineEdit, 0, 0);
        grid->addWidget(new QLineEdit, 0, 1);
        shell::FormMessageLine* l = shell::addMessageLine(&d);
        QCOMPARE(shell::addMessageLine(&d), l);
        int row, col, rs, cs;
        grid->getItemPosition(grid->indexOf(l), &row, &col, &rs, &cs);
        QCOMPARE(row, 1);
        QCOMPARE(cs, 2);
    }

    void aFormLaidOutAsARowKeepsItsRowAboveTheLine() {
        QDialog d;
        auto* row = new QHBoxLayout(&d);
        auto* left = new QLineEdit;
        auto* right = new QLineEdit;
        row->addWidget(left, 2);
        row->addWidget(right, 1);
        shell::FormMessageLine* l = shell::addMessageLine(&d);
        d.resize(400, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Side by side as before, in their proportions, and the line under both.
        QCOMPARE(left->y(), right->y());
        QVERIFY(left->x() < right->x());
        QVERIFY(left->width() > right->width());
        QVERIFY(l->geometry().top() >= left->geometry().bottom());
        QVERIFY(l->width() > left->width());
    }

    // A dialog opens at the size the user last gave it, never narrower than its title; a message
    // box is as wide as its title ("数据无价" was cut to "数据无…").
    void dialogsKeepTheirSizeAndShowTheirTitles() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("client.ini"));
        shell::rememberDialogSizes(ini);
        {
            ChangeRecordDialog d;
            const QString shownTitle = d.windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY(d.width() > d.fontMetrics().horizontalAdvance(shownTitle));
            d.resize(760, 430);
            d.close();
        }
        {
            ChangeRecordDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QCOMPARE(d.size(), QSize(760, 430));
            d.close();
        }
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("dialogs/ChangeRecordDialog")).toSize(),
                 QSize(760, 430));

        QMessageBox box(QMessageBox::Question, QStringLiteral("数据无价"), QStringLiteral("删?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.width() > box.fontMetrics().horizontalAdvance(box.windowTitle() + QStringLiteral(" — ") +
                                                                 QGuiApplication::applicationDisplayName()));
        box.close();
        // Plain dialogs made on the spot have nothing to be known by: nothing is kept for them.
        QDialog plain;
        plain.show();
        plain.close();
        QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("dialogs/QDialog")));
    }

    void aFormPlacedByHandGrowsAStripForTheLine() {
        QDialog d;
        auto* box = new QLineEdit(&d);
        box->setGeometry(10, 10, 200, 24);
        d.setFixedSize(300, 100);
        shell::FormMessageLine* l = shell::addMessageLine(&d);
        // No layout was imposed on the hand-placed children, and the line covers none of them.
        QVERIFY(!d.layout());
        QCOMPARE(box->geometry(), QRect(10, 10, 200, 24));
        QCOMPARE(d.width(), 300);
        QVERIFY(d.height() > 100);
        QVERIFY(l->geometry().top() >= 100);
        QVERIFY(l->geometry().bottom() < d.height());
    }
};

QTEST_MAIN(TestFormMessage)
#include "tst_form_message.moc"
