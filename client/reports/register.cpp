/*
 * Registers the reports module with the shell: a factory for the designer view, the report center
 * command and the SQL editor command. The report center gets a callback that makes the frame open
 * its designer through the ribbon, offers to save that designer's unsaved template, then loads the
 * chosen report. The SQL editor command checks the user's level before any dialog opens.
 */
#include "client/reports/register.h"

#include <QMetaObject>

#include "client/core/context.h"
#include "client/reports/report_center_dialog.h"
#include "client/reports/sql_editor_dialog.h"
#include "client/reports/report_designer_view.h"
#include "client/shell/registry.h"

namespace {

constexpr int kReportDesigner = 40026;
constexpr int kReportCenter = 40202;
constexpr int kSqlEditor = 40085;

// The frame opens its views from its ribbon; asking the ribbon keeps one designer per frame.
ReportDesignerView* openDesigner(QWidget* frame) {
    // The ribbon is found by its class name through the meta-object system, and its "command"
    // method is invoked by name with the designer command id. Only the first match receives the
    // command.
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (QByteArray(w->metaObject()->className()) == "RibbonBar") {
            QMetaObject::invokeMethod(w, "command", Q_ARG(int, kReportDesigner));
            break;
        }
    const auto views = frame->findChildren<ReportDesignerView*>();
    // The last designer child is taken. The result is null when none exists, and the caller then
    // does nothing.
    return views.isEmpty() ? nullptr : views.last();
}

} // namespace

void registerReportsWindows() {
    shell::registerView(QStringLiteral("ReportDesignerView"),
                        [](QWidget* parent) -> QWidget* { return new ReportDesignerView(parent); });
    shell::registerCommand(kReportCenter, [](QWidget* frame) {
        ReportCenterDialog center(frame);
        center.openInDesigner = [frame](int id) {
            if (ReportDesignerView* d = openDesigner(frame)) {
                // Unsaved changes are offered for saving before LoadTemplate replaces the
                // template. A No answer drops them.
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
        // Only level 2 may open the editor; any other level gets a tip message and no dialog.
        if (core::clientContext().level != 2) {
            core::clientContext().OutputMessage(net::MsgTip, "SQL编辑器 需要超级管理员权限");
            return;
        }
        SqlEditorDialog dlg(frame);
        dlg.load();
        dlg.exec();
    });
}
