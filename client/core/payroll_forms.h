#pragma once
// The payroll windows without their widgets: computed fields and formulas (their checks, quote
// doubling, token insertion and Chinese rendering), the salary and dormitory computations, the
// adjustment, piece-rate and welfare records and the reserved items, with their requests.
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/personnel_form.h"
#include "net/records/payroll.h"

namespace core {

struct ClientContext;

// ---- formula texts ----
// Every single quote doubled, as the server expects formula texts.
std::string DoubleQuotes(const std::string& text);
// Length as the limits count it: bytes of the GBK text (a Chinese character counts 2).
size_t WireLength(const std::string& utf8);
// What double-clicking a base field inserts: a null-safe reference, followed by a blank.
// Text types ("char" after the first character: varchar, nvarchar) get '', the rest 0.
std::string NullSafeField(const std::string& name, const std::string& sqlType);
// A token button: the text the caret gets (tokens "+", "-", "*", "/", "%", "case").
std::string TokenText(const std::string& token);

// An edit's text, selection and caret, and what a token button or a field insertion makes of it.
struct EditState {
    std::string text;    // UTF-8
    int selStart = 0;    // in characters
    int selEnd = 0;
    int caret = 0;
};
// Replaces the selection by insert; the caret goes after it.
EditState InsertAtCaret(EditState s, const std::string& insert);
// Wraps the selection (or the caret) in open/close; the caret goes after the opening character.
EditState WrapSelection(EditState s, const std::string& open, const std::string& close);

struct BaseFieldRow {
    int32_t id = 0;
    std::string name, caption, sqlType, nullable, size, key;
};
// The formula with each base field's name replaced by its display name, field by field in list
// order (whole names only, so "Sam_R1" does not eat into "Sam_R10").
std::string ChineseRendering(const std::string& formula, const std::vector<BaseFieldRow>& fields);

// ---- computed fields ----
enum ComputedField { XF_Name, XF_Caption, XF_Formula, XF_List };
// The checks of "添加": trimmed, all required, "Ex_" + name at most 19, caption at most 19 bytes,
// formula doubled at most 2048. On success name becomes "Ex_" + name and formula the wire text.
FormIssue CheckNewComputed(std::string& name, std::string& caption, std::string& formula);
// The checks of the three "修改" buttons (a selected field is required).
FormIssue CheckComputedName(bool selected, std::string& name);
FormIssue CheckComputedCaption(bool selected, std::string& caption);
FormIssue CheckComputedFormula(bool selected, std::string& formula);

struct ComputedRow {
    int32_t id = 0;
    std::string name, caption;
};
bool LoadBaseFields(ClientContext& ctx, uint16_t type, std::vector<BaseFieldRow>& out);
bool LoadComputedFields(ClientContext& ctx, uint16_t type, std::vector<ComputedRow>& out);
bool FetchComputedFormula(ClientContext& ctx, uint16_t type, int32_t id, std::string& formula);
// The new field's id (above 0), or the reply status.
int AddComputedField(ClientContext& ctx, uint16_t type, const std::string& name, const std::string& caption,
                     const std::string& wireFormula);
int DeleteComputedField(ClientContext& ctx, uint16_t type, int32_t id);
int RenameComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& name);
int RecaptionComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& caption);
int ReformulateComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& wireFormula);

// ---- physical-field formulas ----
enum FormulaField { FF_Order, FF_Mode, FF_Description, FF_Sql, FF_List };
struct FormulaInput {
    std::string order, mode, description, sql;
};
// The checks of "添加"/"修改" (opName for the length message); fills the record on success.
FormIssue FillFormulaRecord(const FormulaInput& in, const std::string& opName, net::FormulaRecord& r);

struct FormulaRow {
    int32_t id = 0;
    std::string enabled, description, order, mode, sql;
};
bool LoadFormulas(ClientContext& ctx, uint16_t type, std::vector<FormulaRow>& out);
// Add (mode 1, status = the new id) or modify (mode 3) of formula id.
int SaveFormula(ClientContext& ctx, uint16_t type, int mode, int32_t id, const net::FormulaRecord& r);
int SwitchFormula(ClientContext& ctx, uint16_t type, int32_t id, bool on);
int DeleteFormula(ClientContext& ctx, uint16_t type, int32_t id);

// ---- computations ----
struct SalaryRequest {
    std::string title = "薪资计算 ";
    std::string year, month;   // combo texts
    bool combosEnabled = true;
    bool allEmployees = false;
    std::string idText;        // chosen employees, or the view's records
    bool records = false;      // the ids are the view's records (operation 3)
};
FormIssue CheckSalaryRequest(const SalaryRequest& r);
int ComputeSalary(ClientContext& ctx, uint16_t type, const SalaryRequest& r);
// Inputs of the month ("YYYY-MM" as the combos give it) the computation would miss (dormitory
// fees, monthly attendance): how many, with the text for the user; -1 when the server could not say.
int MissingSalaryInputs(ClientContext& ctx, const std::string& yearMonth, std::string& text);

// ---- payroll records ----
enum PayField { PY_Employees, PY_Amount, PY_Quantity, PY_Price, PY_Item, PY_Date, PY_Unit, PY_Type, PY_Month, PY_Remark };

// Sixteen amounts in the record's order (base, meal, fuel, phone, house, travel, then the reserved
// items in net::kAdjustReservedItem order).
struct AdjustInput {
    int32_t amounts[16] = {};
    Ymd date;
    std::string remark;
};
FormIssue FillAdjustRecord(const AdjustInput& in, net::SalaryAdjustRecord& r);
void ReadAdjustRecord(const net::SalaryAdjustRecord& r, AdjustInput& in);

// Keeps only "0123456789.": what the quantity and unit-price edits let through.
std::string NumberChars(const std::string& text);
struct PieceInput {
    std::string quantity, price, item, unit, remark;
    Ymd date;
};
FormIssue FillPieceRecord(const PieceInput& in, net::PieceRateRecord& r);
void ReadPieceRecord(const net::PieceRateRecord& r, PieceInput& in);

struct WelfareInput {
    int32_t amount = 0;
    std::string year, month, type, remark;
};
FormIssue FillWelfareRecord(const WelfareInput& in, net::WelfareRecord& r);
void ReadWelfareRecord(const net::WelfareRecord& r, WelfareInput& in);

// Years current - 2 .. current + 2 ("%04d") and months "01".."12", as the combos list them.
std::vector<std::string> YearChoices(int currentYear);
std::vector<std::string> MonthChoices();

// Reserved items: descriptions by item number 1..10 (index 0 unused), and whether net pay
// subtracts the item (a deduction) rather than adds it.
bool LoadReservedItems(ClientContext& ctx, uint16_t type, std::vector<std::string>& descriptions,
                       std::vector<bool>* deductions = nullptr);
int SetReservedKind(ClientContext& ctx, uint16_t type, int item, bool deduction);
// The new description, trimmed; an empty one is a tip and nothing is sent.
int SetReservedItem(ClientContext& ctx, uint16_t type, int item, const std::string& description);

} // namespace core
