/*
 * Previews a saved report: it fetches the report's parameters, asks for their values through the
 * parameters dialog when there are any, then opens the preview with the resulting condition text.
 */
#include "client/reports/report_actions.h"

#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/reports/report_preview_dialog.h"
#include "client/reports/report_parameters_dialog.h"

namespace reportui {

bool PreviewReport(QWidget* parent, int reportId) {
    auto& c = core::clientContext().conn;
    std::vector<report::Parameter> params;
    // Any result other than 1 means the parameter request failed, and nothing is shown.
    if (report::FetchParameters(c, reportId, nullptr, "接收参数信息 ", params, 0) != 1) return false;
    QString condition;
    // With no parameters the condition stays empty and the preview opens directly.
    if (!params.empty()) {
        ReportParametersDialog dlg(params, parent);
        if (dlg.exec() != QDialog::Accepted) return false;
        condition = dlg.conditionText();
    }
    ReportPreviewDialog preview(reportId, condition, parent);
    if (!preview.load()) return false;
    preview.exec();
    return true;
}

} // namespace reportui
