// The server's decoders of request arguments that are texts rather than records: id lists, month
// arguments, the HR parameter block and the extended parameter values. Whatever they accept must
// hold what their callers rely on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/handlers/attendance/hrparams.h"
#include "server/handlers/idlist.h"
#include "server/handlers/attendance/setup_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& item : virud::splitIds(text)) {
        if (auto id = virud::parseId(item); id && *id < 0) std::abort();
    }
    int year = 0, month = 0;
    if (virud::setup::parseYearMonth(text, year, month)) {
        if (year < 1900 || year > 9999 || month < 1 || month > 12) std::abort();
        const int days = virud::setup::daysInMonth(year, month);
        if (days < 28 || days > 31) std::abort();
        const int wd = virud::setup::weekdayOf(year, month, days);
        if (wd < 0 || wd > 6) std::abort();
    }
    std::string error;
    auto values = virud::parseParameterText(text, error);
    if (!values && error.empty()) std::abort();
    if (values && values->size() != virud::kHrParameterCount) std::abort();
    virud::checkPeriodText(text);
    for (int no : {1, 11, 13, 35})
        virud::checkHrParameter(no, text);
    for (const char* type : {"整数", "小数", "日期", "文本"}) {
        error.clear();
        if (!virud::checkExtendedValue(type, text, error) && error.empty()) std::abort();
    }
    return 0;
}
