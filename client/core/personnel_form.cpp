/*
 * Implements the personnel forms declared in the header. The contract form keeps its year, month
 * and probation lengths in step with its dates. Each Fill function zero-fills a wire record,
 * checks required inputs in the form's order and copies trimmed texts into the record's fixed
 * fields, stopping at the first refusal. Each Read function copies a fetched record back into form
 * inputs. The request functions write packets on the client connection: batch writes send the id
 * list and then the record block and collect the replies, while fetches send an id and read the
 * block only when the reply status is not -1.
 */
#include "client/core/personnel_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"

namespace core {

namespace {

FormIssue issue(int level, std::string text, int field) { return FormIssue{level, std::move(text), field}; }

// Copies a text into a fixed field the way CopyFieldText checks it: trimmed, refused when it
// does not fit, with the message naming the field.
template <size_t N> bool copyText(char (&field)[N], const std::string& text, const char* label, int fieldId,
                                  FormIssue& out) {
    std::string kept;
    std::string msg;
    // CopyFieldText gets the field's array size as its limit; its callback's text is captured into
    // msg, so a refusal comes back as a tip tied to fieldId and nothing is copied into the field.
    if (!CopyFieldText(static_cast<int>(N), text, kept, label, [&](int, const std::string& t) { msg = t; })) {
        out = issue(net::MsgTip, msg, fieldId);
        return false;
    }
    net::setField(field, kept);
    return true;
}

// ParseYmd's result is not checked, so an unparsable field yields d as ParseYmd left it, starting
// from a default Ymd.
template <size_t N> Ymd dateOf(const char (&field)[N]) {
    Ymd d;
    ParseYmd(net::getField(field), d);
    return d;
}

bool required(const std::string& text, const char* label, int fieldId, FormIssue& out) {
    std::string msg;
    // Same capture as copyText: the text RequireField produces becomes the FormIssue's message.
    if (RequireField(text, label, [&](int, const std::string& t) { msg = t; })) return true;
    out = issue(net::MsgTip, msg, fieldId);
    return false;
}

} // namespace

// ---- contracts ----

FormIssue ContractForm::beginChanged() {
    const std::string op = "设置合同开始时间 ";
    // Equal dates fail too; the zeroed lengths keep the boxes from showing a stale duration.
    if (!(begin < end)) {
        years = months = 0;
        return issue(net::MsgError, op + " 开始时间不能大于或者等于结束时间", CF_Begin);
    }
    auto len = ContractLength(begin, end);
    years = len.years;
    months = len.months;
    // A new start after the probation end drags the probation end onto the start, with its lengths
    // reset.
    if (probation && probEnd < begin) {
        probEnd = begin;
        probMonths = probDays = 0;
        return issue(net::MsgError, op + " 开始时间不能小于试用期结束时间", CF_Begin);
    }
    return {};
}

FormIssue ContractForm::endChanged() {
    const std::string op = "设置合同结束时间 ";
    if (!(begin < end)) {
        years = months = 0;
        return issue(net::MsgError, op + " 开始时间不能大于或者等于结束时间", CF_End);
    }
    auto len = ContractLength(begin, end);
    years = len.years;
    months = len.months;
    // A probation end past the new contract end is also moved onto the contract start, not onto
    // the end.
    if (probation && end < probEnd) {
        probEnd = begin;
        probMonths = probDays = 0;
        return issue(net::MsgError, op + " 试用期结束时间不能大于合同结束时间", CF_End);
    }
    return {};
}

FormIssue ContractForm::probEndChanged() {
    // Both bounds are inclusive, so a probation ending on the contract start gives 0 months and 0
    // days without an error.
    if (begin <= probEnd && probEnd <= end) {
        const auto span = MonthsThenDays(begin, probEnd);
        probMonths = span.months;
        probDays = span.days;
        return {};
    }
    probMonths = probDays = 0;
    return issue(net::MsgError, "设置试用期结束时间 试用期结束时间不能小于\"合同开始时间\"", CF_ProbEnd);
}

void ContractForm::applyDefaultProbation(int months) {
    if (months <= 0) return;
    probation = true;
    probEnd = AddMonths(begin, months);
    // The default probation is cut at the contract end. The issue from probEndChanged is dropped:
    // if begin is after end, the clamp puts probEnd before begin and the lengths end at 0.
    if (end < probEnd) probEnd = end;
    probEndChanged();
}

FormIssue CheckContract(const ContractForm& f, bool haveEmployees) {
    // The first failing check wins: employees, then contract dates, then the probation end against
    // start and end.
    if (!haveEmployees) return issue(net::MsgTip, "请选择员工", CF_Employees);
    if (!(f.begin < f.end)) return issue(net::MsgError, "合同开始时间不能大于或等于\"结束时间\"", CF_Begin);
    if (f.probation) {
        if (f.probEnd < f.begin) return issue(net::MsgError, "试用期结束时间不能小于\"合同开始时间\"", CF_ProbEnd);
        if (f.end < f.probEnd) return issue(net::MsgError, "试用期结束时间不能大于\"合同结束时间\"", CF_ProbEnd);
    }
    return {};
}

FormIssue FillContractRecord(const ContractForm& f, const std::string& remark, net::ContractRecord& r) {
    std::memset(&r, 0, sizeof r);
    // The lengths follow from the dates, whatever the boxes showed when the record was fetched.
    ContractForm g = f;
    g.endChanged();
    if (g.probation) g.probEndChanged();
    r.years = g.years;
    r.months = g.months;
    r.probation = g.probation ? 1 : 0;
    r.probMonths = g.probation ? g.probMonths : 0;
    r.probDays = g.probation ? g.probDays : 0;
    net::setField(r.begin, FormatYmd(g.begin));
    net::setField(r.end, FormatYmd(g.end));
    // Without probation the probEnd field stays zero-filled, and both probation lengths are sent
    // as 0.
    if (g.probation) net::setField(r.probEnd, FormatYmd(g.probEnd));
    FormIssue out;
    // The result is not checked: on success out stays empty; on refusal the record is still filled
    // except for an empty remark, and the tip is returned.
    copyText(r.remark, remark, "备注", CF_Remark, out);
    return out;
}

void ReadContractRecord(const net::ContractRecord& r, ContractForm& f, std::string& remark) {
    f.years = r.years;
    f.months = r.months;
    f.probation = r.probation != 0;
    f.probMonths = r.probMonths;
    f.probDays = r.probDays;
    f.begin = dateOf(r.begin);
    f.end = dateOf(r.end);
    // Without probation the probation end starts at the contract start, so a later probEndChanged
    // begins inside the range.
    f.probEnd = f.probation ? dateOf(r.probEnd) : f.begin;
    remark = net::getField(r.remark);
}

// ---- personnel changes ----

FormIssue FillChangeRecord(const ChangeInput& in, net::PersonChangeRecord& r) {
    std::memset(&r, 0, sizeof r);
    // Checks run before any field is filled, so a refusal here returns an all-zero record.
    if (!in.haveEmployees) return issue(net::MsgTip, "请选择调动员工", PF_Employees);
    if (Trim(in.position).empty()) return issue(net::MsgTip, "调动后职位必选", PF_Position);
    if (in.depId < 1) return issue(net::MsgTip, "部门必选", PF_Department);
    r.depId = in.depId;
    net::setField(r.date, FormatYmd(in.date));
    FormIssue out;
    // Short-circuit: type is copied before position, and the first field that does not fit is the
    // one reported.
    if (!copyText(r.type, in.type, "调动类型", PF_Type, out) || !copyText(r.position, in.position, "新职位", PF_Position, out))
        return out;
    copyText(r.remark, in.remark, "备注", PF_Remark, out);
    return out;
}

void ReadChangeRecord(const net::PersonChangeRecord& r, ChangeInput& in) {
    in.depId = r.depId;
    in.date = dateOf(r.date);
    in.type = net::getField(r.type);
    in.position = net::getField(r.position);
    in.remark = net::getField(r.remark);
}

// ---- resignations ----

FormIssue FillResignationRecord(const ResignationInput& in, net::ResignationRecord& r) {
    std::memset(&r, 0, sizeof r);
    // The type is checked for emptiness before the employees, so a form missing both reports the
    // type.
    if (Trim(in.type).empty()) return issue(net::MsgTip, "必选项 离职类型", LF_Type);
    FormIssue out;
    if (!required(in.employees, "离职员工", LF_Employees, out)) return out;
    r.handover = in.handover;
    r.credit = in.credit;
    r.advance = in.advance;
    net::setField(r.date, FormatYmd(in.date));
    // The chain stops at the first text that does not fit; later text fields stay zero, while
    // flags and date are already set.
    if (copyText(r.type, in.type, "离职类型", LF_Type, out) && copyText(r.reason, in.reason, "离职原因", LF_Reason, out) &&
        copyText(r.positionJZ, in.positionJZ, "职位交接", LF_PositionJZ, out) &&
        copyText(r.evaluation, in.evaluation, "企业评价", LF_Evaluation, out))
        copyText(r.remark, in.remark, "备注", LF_Remark, out);
    return out;
}

void ReadResignationRecord(const net::ResignationRecord& r, ResignationInput& in) {
    in.handover = r.handover != 0;
    in.credit = r.credit != 0;
    in.advance = r.advance != 0;
    in.date = dateOf(r.date);
    in.type = net::getField(r.type);
    in.reason = net::getField(r.reason);
    in.positionJZ = net::getField(r.positionJZ);
    in.remark = net::getField(r.remark);
    in.evaluation = net::getField(r.evaluation);
}

// ---- reinstatements ----

FormIssue FillReinstatementRecord(const ReinstatementInput& in, net::ReinstatementRecord& r) {
    std::memset(&r, 0, sizeof r);
    FormIssue out;
    if (!required(in.jobNum, "复职后工号", RF_JobNum, out) || !required(in.depName, "复职后部门", RF_Department, out))
        return out;
    // Unlike the change form, the department id is copied without a range check; only the
    // department name is required.
    r.depId = in.depId;
    net::setField(r.date, FormatYmd(in.date));
    if (copyText(r.jobNum, in.jobNum, "工号", RF_JobNum, out) && copyText(r.depName, in.depName, "部门", RF_Department, out) &&
        copyText(r.position, in.position, "职位", RF_Position, out))
        copyText(r.remark, in.remark, "备注", RF_Remark, out);
    return out;
}

void ReadReinstatementRecord(const net::ReinstatementRecord& r, ReinstatementInput& in) {
    in.depId = r.depId;
    in.jobNum = net::getField(r.jobNum);
    in.date = dateOf(r.date);
    in.position = net::getField(r.position);
    in.depName = net::getField(r.depName);
    in.remark = net::getField(r.remark);
}

// ---- requests ----

std::string BatchOpName(uint16_t viewType, int mode) {
    // Every mode other than 1 is named as a modify.
    const bool add = mode == 1;
    switch (viewType) {
    case 83: return add ? "添加劳动合同记录 " : "修改劳动合同记录 ";
    case 82: return add ? "添加异动记录 " : "修改异动记录 ";
    case 11: return add ? "添加离职申请" : "修改离职申请";
    default: return add ? "添加 " : "修改 ";
    }
}

std::string FetchOpName(uint16_t viewType) {
    switch (viewType) {
    case 83: return "获取劳动合同信息 ";
    case 82: return "获取异动信息 ";
    case 11: return "获取离职信息";
    case 16: return "获取复职信息";
    default: return "获取信息 ";
    }
}

BatchResult SendBatchRecord(ClientContext& ctx, uint16_t viewType, int mode, const std::string& opName,
                            const std::string& idList, const void* block, size_t size, RowTable* table) {
    // Command 0x30 with subcode 1 for add and 3 for any other mode; the selector carries the view
    // type.
    net::NetPacket p(0x30, mode == 1 ? 0x01 : 0x03);
    p.selector = viewType;
    // If either send fails, the result is marked stopped and no replies are read.
    if (!net::SendWithText(p, ctx.conn, idList) || !net::SendAll(ctx.conn, block, static_cast<long>(size))) {
        BatchResult r;
        r.stopped = true;
        return r;
    }
    return ReceiveSaveResults(ctx, opName, idList, table, viewType, mode);
}

bool FetchBatchRecord(ClientContext& ctx, uint16_t viewType, const std::string& opName, int32_t id, void* block,
                      size_t size) {
    net::NetPacket p(0x31, 0x00);
    p.selector = viewType;
    // The request's status carries the record id; a reply status of -1 means its payload is an
    // error text.
    p.status = id;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, opName + p.payloadStr());
        return false;
    }
    // The block is read with the caller's size, which must match the record the server sends.
    return net::RecvAll(ctx.conn, block, static_cast<long>(size));
}

int SaveRelease(ClientContext& ctx, int mode, int32_t id, const net::ReinstatementRecord& r) {
    net::NetPacket p(0x07, mode == 1 ? 0x01 : 0x03);
    p.status = id;
    // The length field announces the record block that follows the header.
    p.length = sizeof r;
    // A failed send or receive returns -1 without showing any message.
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, &r, sizeof r) || !net::RecvPacket(ctx.conn, p))
        return -1;
    const std::string op = mode == 1 ? "添加复职记录 " : "修改复职记录 ";
    // -1 is an error, below -1 a tip, anything else (including a new id after an add) a success.
    int level = p.status == -1 ? net::MsgError : p.status < -1 ? net::MsgTip : net::MsgSuccess;
    ctx.OutputMessage(level, op + p.payloadStr());
    return p.status;
}

bool FetchRelease(ClientContext& ctx, int32_t id, net::ReinstatementRecord& r) {
    net::NetPacket p(0x07, 0x04);
    p.status = id;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, FetchOpName(16) + p.payloadStr());
        return false;
    }
    return net::RecvAll(ctx.conn, &r, sizeof r);
}

bool FetchReinstatementBefore(ClientContext& ctx, int32_t leaveId, ReinstatementBefore& out) {
    char key[32];
    // Builds the key text "Lea_Id=<id>" for the lookup; FillTextsByKey fills the five texts in the
    // order listed.
    std::snprintf(key, sizeof key, "Lea_Id=%d", leaveId);
    return FillTextsByKey(ctx, key, {&out.id, &out.jobNum, &out.name, &out.department, &out.position});
}

} // namespace core
