#pragma once
// The personnel forms without their windows: the contract form's date rules, the checks each
// form makes before saving, the record blocks they fill, and their requests.
#include <cstdint>
#include <string>

#include "client/core/dates.h"
#include "client/core/record_requests.h"
#include "net/records/personnel.h"

namespace core {

struct ClientContext;

// A message for the user about one field of a form: what the output pane shows, and which
// field the form puts the focus on (the form's own numbering; -1 for none).
struct FormIssue {
    int level = 0; // 0: nothing to say
    std::string text;
    int field = -1;
    explicit operator bool() const { return level != 0; }
};

// ---- contracts ----
enum ContractField { CF_Employees, CF_Begin, CF_End, CF_ProbEnd, CF_Remark };

struct ContractForm {
    Ymd begin, end, probEnd;
    bool probation = false;
    int years = 0, months = 0, probMonths = 0, probDays = 0;

    // What follows from a changed date; an error about it when there is one. A probation end
    // that no longer fits is moved back onto the contract start, with lengths of 0.
    FormIssue beginChanged();
    FormIssue endChanged();
    FormIssue probEndChanged();
    // A new contract's probation of the company's default length (none for 0).
    void applyDefaultProbation(int months);
};

// The checks of "保存", in the order the form makes them.
FormIssue CheckContract(const ContractForm& f, bool haveEmployees);
// Zero-fills and fills; a remark that does not fit is refused, never cut.
FormIssue FillContractRecord(const ContractForm& f, const std::string& remark, net::ContractRecord& r);
void ReadContractRecord(const net::ContractRecord& r, ContractForm& f, std::string& remark);

// ---- personnel changes ----
enum ChangeField { PF_Employees, PF_Department, PF_Date, PF_Type, PF_Position, PF_Remark };

struct ChangeInput {
    bool haveEmployees = false;
    int32_t depId = 0;
    Ymd date;
    std::string type, position, remark;
};
FormIssue FillChangeRecord(const ChangeInput& in, net::PersonChangeRecord& r);
void ReadChangeRecord(const net::PersonChangeRecord& r, ChangeInput& in);

// ---- resignations ----
enum ResignationField { LF_Employees, LF_Date, LF_Type, LF_Reason, LF_PositionJZ, LF_Remark, LF_Evaluation };

struct ResignationInput {
    std::string employees; // the names shown in the employee field
    Ymd date;
    std::string type, reason, positionJZ, remark, evaluation;
    bool handover = false, credit = false, advance = false;
};
FormIssue FillResignationRecord(const ResignationInput& in, net::ResignationRecord& r);
void ReadResignationRecord(const net::ResignationRecord& r, ResignationInput& in);

// ---- reinstatements ----
enum ReinstatementField { RF_JobNum, RF_Department, RF_Date, RF_Position, RF_Remark };

struct ReinstatementInput {
    int32_t depId = 0;
    std::string jobNum, depName, position, remark;
    Ymd date;
};
FormIssue FillReinstatementRecord(const ReinstatementInput& in, net::ReinstatementRecord& r);
void ReadReinstatementRecord(const net::ReinstatementRecord& r, ReinstatementInput& in);

// ---- requests ----
// The operation names of the batch forms, by view type and mode (1 add, 3 modify).
std::string BatchOpName(uint16_t viewType, int mode);
std::string FetchOpName(uint16_t viewType);

// The batch write of any record form: the id list (employee ids to add, the view's record ids
// to modify), then the record block; one reply per id, reported under opName, summed up and
// shown in table. An id list too long to send is refused before anything goes out (stopped,
// nothing expected).
BatchResult SendBatchRecord(ClientContext& ctx, uint16_t viewType, int mode, const std::string& opName,
                            const std::string& idList, const void* block, size_t size, RowTable* table);
// The record of one id for a modify; false after reporting why under opName.
bool FetchBatchRecord(ClientContext& ctx, uint16_t viewType, const std::string& opName, int32_t id, void* block,
                      size_t size);

// The reinstatement: add (id = the resignation) or modify (id = the reinstatement, which the
// reinstatement view knows by its resignation). The reply status, -1 when the connection was lost.
int SaveRelease(ClientContext& ctx, int mode, int32_t id, const net::ReinstatementRecord& r);
bool FetchRelease(ClientContext& ctx, int32_t id, net::ReinstatementRecord& r);

// The employee before the resignation, for the read-only texts of the reinstatement form.
struct ReinstatementBefore {
    std::string id, jobNum, name, department, position;
};
bool FetchReinstatementBefore(ClientContext& ctx, int32_t leaveId, ReinstatementBefore& out);

} // namespace core
