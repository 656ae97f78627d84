/*
 * Registers every record view with the shell behind a view-right check, then the filter and report
 * navigation pages.
 */
#include "client/views/register.h"

#include "client/core/context.h"
#include "client/shell/registry.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/record_views.h"

void registerViewsWindows() {
    for (const auto& v : recordViews())
        shell::registerView(QString::fromLatin1(v.className),
                            [create = v.create, type = v.viewType](QWidget* parent) -> QWidget* {
                                // A view whose rows the user may not see does not open as an empty
                                // tab; the refusal names the missing right.
                                auto& ctx = core::clientContext();
                                std::string missing;
                                // Right 4 is the view right; a 0 from CheckRight refuses, and
                                // nullptr is returned in place of a widget.
                                if (ctx.CheckRight(static_cast<uint16_t>(type), 4, missing) == 0) {
                                    // Its result is discarded; the call is made for the refusal it
                                    // reports.
                                    ctx.HasRight(static_cast<uint16_t>(type), 4);
                                    return nullptr;
                                }
                                return create(parent);
                            });
    // A second pass records each class name's type and right 4 with the shell as well.
    for (const auto& v : recordViews()) shell::registerViewRight(QString::fromLatin1(v.className), v.viewType, 4);
    shell::registerNavigationPage(shell::FilterTab, [](QWidget* parent) -> QWidget* { return new FilterPane(parent); });
    shell::registerNavigationPage(shell::ReportTab,
                                  [](QWidget* parent) -> QWidget* { return new ViewFunctionPane(parent); });
}
