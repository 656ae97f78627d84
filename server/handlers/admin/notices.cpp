// The check the client makes when its output pane is cleared with a highlight text set: the
// answer picks the image of the organization button. We flag the organization when a
// department has no head, which is what an administrator would want to look at next.
#include "server/session.h"

namespace virud {
namespace {

void organizationNotice(Ctx& c) {
    auto headless = c.db().scalarInt(
        "SELECT COUNT(*) FROM departments WHERE Dep_Head IS NULL OR TRIM(Dep_Head) = ''");
    if (headless.value_or(0) > 0)
        c.replyStatus(2, std::to_string(*headless) + "个部门未设置负责人");
    else
        c.replyStatus(1, "");
}

void registerNotices(Dispatch& d) { d.on(0x05, 0x1B, organizationNotice); }

Registrar reg(registerNotices);

} // namespace
} // namespace virud
