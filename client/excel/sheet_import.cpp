/*
 * Imports records from a workbook into the server in stages. LoadDefinitions, or setDefinitions,
 * fills the field, dictionary and department tables once. Check maps the row-1 headers to field
 * captions in mapping_ and marks faulty cells in the workbook. ImportRows then uses that mapping
 * to send the duplicate checks and inserts in batches. Run calls these in that order for one file
 * and saves the marks to a copy beside it, while FetchImportDepartments and FetchImportCaptions
 * are standalone requests.
 */
#include "client/excel/sheet_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "client/core/organization_tree.h"
#include "client/excel/workbook.h"
#include "net/exchange.h"
#include "net/request_batch.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {
namespace {

// Rows of a fixed number of strings from a chain, each handed over as a vector.
class StringRows : public net::RowSink {
public:
    // Adapts a chain's rows to a callback: the row id given to appendRow is dropped, and the
    // vector goes by reference so the callback may move its strings out.
    StringRows(int columns, std::function<void(std::vector<std::string>&)> take) : n_(columns), take_(std::move(take)) {}
    int columnCount() const override { return n_; }
    void appendRow(int32_t, std::vector<std::string>&& texts) override { take_(texts); }

private:
    int n_;
    std::function<void(std::vector<std::string>&)> take_;
};

// Sends p and feeds every payload into the sink, returning the exchange's result; the loaders here
// treat anything but 1 as failure.
int chainRows(ClientContext& ctx, net::NetPacket& p, std::string_view opName, int columns,
              const std::function<void(std::vector<std::string>&)>& take) {
    StringRows sink(columns, take);
    return net::ExchangeRequest(opName, ctx.conn, p,
                                [&](std::span<const char> payload) { net::AppendRows(payload, sink, false); });
}

// Strings of different lengths are unequal at once; otherwise characters are compared lowered, so
// the server's spelling of "JobNum" or "IDCard" may differ in case.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Strips blanks, tabs and line ends at both ends; an all-blank string finds no b and yields "".
// Example: " a b\n" gives "a b".
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Rows and columns are 1-based here, row 1 holding the headers, and both are narrowed to 16 bits
// for the workbook.
std::string cellText(Workbook& book, int r, int c) {
    std::string s;
    book.GetItemVal(uint16_t(r), uint16_t(c), s);
    return s;
}

} // namespace

// The stem is kept and the extension is always .xlsx: "C:/in/staff.xls" gives "C:/in/staff
// (导入标记).xlsx".
std::string MarkedCopyPath(const std::string& workbook) {
    const std::filesystem::path p(workbook);
    return (p.parent_path() / (p.stem().string() + " (导入标记).xlsx")).string();
}

// Each single quote is doubled and other characters pass unchanged: "O'Neil" gives "O''Neil", for
// use inside a quoted literal.
std::string QuoteSql(const std::string& text) {
    std::string out;
    for (char ch : text) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out;
}

// The reply fills a tree that is then walked depth first. trail holds the names of the current
// node's ancestors: pushed before recursing into the children, popped after. A root "A" with child
// "B" yields ("A", path "A") and then ("B", path "A/B"). The chain result is returned even when
// the walk found nothing.
int FetchImportDepartments(ClientContext& ctx, std::vector<ImportDepartment>& out) {
    out.clear();
    OrganizationTree tree;
    net::NetPacket p(0x05, 0x19);
    int rc = net::ExchangeRequest("被始化组织架构 ", ctx.conn, p,
                                  [&](std::span<const char> payload) { AppendDepartmentRows(tree, payload); });
    std::vector<std::string> trail;
    auto walk = [&](auto& self, TreeItem item) -> void {
        for (; item; item = tree.nextSibling(item)) {
            // The node reads "name(staff) head": the count changes with every hire, so the
            // workbook names the department without it.
            std::string name = SelectedDepartmentName(tree.itemText(item));
            // Strips a trailing "(digits)": "Sales(12)" becomes "Sales". The first non-digit after
            // '(' must be the final ')', so "Sales(ab)" stays as it is.
            if (auto open = name.rfind('('); open != std::string::npos && name.back() == ')' &&
                name.find_first_not_of("0123456789", open + 1) == name.size() - 1)
                name.resize(open);
            std::string path;
            for (const auto& t : trail) path += t + "/";
            out.push_back({tree.itemId(item), name, path + name});
            trail.push_back(name);
            self(self, tree.firstChild(item));
            trail.pop_back();
        }
    };
    walk(walk, tree.firstRoot());
    return rc;
}

// Each row gives a caption and an id parsed from its second column. out is cleared first, so it
// holds just this call's rows.
int FetchImportCaptions(ClientContext& ctx, uint16_t importType, std::vector<std::pair<std::string, int32_t>>& out) {
    out.clear();
    net::NetPacket p(0x05, 0x0D);
    p.status = importType;
    return chainRows(ctx, p, "获取可导入字段 ", 2, [&](std::vector<std::string>& t) {
        out.emplace_back(t[0], net::ParseRowId(t[1]));
    });
}

void SheetImporter::out(int level, const std::string& text) const { ctx_.OutputMessage(level, text); }

// Replaces all three tables and sets loaded_, so Run will not fetch definitions again; mapping_ is
// left as the last Check built it.
void SheetImporter::setDefinitions(std::vector<ImportField> f, std::vector<ImportDictEntry> d,
                                   std::vector<ImportDepartment> dep) {
    fields_ = std::move(f);
    dicts_ = std::move(d);
    departments_ = std::move(dep);
    loaded_ = true;
}

// Fields first, then dictionaries. A failure of either returns false before anything is stored, so
// loaded_ stays false after a partial load.
bool SheetImporter::LoadDefinitions(std::vector<ImportDepartment> departments) {
    std::vector<ImportField> fields;
    net::NetPacket p(0x21, 0x05);
    p.status = type_;
    if (chainRows(ctx_, p, "获取导入字段定义 ", 7, [&](std::vector<std::string>& t) {
            // Columns follow ImportField's member order: nullable, secondNumber, maximumLength,
            // dictionaryId, field, caption, dataType. A non-numeric nullable reads as 0, which
            // means required.
            fields.push_back({std::atoi(t[0].c_str()), std::atoi(t[1].c_str()), std::atoi(t[2].c_str()),
                              std::atoi(t[3].c_str()), t[4], t[5], t[6]});
        }) != 1)
        return false;
    std::vector<ImportDictEntry> dicts;
    net::NetPacket d(0x21, 0x06);
    d.status = type_;
    if (chainRows(ctx_, d, "获取导入字典 ", 3, [&](std::vector<std::string>& t) {
            dicts.push_back({std::atoi(t[0].c_str()), std::atoi(t[1].c_str()), t[2]});
        }) != 1)
        return false;
    setDefinitions(std::move(fields), std::move(dicts), std::move(departments));
    return true;
}

// Three passes: headers to fields, required fields present, then every mapped cell. mapping_ is
// rebuilt on each call.
bool SheetImporter::Check(Workbook& book) {
    mapping_.clear();
    bool failed = false;
    const int columns = book.GetColumnsCount();
    bool unmatched = false;
    for (int c = 1; c <= columns; ++c) {
        std::string head = cellText(book, 1, c);
        // A header already carrying "(No)" was marked by an earlier Check, so it is skipped rather
        // than prefixed again.
        if (head.empty() || head.find("(No)") != std::string::npos) continue;
        bool found = false;
        // The first field whose caption equals the header wins; two columns with the same header
        // both map to that field.
        for (size_t f = 0; f < fields_.size(); ++f)
            if (fields_[f].caption == head) {
                mapping_.emplace_back(int(f), c);
                found = true;
                break;
            }
        if (!found) {
            book.SetItemVal(1, uint16_t(c), "(No)" + head);
            unmatched = true;
        }
    }
    if (unmatched)
        out(net::MsgTip,
            "检测到匹配不上字段,系统自动添加标记\"(no)\",如果不修正,系统将弃导入被标记字段");
    // A required field (nullable 0) without a column fails the check, though the rows are still
    // examined for other faults.
    for (size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].nullable != 0) continue;
        bool mapped = std::any_of(mapping_.begin(), mapping_.end(), [&](auto& m) { return m.first == int(f); });
        if (!mapped) {
            out(net::MsgError, "Error: 请导入必填项 " + fields_[f].caption);
            failed = true;
        }
    }
    const int rows = book.GetRowsCount();
    // The else-if chain gives each cell at most one complaint, the first that fits. A cell already
    // holding "Error", for example a mark from an earlier pass, is reported before anything else.
    for (int r = 2; r <= rows; ++r) {
        for (auto [fi, c] : mapping_) {
            const ImportField& f = fields_[fi];
            const std::string text = cellText(book, r, c);
            auto mark = [&](const char* prefix) { book.SetItemVal(uint16_t(r), uint16_t(c), prefix + text); };
            if (text.find("Error") != std::string::npos) {
                out(net::MsgError, "Error: 未处理错误 " + text);
                failed = true;
            } else if (f.nullable == 0 && trim(text).empty()) {
                out(net::MsgError, f.caption + " 必填字段不能为空");
                book.SetItemVal(uint16_t(r), uint16_t(c), "(Error:No)");
                failed = true;
            } else if (auto why = UnsendableMessage(f.caption, text); !why.empty()) {
                out(net::MsgError, why);
                mark("(Error:No)");
                failed = true;
            } else if (iequals(f.field, "DepShortname")) {
                std::string candidates;
                int hits = 0;
                for (const ImportDepartment& d : departments_)
                    if (d.shortName == text) {
                        ++hits;
                        candidates += (candidates.empty() ? "" : ", ") + (d.path.empty() ? d.shortName : d.path);
                    }
                if (hits == 0) {
                    out(net::MsgError, "部门匹配失败" + text);
                    mark("(Error:No)");
                    failed = true;
                } else if (hits > 1) {
                    // Two departments of one name: taking the first would file people under
                    // the wrong one.
                    out(net::MsgError, "部门 " + text + " 不唯一, 可能是: " + candidates + "; 请先改名区分");
                    mark("(Error:No)");
                    failed = true;
                }
            } else if (f.dictionaryId > 0 && !text.empty() &&
                       std::none_of(dicts_.begin(), dicts_.end(), [&](const ImportDictEntry& d) {
                           return d.dictionaryId == f.dictionaryId && d.text == text;
                       })) {
                out(net::MsgError, f.caption + ": " + text + "字典匹配失败");
                mark("(Error:No)");
                failed = true;
            } else if (f.isText() && net::gbkLength(text) > size_t(std::max(f.maximumLength, 0))) {
                out(net::MsgError, "字符超长:" + text);
                mark("(Error:len)");
                failed = true;
            }
        }
    }
    return !failed;
}

namespace {

// Rows travel in batches: the duplicate checks of a batch back to back, then the inserts of the
// rows that passed, the replies read in the order the requests went.

// How two cells could name the same record on the server (job numbers are compared trimmed,
// ID cards ignore the case of their check letter): erring towards "same" only costs a batch.
std::string sameKey(const std::string& s) {
    // Example: " AB12x " gives "ab12x".
    std::string k = trim(s);
    for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return k;
}

} // namespace

// jobCol and cardCol stay 0 when unmapped; their cells then read as "", which never splits a
// batch. total leaves out the header row, and an empty sheet gives 0.
SheetImporter::Counts SheetImporter::ImportRows(Workbook& book, const ImportProgress& progress) {
    Counts n;
    int jobCol = 0, cardCol = 0;
    for (auto [fi, c] : mapping_) {
        if (iequals(fields_[fi].field, "JobNum")) jobCol = c;
        if (iequals(fields_[fi].field, "IDCard")) cardCol = c;
    }
    const int rows = book.GetRowsCount();
    n.total = std::max(rows - 1, 0);
    // r is the sheet row; free means the server found no conflict, so the row may be inserted.
    struct Row {
        int r = 0;
        std::string job, card;
        bool free = false;
        // What the row has to say, given out in row order once its batch is through, so the
        // output reads as if each row had been done on its own.
        std::vector<std::pair<int, std::string>> said;
    };
    std::string wire;
    int r = 2;
    // The progress callback is asked before a batch is built, so a cancel at that point sends
    // nothing for it.
    while (r <= rows && !n.stopped) {
        if (progress && !progress(n.done, n.total)) {
            n.cancelled = true;
            break;
        }
        std::vector<Row> batch;
        std::vector<std::string> jobs, cards;
        // A batch ends at batchRows_ or at a row whose key repeats one already in it. That row's r
        // is not advanced, so it opens the next batch. With job numbers A, B, a in rows 2 to 4,
        // the batch holds rows 2 and 3.
        for (; r <= rows && batch.size() < batchRows_; ++r) {
            Row row;
            row.r = r;
            row.job = jobCol ? cellText(book, r, jobCol) : "";
            row.card = cardCol ? cellText(book, r, cardCol) : "";
            // A number repeated within the batch is checked only after the earlier row's insert
            // has been answered, so the server reports it as existing, as it would row by row.
            const std::string jk = sameKey(row.job), ck = sameKey(row.card);
            if ((!jk.empty() && std::find(jobs.begin(), jobs.end(), jk) != jobs.end()) ||
                (!ck.empty() && std::find(cards.begin(), cards.end(), ck) != cards.end()))
                break;
            jobs.push_back(jk);
            cards.push_back(ck);
            batch.push_back(std::move(row));
        }

        // framed counts the requests put on the wire. The batch is cut to that count, so replies
        // are awaited only for rows that were sent.
        wire.clear();
        size_t framed = 0;
        for (; framed < batch.size(); ++framed) {
            const Row& row = batch[framed];
            net::NetPacket p(0x0E, 0x05);
            p.status = type_;
            std::string jobCond = "JobNum='" + QuoteSql(row.job) + "'";
            std::string text = "IdCard='" + QuoteSql(row.card) + "'";
            // text1 holds 19 bytes: a longer job-number condition follows the ID card's on a line
            // of its own, so a job number is never cut.
            if (net::gbkLength(jobCond) <= sizeof p.text1 - 1) p.setText1(jobCond);
            else text += "\n" + jobCond;
            if (!net::AppendWithText(p, ctx_.conn, text, wire)) {
                n.stopped = true;
                break;
            }
        }
        batch.resize(framed);
        // A failed send ends the run with none of this batch counted.
        if (!net::SendAll(ctx_.conn, wire.data(), static_cast<long>(wire.size()))) {
            n.stopped = true;
            break;
        }
        // The first check the server could not answer ends the run; the replies after it are
        // still read so the connection stays in step, and the rows before it are still inserted.
        size_t checked = batch.size();
        for (size_t i = 0; i < batch.size(); ++i) {
            Row& row = batch[i];
            net::NetPacket p;
            // A lost reply sets checked to 0, so no inserts follow.
            if (!net::RecvPacket(ctx_.conn, p)) {
                n.stopped = true;
                checked = 0;
                break;
            }
            if (i >= checked) continue;
            // A server error keeps the rows before this one for insertion but drops this row and
            // the ones after it.
            if (p.status == -1) {
                row.said.emplace_back(net::MsgError, p.payloadStr());
                n.stopped = true;
                checked = i;
                continue;
            }
            // A free row is counted in done only when its insert is answered.
            if (p.status == 0) {
                row.free = true;
                continue;
            }
            // A conflicting row counts as done and failed. Each set bit prefixes its column's
            // cell, so status 3 marks both the job number and the ID card.
            ++n.done;
            if (p.status & 1) {
                row.said.emplace_back(net::MsgTip, "Error: 工号(" + row.job + ")已经存在 请改正后再导入");
                book.SetItemVal(uint16_t(row.r), uint16_t(jobCol), "(Error:No)" + row.job);
            }
            if (p.status & 2) {
                row.said.emplace_back(net::MsgTip, "Error: 身份证号码(" + row.card + ")已经存在 请改正后再导入");
                book.SetItemVal(uint16_t(row.r), uint16_t(cardCol), "(Error:No)" + row.card);
            }
            if (p.status & 4) {
                row.said.emplace_back(net::MsgTip, "Error: 工号(" + row.job + ")将被复职员工占用 请改正后再导入");
                book.SetItemVal(uint16_t(row.r), uint16_t(jobCol), "(Error:No)" + row.job);
            }
            ++n.failed;
        }
        // Between the checks and the inserts: a cancel here leaves the checked rows out.
        if (checked > 0 && !n.stopped && progress && !progress(n.done, n.total)) {
            n.cancelled = true;
            checked = 0;
        }

        wire.clear();
        std::vector<Row*> inserts;
        // Builds the field list and the value list of each free row. Empty cells become null, text
        // and date values are quoted, and others go as written: Name "O'Neil" with Age empty gives
        // "Name,Age" and "'O''Neil',null".
        for (size_t i = 0; i < checked; ++i) {
            Row& row = batch[i];
            if (!row.free) continue;
            std::string names, values;
            for (auto [fi, c] : mapping_) {
                const ImportField& f = fields_[fi];
                const std::string v = cellText(book, row.r, c);
                if (!names.empty()) names += ',', values += ',';
                names += f.field;
                if (v.empty()) values += "null";
                else if (f.isText() || f.isDate()) values += "'" + QuoteSql(v) + "'";
                else values += v;
            }
            // Both lists are converted to GBK and joined by one zero byte.
            std::string bytes = net::toGbk(names);
            bytes.push_back('\0');
            bytes += net::toGbk(values);
            net::NetPacket ins(0, 0);
            ins.selector = type_;
            if (!net::AppendWithBytes(ins, ctx_.conn, bytes, wire)) {
                n.stopped = true;
                break;
            }
            inserts.push_back(&row);
        }
        // If the send fails, inserts is cleared so no reply is awaited.
        if (!inserts.empty() && !net::SendAll(ctx_.conn, wire.data(), static_cast<long>(wire.size()))) {
            n.stopped = true;
            inserts.clear();
        }
        // Every insert sent is answered and counted, even after a cancel: the server keeps what
        // it acknowledges, and the counts must say exactly that.
        for (Row* row : inserts) {
            net::NetPacket ins;
            if (!net::RecvPacket(ctx_.conn, ins)) {
                n.stopped = true;
                break;
            }
            ++n.done;
            if (ins.status == -1) {
                row->said.emplace_back(net::MsgError, "添加工号(" + row->job + ")" + ins.payloadStr());
                ++n.failed;
            } else {
                ++n.succeeded;
            }
        }
        // Messages come out batch by batch, in row order.
        for (const Row& row : batch)
            for (const auto& [level, text] : row.said) out(level, text);
        if (n.cancelled) break;
    }
    // A final report with the end counts, unless the run was cancelled.
    if (progress && !n.cancelled) progress(n.done, n.total);
    return n;
}

// A blank path, a missing file or a workbook that will not open returns with nothing set. The
// departments argument is used only when definitions are not loaded yet. A failed check saves the
// marks, tells messageBox and imports nothing; a passed one imports, then saves a copy if any
// cells were marked.
SheetImporter::RunResult SheetImporter::Run(const std::string& path, const std::vector<ImportDepartment>& departments,
                                            const std::function<void(const std::string&)>& messageBox,
                                            const ImportProgress& progress, bool showWorkbook) {
    RunResult res;
    if (trim(path).empty()) {
        out(net::MsgTip, "文件路径不可以为空");
        return res;
    }
    std::error_code ec;
    // The error_code overload makes an unreadable path report as missing instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        out(net::MsgTip, "excel文件不存在");
        return res;
    }
    Workbook book;
    book.SetFilePath(path);
    book.SetSheetName("");
    if (!book.InitExce()) {
        out(net::MsgError, "初始化 Excel对象失败..." + book.errorText());
        return res;
    }
    out(net::MsgSuccess, "加载Execl文件");
    if (!loaded_ && !LoadDefinitions(departments)) return res;
    // The user's workbook is never written: marks go into a copy beside it that keeps
    // everything else of the original.
    auto save = [&] {
        const std::string copy = MarkedCopyPath(path);
        if (!book.SaveMarkedCopy(copy)) {
            out(net::MsgError, "保存标记副本失败 " + book.errorText());
            return false;
        }
        res.savedPath = book.savedPath();
        out(net::MsgInfo, "错误项已标记在副本 " + res.savedPath + ", 原工作簿未改动");
        return true;
    };
    if (!Check(book)) {
        res.marked = save();
        if (messageBox)
            messageBox("初步检查不通过,请修改错误项,对于错误项系统均已标记..." +
                       (res.marked ? "\n标记见副本: " + std::filesystem::path(res.savedPath).filename().string() : std::string()));
        if (res.marked && showWorkbook) book.OpenSaved();
        return res;
    }
    res.checked = true;
    out(net::MsgInfo, "进入数据导入模式....");
    res.counts = ImportRows(book, progress);
    if (book.hasChanges()) res.marked = save();
    if (res.counts.cancelled)
        out(net::MsgTip, "导入已取消, 已处理 " + std::to_string(res.counts.done) + " 行, 共 " +
                             std::to_string(res.counts.total) + " 行");
    out(net::MsgPlain, "导入报告: 成功数量 " + std::to_string(res.counts.succeeded) + ", 失败数量 " +
                           std::to_string(res.counts.failed) + " ...");
    return res;
}

} // namespace core
