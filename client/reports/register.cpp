#include "client/reports/register.h"

#include <QMetaObject>

#include "client/core/context.h"
#include "client/reports/dlg_reportcenter.h"
#include "client/reports/dlg_sqltextedit.h"
#include "client/reports/view_reportdesign.h"
#include "client/shell/registry.h"

namespace {

constexpr int kReportDesigner = 40026;
constexpr int kReportCenter = 40202;
constexpr int kSqlEditor = 40085;

// The frame opens its views from its ribbon; asking the ribbon keeps one designer per frame.
View_ReportDesign* openDesigner(QWidget* frame) {
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (QByteArray(w->metaObject()->className()) == "CMyRibbonBar") {
            QMetaObject::invokeMethod(w, "command", Q_ARG(int, kReportDesigner));
            break;
        }
    const auto views = frame->findChildren<View_ReportDesign*>();
    return views.isEmpty() ? nullptr : views.last();
}

} // namespace

void registerReportsWindows() {
    shell::registerView(QStringLiteral("View_ReportDesign"),
                        [](QWidget* parent) -> QWidget* { return new View_ReportDesign(parent); });
    shell::registerCommand(kReportCenter, [](QWidget* frame) {
        Dlg_ReportCenter center(frame);
        center.openInDesigner = [frame](int id) {
            if (View_ReportDesign* d = openDesigner(frame)) {
                if (d->model().tpl.settings.modified &&
                    d->ask(QStringLiteral("报表已经改动过是否先保存?")))
                    d->SaveTemplate();
                d->LoadTemplate(id);
            }
        };
        center.loadReports();
        center.exec();
    });
    shell::registerCommand(kSqlEditor, [](QWidget* frame) {
        if (core::clientContext().level != 2) {
            core::clientContext().OutputMessage(net::MsgTip, "SQL编辑器 需要超级管理员权限");
            return;
        }
        Dlg_SqlTextEdit dlg(frame);
        dlg.load();
        dlg.exec();
    });
}
