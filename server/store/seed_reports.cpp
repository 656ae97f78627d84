// Demo reports: a staff roster by department with subtotals, a monthly attendance summary and
// a monthly payroll sheet, each on a registered data source.
#include <cstring>
#include <string>
#include <vector>

#include "net/records/report.h"
#include "server/handlers/reports/report_source.h"
#include "server/store/seed.h"

namespace store {
namespace {

// Width is in pixels; subtotal and total are copied into the column's data cell, and a nonzero
// value also right-aligns it.
struct Column {
    const char* field;
    const char* caption;
    int width;
    int subtotal = 0, total = 0;
};

// Stores the source with the object type the report module detects for it, then its discovered
// fields numbered from 0; returns the new source id.
int64_t registerSource(Database& db, const std::string& name, const std::string& desc) {
    const std::string type = virud::reports::objectType(db, name);
    db.run("INSERT INTO report_sources(Ds_Name, Ds_Type, Ds_Desc, Ds_System) VALUES(?, ?, ?, 1)", name, type, desc);
    const int64_t id = db.lastInsertId();
    int ord = 0;
    for (const auto& f : virud::reports::discoverFields(db, name, type))
        db.run("INSERT INTO report_source_fields(Ds_Id, Fld_Name, Fld_Type, Fld_Desc, Fld_Order) VALUES(?, ?, ?, ?, ?)",
               id, f.name, f.type, f.description, ord++);
    return id;
}

// Builds a bordered cell with a light background and no data source (-1); putCut limits the text
// to the cell's buffer.
net::CellRecord cell(int no, int l, int t, int r, int b, const std::string& text) {
    net::CellRecord c;
    c.font = net::LogFont();
    c.borderLeft = c.borderTop = c.borderRight = c.borderBottom = 1;
    c.cellNo = no;
    c.dataSource = -1;
    c.crBack = 0x00FAFAFA;
    c.left = l;
    c.top = t;
    c.right = r;
    c.bottom = b;
    net::putCut(c.text, sizeof c.text, text);
    return c;
}

// Writes the report header as a raw struct blob, then a title, a caption row, one data row and a
// footer, and finally links the source, sort orders and parameters by field name.
void addReport(Database& db, const std::string& name, bool landscape, int64_t ds, const std::vector<Column>& cols,
               const std::vector<std::pair<const char*, bool>>& orders,
               const std::vector<const char*>& params, int owner) {
    net::ReportHeaderRecord h;
    h.landscape = landscape ? 1 : 0;
    h.headerDisplay = 1;
    h.footerDisplay = 1;
    h.paper = 4;
    h.widthMm = landscape ? 297 : 210;
    h.heightMm = landscape ? 210 : 297;
    h.originX = h.originY = 100;
    h.headerLine = 80;
    h.footerLine = 70;
    h.mode = 2;
    net::putCut(h.name, 41, name);
    db.run("INSERT INTO reports(Rep_Name, Rep_Header, Rep_Paper, Rep_Release, Rep_Owner) VALUES(?, CAST(? AS BLOB), "
           "4, 1, ?)",
           name, std::string(reinterpret_cast<const char*>(&h), sizeof h), owner);
    const int64_t rep = db.lastInsertId();
    // Millimetres become pixels at 96 dpi: A4 portrait is 210 × 96 / 25.4 ≈ 793 px wide, landscape
    // 1122.
    const int pageWidth = static_cast<int>((landscape ? 297 : 210) * 96 / 25.4);
    const int pageHeight = static_cast<int>((landscape ? 210 : 297) * 96 / 25.4);
    int width = 0;
    for (const Column& c : cols) width += c.width;
    // Columns are centred: the roster's widths sum to 680, so left = (793 − 680) / 2 = 56; the
    // attendance summary's 900 gives 111.
    const int left = (pageWidth - width) / 2;
    std::vector<net::CellRecord> cells;
    int no = 1;
    // A borderless bold title spanning all columns, above the caption row at 86–110.
    net::CellRecord title = cell(no++, left, 20, left + width, 60, name);
    title.font.height = 24;
    title.font.weight = 700;
    title.align = 1;
    title.borderLeft = title.borderTop = title.borderRight = title.borderBottom = 0;
    cells.push_back(title);
    int x = left;
    for (const Column& c : cols) {
        net::CellRecord cap = cell(no++, x, 86, x + c.width, 110, c.caption);
        cap.align = 1;
        cap.font.weight = 700;
        cap.crBack = 0x00F0E0D0;
        cells.push_back(cap);
        x += c.width;
    }
    x = left;
    bool first = true;
    for (const Column& c : cols) {
        // One data row at 110–132, bound to the source field; only the first column merges equal
        // values, so repeated departments show once.
        net::CellRecord d = cell(no++, x, 110, x + c.width, 132, "");
        d.dataSource = static_cast<int32_t>(ds);
        net::putCut(d.field, sizeof d.field, c.field);
        d.mergeSame = first ? 1 : 0;
        d.subtotal = c.subtotal;
        d.total = c.total;
        d.align = c.subtotal || c.total ? 2 : 0;
        cells.push_back(d);
        x += c.width;
        first = false;
    }
    // The footer sits 36–60 px above the page's bottom edge.
    net::CellRecord maker = cell(no++, left, pageHeight - 60, left + 300, pageHeight - 36, "制表人: 人事部");
    maker.borderLeft = maker.borderTop = maker.borderRight = maker.borderBottom = 0;
    cells.push_back(maker);
    int ord = 0;
    for (net::CellRecord& c : cells) {
        // The report id is set only now, because it exists only after the report row's insert;
        // cells are stored in build order.
        c.reportId = static_cast<int32_t>(rep);
        db.run("INSERT INTO report_cells(Rep_Id, Cell_Ord, Cell) VALUES(?, ?, CAST(? AS BLOB))", rep, ord++,
               std::string(reinterpret_cast<const char*>(&c), sizeof c));
    }
    db.run("INSERT INTO report_used_sources(Rep_Id, Ds_Id) VALUES(?, ?)", rep, ds);
    ord = 0;
    // Orders and parameters copy field data from report_source_fields; a field name the source
    // lacks inserts no row.
    for (const auto& [field, desc] : orders)
        db.run("INSERT INTO report_orders(Rep_Id, Ord_Ord, Ord_Desc, Ds_Id, Fld_Id, Fld_Name, Fld_Desc) "
               "SELECT ?, ?, ?, Ds_Id, Fld_Id, Fld_Name, Fld_Desc FROM report_source_fields WHERE Ds_Id=? AND Fld_Name=?",
               rep, ord++, desc ? 1 : 0, ds, field);
    ord = 0;
    for (const char* field : params)
        db.run("INSERT INTO report_params(Rep_Id, Prm_Ord, Prm_Id, Ds_Id, Prm_Type, Prm_Name, Prm_Desc) "
               "SELECT ?, ?, Fld_Id, Ds_Id, Fld_Type, Fld_Name, Fld_Desc FROM report_source_fields WHERE Ds_Id=? AND "
               "Fld_Name=?",
               rep, ord++, ds, field);
}

void seedReports(Database& db, const SeedOptions&) {
    // Without an admin user the owner is 0.
    const int owner = static_cast<int>(db.scalarInt("SELECT id FROM users WHERE name='admin'").value_or(0));
    const int64_t staff = registerSource(db, "v_rep_staff", "员工花名册");
    const int64_t att = registerSource(db, "rp_attendance_month", "月度考勤");
    const int64_t pay = registerSource(db, "rp_salary_month", "月度工资");
    // Relabels Dep_Name in every registered source, not only these three.
    db.run("UPDATE report_source_fields SET Fld_Desc='部门' WHERE Fld_Name='Dep_Name'");
    addReport(db, "员工花名册", false, staff,
              {{"Dep_Name", "部门", 150, 0, 0},
               {"Jobnum", "工号", 100, 0, 0},
               {"EmpName", "姓名", 100, 2, 2},
               {"sex", "性别", 60, 0, 0},
               {"Position", "职位", 150, 0, 0},
               {"EntryDate", "入职日期", 120, 0, 0}},
              {{"Dep_Name", false}, {"Jobnum", false}}, {"Dep_Name", "EntryDate"}, owner);
    addReport(db, "月度考勤汇总", true, att,
              {{"Dep_Name", "部门", 140},
               {"Jobnum", "工号", 90},
               {"EmpName", "姓名", 90, 2, 2},
               {"Atm_DaysDue", "应出勤(天)", 90, 1, 1},
               {"Atm_DaysWorked", "实出勤(天)", 90, 1, 1},
               {"Atm_Late", "迟到(分)", 80, 1, 1},
               {"Atm_Early", "早退(分)", 80, 1, 1},
               {"Atm_Absent", "旷工(分)", 80, 1, 1},
               {"Atm_Overtime", "加班(时)", 80, 1, 1},
               {"Atm_Leave", "请假(时)", 80, 1, 1}},
              {{"Dep_Name", false}, {"Jobnum", false}}, {}, owner);
    addReport(db, "月度工资表", true, pay,
              {{"Dep_Name", "部门", 140},
               {"Jobnum", "工号", 90},
               {"EmpName", "姓名", 90, 2, 2},
               {"Sam_Base", "基本工资", 90, 1, 1},
               {"Sam_Allowance", "津贴", 80, 1, 1},
               {"Sam_Overtime", "加班费", 80, 1, 1},
               {"Sam_Piece", "计件", 80, 1, 1},
               {"Sam_Welfare", "福利", 80, 1, 1},
               {"Sam_Deduct", "扣款", 80, 1, 1},
               {"Sam_Total", "实发", 90, 1, 1}},
              {{"Dep_Name", false}, {"Jobnum", false}}, {}, owner);
    // Rights in the report tree of the users and rights window: the manager uses every report,
    // the clerk the roster and the attendance summary.
    auto reports = db.prepare("SELECT Rep_Id, Rep_Name FROM reports ORDER BY Rep_Id");
    std::vector<std::pair<int64_t, std::string>> all;
    while (reports->step()) all.emplace_back(reports->i64(0), reports->text(1));
    for (const auto& [id, name] : all) {
        // Each report gets the next free node id, which also serves as its order under the root
        // node 0.
        const int64_t node = db.scalarInt("SELECT COALESCE(MAX(Node_Id), 0) + 1 FROM report_nodes").value_or(1);
        db.run("INSERT INTO report_nodes(Node_Id, Name, ParentId, Rep_Id, Ord) VALUES(?, ?, 0, ?, ?)", node, name, id,
               node);
        // Manager gets every report node; clerk gets all but the payroll sheet.
        db.run("INSERT INTO user_report_rights(user_id, Node_Id) SELECT id, ? FROM users WHERE name='manager' OR "
               "(name='clerk' AND ? <> '月度工资表')",
               node, name);
    }
}

SeedRegistrar reg(90, "reports", seedReports);

} // namespace
} // namespace store
