// The schedule view's record (view type 9) in the shared batch write and record fetch.
#include "server/handlers/views/recordforms.h"
#include "server/handlers/attendance/scheduling.h"
#include "server/session.h"

namespace virud {
namespace {

void registerScheduleForm(Dispatch&) {
    registerRecordForm(9, {[](Ctx& c, int64_t id, bool modify, std::string_view block) {
                               auto out = saveSchedule(c, id, modify, block);
                               return SaveOutcome{out.status, out.text};
                           },
                           fetchSchedule});
}

Registrar reg(registerScheduleForm);

} // namespace
} // namespace virud
