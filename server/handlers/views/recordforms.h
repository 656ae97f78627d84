#pragma once
// The batch write (class 0x30, ops 1 and 3) and the record fetch (class 0x31, op 0) that every
// record form of a view type shares. One handler reads the id list and the record block and
// answers once per id; each area registers what saving and fetching mean for its view types.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace virud {

class Ctx;

struct SaveOutcome {
    int32_t status; // >= 0: the saved record's id; below -1: refused, and why in text
    std::string text;
};

struct RecordForm {
    // One record of a batch. Add: id is an employee id. Modify: id is a record id of the view
    // type, already checked to exist and not to be audited. Runs inside the record's own
    // transaction, committed when the status is 0 or more.
    std::function<SaveOutcome(Ctx& c, int64_t id, bool modify, std::string_view block)> save;
    // The record block of one record for the form's modify; false with the reason otherwise.
    std::function<bool(Ctx& c, int64_t id, std::string& block, std::string& error)> fetch;
    // The block a new record starts from (the company's defaults), fetched as record 0 by a
    // user who may add; empty when the form has none.
    std::function<std::string(Ctx& c)> defaults = {};
};

// Call from a handler file's registration function.
void registerRecordForm(int viewType, RecordForm form);

} // namespace virud
