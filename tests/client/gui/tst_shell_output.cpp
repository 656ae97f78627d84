/*
 * Checks how output::OutputMessage routes a message by its level. While an OutputPane is alive,
 * each level becomes one unselected line in the pane's OutputList, with its own prefix and colour.
 * With no pane, levels 1 to 3 become message boxes and levels 4 and 5 are dropped. MessageBoxes
 * records the box texts, so each test can assert whether any box was shown and which. The other
 * tests send core::clientContext() output and clearing through the pane after output::install, and
 * check that long lines wrap to as many rows as their text needs.
 */
#include <QTest>

#include "client/core/context.h"
#include "client/output/output.h"
#include "client/output/output_list.h"
#include "client/output/output_pane.h"
#include "shell_fixture.h"

class TestOutput : public QObject {
    Q_OBJECT
private slots:
    // Levels 1 to 5 each map to one prefix and one RGB colour; level 3 is the only one with
    // nothing between the "-->" marker and the text.
    void linesCarryPrefixAndColour_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("error") << 1 << "-->错误: 网络错误" << QColor(250, 0, 0);
        QTest::newRow("tip") << 2 << "-->提示: 网络错误" << QColor(130, 30, 0);
        QTest::newRow("plain") << 3 << "-->网络错误" << QColor(0, 120, 0);
        QTest::newRow("success") << 4 << "-->成功: 网络错误" << QColor(0, 0, 0);
        QTest::newRow("info") << 5 << "-->信息: 网络错误" << QColor(120, 0, 120);
    }
    void linesCarryPrefixAndColour() {
        QFETCH(int, level);
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        MessageBoxes boxes;
        OutputPane pane(QStringLiteral("输出"));
        output::OutputMessage(level, QStringLiteral("网络错误"));
        OutputList* list = pane.listBox();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), line);
        QCOMPARE(list->lineColour(0), colour);
        // Adding a line must not select it, and while a pane exists nothing reaches a box.
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(boxes.texts.isEmpty());
    }

    void withoutPaneSeriousLevelsBecomeMessageBoxes() {
        MessageBoxes boxes;
        QVERIFY(!OutputList::active());
        // Levels 4 and 5 leave no box, so five messages give three texts, and the level 3 text
        // carries no prefix.
        for (int level = 1; level <= 5; ++level) output::OutputMessage(level, QStringLiteral("登陆 失败"));
        QCOMPARE(boxes.texts, QStringList({"错误: 登陆 失败", "提示: 登陆 失败", "登陆 失败"}));

        // Once the pane is gone again, messages fall back to boxes.
        auto* pane = new OutputPane(QStringLiteral("输出"));
        // While the pane lives the message goes to it, so the box count stays at three.
        output::OutputMessage(1, QStringLiteral("x"));
        QCOMPARE(boxes.texts.size(), 3);
        delete pane;
        output::OutputMessage(1, QStringLiteral("y"));
        QCOMPARE(boxes.last(), QStringLiteral("错误: y"));
    }

    void contextMessagesAndClearGoThroughThePane() {
        MessageBoxes boxes;
        output::install();
        OutputPane pane(QStringLiteral("输出"));
        core::clientContext().OutputMessage(2, "没有权限 人事信息 请联系管理员");
        core::clientContext().conn.markLost();
        QCOMPARE(pane.listBox()->count(), 2);
        // markLost itself reports the lost connection as a level 1 line, appended after the level
        // 2 line at index 0.
        QCOMPARE(pane.listBox()->item(1)->text(), QStringLiteral("-->错误: 网络错误:与服务器失联..."));
        core::clientContext().clearOutput();
        QCOMPARE(pane.listBox()->count(), 0);
        core::clientContext().clearOutput(); // already empty: nothing to do, nothing breaks
        QCOMPARE(pane.listBox()->count(), 0);
        QVERIFY(boxes.texts.isEmpty());
    }

    void longLinesWrapAndPushTheNextLineDown() {
        MessageBoxes boxes;
        OutputPane pane(QStringLiteral("输出"));
        pane.resize(300, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        OutputList* list = pane.listBox();
        const QFontMetrics fm(list->font());
        const QString shortText = QStringLiteral("短");
        QString longText;
        // Grows the text until "-->" plus the text is at least three viewport widths plus 10
        // pixels wide, so the line needs at least four rows.
        while (fm.horizontalAdvance("-->" + longText) < 3 * list->viewport()->width() + 10)
            longText += QStringLiteral("超长的一行文字");
        output::OutputMessage(3, shortText);
        output::OutputMessage(3, longText);
        output::OutputMessage(3, shortText);
        QCoreApplication::processEvents();

        const int h = fm.height();
        const int k = list->viewport()->width();
        const int w = fm.horizontalAdvance("-->" + longText);
        const QRect first = list->visualItemRect(list->item(0));
        const QRect wrapped = list->visualItemRect(list->item(1));
        const QRect after = list->visualItemRect(list->item(2));
        QCOMPARE(first.height(), h + 2);
        QVERIFY(w / k >= 3);
        // Integer division: with a 280-pixel viewport and a 900-pixel line, 900 / 280 = 3, so the
        // item is 4 rows of h plus 2 pixels.
        QCOMPARE(wrapped.height(), (w / k + 1) * h + 2);
        // QRect::bottom is top + height - 1, so this holds only when the third item starts right
        // under the wrapped one, with no overlap and no gap.
        QCOMPARE(after.top(), wrapped.bottom() + 1);

        // A wider pane needs fewer rows for the same line.
        pane.resize(900, 200);
        QCoreApplication::processEvents();
        // The relayout after a resize is not immediate, so QTRY_VERIFY polls until the wrapped row
        // has shrunk.
        QTRY_VERIFY(list->visualItemRect(list->item(1)).height() < wrapped.height());
    }
};

QTEST_MAIN(TestOutput)
#include "tst_shell_output.moc"
