// The client's decoders of what the server sends: fixed record blocks (staff, personnel forms,
// month schedules, report templates), the column definitions of a query reply, the HR parameter
// block, and filter cells and GBK fields they pass through. The first byte picks the decoder; the
// rest is the record as it came off the wire, cut or zero-padded to the record's size.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "client/core/employee_form.h"
#include "client/core/record_requests.h"
#include "client/core/filter.h"
#include "client/core/hr_parameters.h"
#include "client/core/personnel_form.h"
#include "client/core/report_model.h"
#include "client/core/schedule.h"
#include "net/gbk.h"
#include "net/records/fields.h"

namespace {

template <class R> R recordOf(const uint8_t* data, size_t size) {
    R r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t which = data[0];
    data += 1;
    size -= 1;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    switch (which % 12) {
    case 0: {
        core::EmployeeData d;
        core::ReadEmployeeRecord(recordOf<net::EmployeeRecord>(data, size), d);
        break;
    }
    case 1: {
        core::ContractForm f;
        std::string remark;
        core::ReadContractRecord(recordOf<net::ContractRecord>(data, size), f, remark);
        break;
    }
    case 2: {
        core::ChangeInput in;
        core::ReadChangeRecord(recordOf<net::PersonChangeRecord>(data, size), in);
        break;
    }
    case 3: {
        core::ResignationInput in;
        core::ReadResignationRecord(recordOf<net::ResignationRecord>(data, size), in);
        break;
    }
    case 4: {
        core::ReinstatementInput in;
        core::ReadReinstatementRecord(recordOf<net::ReinstatementRecord>(data, size), in);
        break;
    }
    case 5: {
        // The month comes from the bytes too, so short and long months and every weekday the
        // first can fall on are reached.
        core::ScheduleGrid grid;
        const int month = 1 + (which / 12) % 12;
        core::BuildScheduleGrid(2000 + (which / 144), month, grid);
        auto palette = core::NewPalette();
        palette.push_back({1, "白班"});
        palette.push_back({1001, "三班倒"});
        core::ApplyScheduleRecord(grid, palette, recordOf<net::ScheduleRecord>(data, size));
        break;
    }
    case 6: {
        report::ReportSettings s;
        report::ApplyHeader(recordOf<net::ReportHeaderRecord>(data, size), s);
        report::CellFromRecord(recordOf<net::CellRecord>(data, size), 10, 10);
        report::ParameterFromRecord(recordOf<net::ParameterRecord>(data, size));
        report::OrderFromRecord(recordOf<net::OrderRecord>(data, size));
        break;
    }
    case 7:
        core::ParseColumnDefinitions(text);
        break;
    case 8: {
        core::HrValues values;
        core::ParseParameterBlock(std::span<const char>(text.data(), text.size()), values);
        core::ParsePeriod(std::string(text));
        break;
    }
    case 9: {
        core::FilterPiece piece;
        core::ParseFilterCell(text, "姓名", piece, [](int, const std::string&) {});
        for (const char* type : {"string", "int", "ymd", "ym", "bit"})
            core::BuildCellCondition("e.EmpName", type, piece);
        break;
    }
    case 10: {
        std::string out;
        net::readField(reinterpret_cast<const char*>(data), size, out);
        net::fieldText(reinterpret_cast<const char*>(data), size);
        break;
    }
    default: {
        // Report template rows of the load reply arrive as 33 texts split on NULs.
        std::vector<std::string> row;
        size_t b = 0;
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == '\0') {
                row.emplace_back(text.substr(b, i - b));
                b = i + 1;
            }
        report::DesignCell cell;
        report::CellFromRow(row, 5, 5, cell);
        break;
    }
    }
    return 0;
}
