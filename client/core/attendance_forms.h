#pragma once
// The rules of the absence, trip and attendance forms that are not drawing: record building,
// the texts they send and show, and their requests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/core/record_requests.h"
#include "net/records/absence.h"

namespace core {

struct ClientContext;

// Duration between two picker values (seconds): whole days and the remaining minutes of the
// truncated total minutes. Negative when the end lies before the start.
void AbsenceDuration(int64_t startSecs, int64_t endSecs, int& days, int& minutes);
// "%04d-%02d-%02d %d:%d:00" (absence) and "%04d-%02d-%02d %02d:%02d:00" (trip) of a local time.
std::string AbsenceTimeText(int64_t secs);
std::string TripTimeText(int64_t secs);
// Seconds of a record's time text, 0 when it does not parse.
int64_t RecordTimeSecs(const std::string& text);

// One row of the form's group list: group id (item data) and the chosen shift id text.
struct ShiftChoice {
    int32_t groupId = 0;
    std::string shiftId;
};
// "g:s,g:s" in list order.
std::string ShiftPairsText(const std::vector<ShiftChoice>& rows);

struct AbsenceInput {
    int viewType = 31;
    std::string title;   // "请假单" ...; "修改" in front when modifying
    std::string keyText; // employee ids (add) or record ids (modify)
    bool typeChosen = false;
    int32_t type = 0;
    std::string daysText, minutesText;
    int64_t start = 0, end = 0; // seconds
    std::string remark;
    std::vector<ShiftChoice> shifts;
};
// The record from the form, or false after the tip that stops the save.
bool BuildAbsence(ClientContext& ctx, const AbsenceInput& in, net::AbsenceRecord& out);
// Batch write of the absence; mode 1 add, 3 modify. The replies are one per item of the key text.
BatchResult SaveAbsence(ClientContext& ctx, const AbsenceInput& in, const net::AbsenceRecord& rec, int mode,
                        RowTable* table);
bool FetchAbsence(ClientContext& ctx, int viewType, int32_t id, net::AbsenceRecord& out);

struct GroupRow {
    int32_t groupId = 0;
    std::string group, shift, shiftId;
};
bool LoadShiftGroups(ClientContext& ctx, int viewType, int mode, const std::string& keyText, std::vector<GroupRow>& out);
struct MemberRow {
    int32_t shiftId = 0;
    std::string group, shift, begin, end, night;
};
bool LoadGroupMembers(ClientContext& ctx, int32_t groupId, std::vector<MemberRow>& out);

// Trips. The traveller id text must leave the length field at 200 or less.
inline constexpr size_t kMaxTravellerIds = 197;
struct TripInput {
    std::string travellerIds, travellerNames;
    std::string travellers, days, minutes, advance;
    std::string contact, phone, from, to, task, purpose, remark;
    int64_t start = 0, end = 0;
};
bool BuildTrip(ClientContext& ctx, const TripInput& in, net::TripRecord& out);
// Add (tripId < 0) or change; the reply status (the new or same trip id), -1 on failure.
int32_t SaveTrip(ClientContext& ctx, int32_t tripId, const std::string& travellerIds, const net::TripRecord& rec);
bool FetchTrip(ClientContext& ctx, int32_t tripId, net::TripRecord& out);
bool FetchTripReport(ClientContext& ctx, int32_t tripId, net::TripReportRecord& out);
// "%s->%s(%s元 %s);" appended to the route after a blank when it holds text; the cost
// added to the total.
struct RouteLeg {
    std::string from, to, transport, cost, note;
};
bool AddRouteLeg(ClientContext& ctx, const RouteLeg& leg, std::string& route, std::string& total);
struct TripReportInput {
    std::string total;
    bool appraiseChosen = false;
    int32_t appraise = 0;
    std::string completion, route, leaderEval, otherEval;
};
bool BuildTripReport(ClientContext& ctx, int32_t tripId, const TripReportInput& in, net::TripReportRecord& out);
bool SaveTripReport(ClientContext& ctx, int32_t tripId, const net::TripReportRecord& rec);

// Attendance computation and supplementary punches.
// The lines "date:   times" of a punch payload, in order.
std::vector<std::string> PunchLines(const char* data, size_t size);
void ShowPunches(ClientContext& ctx, int32_t attendanceId);

struct AttendanceRequest {
    std::string keyText;
    bool recordMode = false;
    bool allEmployees = false;
    int64_t from = 0, to = 0; // seconds of the pickers
};
// Each returns after its messages; false when the action stopped before or during the request.
bool DailyCompute(ClientContext& ctx, const AttendanceRequest& r);
bool MonthlyStatistics(ClientContext& ctx, const std::string& year, const std::string& month);
// Where the server's daily computation stands: 2 while it runs (text "done/total" employees),
// 1 when the last one ended (text its outcome, "完成: N 人 M 天"), 0 when none ran; -1 when the
// question failed.
int DailyComputeState(ClientContext& ctx, std::string& text);
bool DeletePatches(ClientContext& ctx, const AttendanceRequest& r);
bool PatchAtTime(ClientContext& ctx, const std::string& keyText, int64_t when);
// flags: "班1上班" .. "班4下班", "迟到补卡", "早退补卡", "加班班段也补卡".
bool PatchBySegments(ClientContext& ctx, const AttendanceRequest& r, const bool (&flags)[11]);

} // namespace core
