// A record view and the filter tab against the real server.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/controls/dpropertygrid.h"
#include "client/core/context.h"
#include "client/views/filterpane.h"
#include "client/views/pan_viewfunction.h"
#include "client/views/recordviews.h"
#include "client/views/viewhub.h"
#include "net/exchange.h"
#include "support/server_process.h"

class TstViewsServer : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    std::vector<std::pair<int, std::string>> lines;

    bool said(const std::string& part) const {
        for (auto& l : lines)
            if (l.second.find(part) != std::string::npos) return true;
        return false;
    }
    // Answers the next message box with the given button.
    void answerNextBox(QMessageBox::StandardButton b) {
        QTimer::singleShot(50, [b] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    QCOMPARE(box->text(), QString("确定删除所选项吗?"));
                    QCOMPARE(box->windowTitle(), QString("数据无价"));
                    box->button(b)->click();
                }
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        auto& ctx = core::clientContext();
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        QVERIFY(net::ConnectServer(ctx.conn, "127.0.0.1", std::to_string(server.port)));
        net::NetPacket greeting;
        QVERIFY(net::RecvPacket(ctx.conn, greeting));
        net::NetPacket login(0x01, 0x01);
        login.setText1("manager");
        login.setText2(server.managerPassword);
        int id = net::SendCommand(ctx.conn, login, "登陆 ", true);
        QVERIFY(id >= 0);
        ctx.userId = id;
        ctx.level = static_cast<int>(login.length);
        QCOMPARE(core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights), 1);
    }

    void pagesFilterDeleteAndAudit() {
        FilterPane pane;
        QVERIFY(pane.InitFilterGrid());
        QVERIFY(pane.grid()->propertyCount() > 0);
        Pan_ViewFunction functions;
        View_AskForLeave view;
        view.resize(900, 500);
        ViewHub::instance().setCurrent(&view);
        view.OnInitialUpdate();
        QVERIFY(view.table().columnCount() > 0);
        QVERIFY(view.GetItemCount() > 0);
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 1);
        QVERIFY2(pages >= 2, "the demo data should give several pages");
        QCOMPARE(view.GetItemCount(), size);
        QCOMPARE(functions.statText(0), QString::fromStdString(core::FormatRowCount(total)));
        QVERIFY(!functions.button(1491)->isEnabled()); // 首页 on page 1
        QVERIFY(functions.button(1494)->isEnabled());  // 下一页

        // Paging forward and back.
        QVERIFY(view.RunCommand(CMD_NEXT));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 2);
        int32_t firstOfPage2 = view.GetItemData(0);
        QVERIFY(view.RunCommand(CMD_LAST));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, pages);
        QVERIFY(!view.ContextMenuEntries().contains(qMakePair(int(CMD_NEXT), QString("下一页"))));
        QVERIFY(view.RunCommand(CMD_FIRST));
        QVERIFY(view.GetItemData(0) != firstOfPage2);

        // A filter on an employee text attribute narrows the result; one that tries to
        // break out of its literal is only a strange name.
        auto& attrs = ViewHub::instance().attributes;
        int nameAttr = -1;
        for (int i = 0; i < static_cast<int>(attrs.size()); ++i)
            if (attrs[i].viewType == 8 && attrs[i].dataType == "string") nameAttr = i;
        QVERIFY(nameAttr >= 0);
        pane.grid()->setValue(nameAttr, "x' or 1=1 --");
        QVERIFY(view.QueryPage(1));
        QCOMPARE(view.GetItemCount(), 0);
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, 0);
        pane.grid()->setValue(nameAttr, "");
        QVERIFY(view.QueryPage(1));
        int allTotal = 0;
        view.GetPageInfo(allTotal, pages, current, size);
        QVERIFY(allTotal > 0);

        // Delete two checked rows, confirming; a cancelled box sends nothing.
        int32_t a = view.GetItemData(0), b = view.GetItemData(1);
        view.SetCheck(0, true);
        view.SetCheck(1, true);
        answerNextBox(QMessageBox::Cancel);
        view.DeleteRecords();
        QCOMPARE(view.FindRowById(a), 0);
        answerNextBox(QMessageBox::Ok);
        lines.clear();
        view.DeleteRecords();
        QCOMPARE(view.FindRowById(a), -1);
        QCOMPARE(view.FindRowById(b), -1);
        QVERIFY(said("==========预期删除量:2  成功数:2  失败数:0=========="));
        QVERIFY(view.QueryPage(1));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, allTotal - 2);

        // Audit step 1 on the marked row: state fetched on click, button flips after success.
        view.CheckAll(false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QRect cell = view.visualRect(view.model()->index(0, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QString before = ViewHub::instance().auditText(1);
        QVERIFY(before == "审核1" || before == "撤消1");
        lines.clear();
        view.AuditStep(1);
        QString after = ViewHub::instance().auditText(1);
        QVERIFY2(after != before, qPrintable(QString::fromStdString(lines.empty() ? "" : lines.back().second)));
        QVERIFY(said("量:1  成功数:1  失败数:0"));
        QCOMPARE(functions.button(1485)->text(), after);
        view.AuditStep(1); // and back
        QCOMPARE(ViewHub::instance().auditText(1), before);

        // For a look under a real display: VIEWS_LOOK=1 keeps both windows up for a while.
        if (qEnvironmentVariableIsSet("VIEWS_LOOK")) {
            view.SetHighlightText(view.GetItemText(0, 1).left(1));
            pane.resize(300, 700);
            pane.move(0, 0);
            view.move(310, 0);
            pane.show();
            QTest::qWait(6000);
        }
    }
};

QTEST_MAIN(TstViewsServer)
#include "tst_views_server.moc"
