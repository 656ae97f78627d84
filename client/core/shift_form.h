#pragma once
// Shifts, segments and shift groups: the segment form's checks, the two texts a segment travels
// in, and the requests of the shift design dialog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/core/row_table.h"

namespace core {

// Names of shifts, groups and date types are limited in bytes of GBK text, as the server stores
// them; a Chinese character counts two.
constexpr int kShiftNameBytes = 30, kDateTypeNameBytes = 20;
// The tip for a name longer than maxBytes ("名称不能超过30个字节"), or empty when it fits.
std::string NameTooLong(const std::string& name, int maxBytes, const char* label = "名称");

struct ClientContext;

// The segment form as typed (texts trimmed by the check) and ticked.
struct SegmentForm {
    std::string sHour, sMinute, xHour, xMinute;
    bool sTomorrow = false, xTomorrow = false;
    bool sFree = false, xFree = false, sFloat = false, xFloat = false, overtime = false;
    std::string sBefore, sAfter, xBefore, xAfter; // punch windows (s_pValid, s_nValid, x_pValid, x_nValid)
    std::string early, late, leaveEarly, leaveLate; // s_Early, s_Later, x_Early, x_Later
};

// What the checks made of the form: two-digit times, "%d" windows, tolerances as typed.
struct SegmentValues {
    int isot = 0, sTomorrow = 0, xTomorrow = 0, sFree = 0, xFree = 0, sFloat = 0, xFloat = 0;
    std::string sHour, sMinute, xHour, xMinute;
    std::string sBefore, sAfter, xBefore, xAfter;
    std::string early, late, leaveEarly, leaveLate;
    int start = 0, end = 0, times = 0; // minutes, next day + 1440
};

struct CheckMessage {
    int level = 2;
    std::string text;
};

// The checks shared by "添加" and "修改" of a segment. previousEnd is the end of the segment
// before it (minutes), if any. change selects the texts of the change.
std::optional<SegmentValues> CheckSegmentForm(const SegmentForm& form, bool change, std::optional<int> previousEnd,
                                              CheckMessage& msg);
// The end of a listed segment from its "明天|下班" and "下班时间" cells.
int SegmentRowEnd(const std::string& tomorrowCell, const std::string& endCell);

std::string SegmentValuesList(const SegmentValues& v);
std::string SegmentAssignmentList(const SegmentValues& v);
// The 18 list cells from column 2 on (flags "是"/"否"), as a changed row is rewritten.
std::vector<std::string> SegmentRowCells(const SegmentValues& v);
// The form as a selected row fills it (cells = the row's 20 texts).
SegmentForm SegmentFormFromRow(const std::vector<std::string>& cells);

// A group id as its add-member request writes it: "%02d".
std::string GroupIdText(int32_t id);

// Requests (class 0x0C). Lists append to the tables given; the others return the reply status
// (-1 also for a lost connection) after reporting what the dialog shows.
int LoadShifts(ClientContext& ctx, RowTable& table);
int LoadGroups(ClientContext& ctx, RowTable& table);
int LoadGroupMembers(ClientContext& ctx, int32_t groupId, RowTable& table);
int LoadSegments(ClientContext& ctx, int32_t shiftId, RowTable& table);
// kind 1 shift, 2 group. The reply status: new id, -1 error, -2 name exists.
int AddShiftOrGroup(ClientContext& ctx, int kind, const std::string& name);
int RenameShiftOrGroup(ClientContext& ctx, int kind, int32_t id, const std::string& name);
int SetShiftNight(ClientContext& ctx, int32_t shiftId, bool night, const std::string& shiftName);
int AddSegment(ClientContext& ctx, int32_t shiftId, const SegmentValues& v);
int ChangeSegment(ClientContext& ctx, int32_t segmentId, int32_t shiftId, const SegmentValues& v);
// kind 1 shift, 2 group, 3 member (id = shift id, owner = group id), 4 segment (owner = shift id).
int DeleteShiftObject(ClientContext& ctx, int kind, int32_t id, int32_t owner);
int AddGroupMember(ClientContext& ctx, int32_t groupId, int32_t shiftId);

} // namespace core
