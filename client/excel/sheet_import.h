#pragma once
// Importing records from a workbook: the server's field definitions and dictionaries, the
// header mapping, the cell checks that mark faults in the workbook itself, and the row by row
// duplicate check and insert. Messages go to the context's output like every request's.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Workbook;

namespace core {

struct ClientContext;

struct ImportField {
    int nullable = 1; // 0: required
    int secondNumber = 0;
    int maximumLength = 0; // bytes of a "char" value
    int dictionaryId = 0;
    std::string field, caption, dataType;
    bool isText() const { return dataType.find("char") != std::string::npos; }
    bool isDate() const { return dataType.find("date") != std::string::npos; }
};

struct ImportDictEntry {
    int dictionaryId = 0, code = 0;
    std::string text;
};

struct ImportDepartment {
    int32_t id = 0;
    std::string shortName; // the tree text up to its first blank
    std::string path = {}; // the short names from the top down, "/" between, to tell two apart
};

// The departments of the organization tree, depth first, as the import compares them.
int FetchImportDepartments(ClientContext& ctx, std::vector<ImportDepartment>& out);

// The captions the template page offers: (caption, id). 1 ok, 0 lost, -1 server error.
int FetchImportCaptions(ClientContext& ctx, uint16_t importType, std::vector<std::pair<std::string, int32_t>>& out);

// Where the import puts the marks of a workbook: "<name> (导入标记).xlsx" beside it.
std::string MarkedCopyPath(const std::string& workbook);

// The single quotes of a value doubled, the way the server reads quoted texts.
std::string QuoteSql(const std::string& text);

// The callback hears (done, total) before each batch of rows and between its checks and its
// inserts, and returns false to cancel; rows already sent are still answered and counted.
using ImportProgress = std::function<bool(int done, int total)>;

class SheetImporter {
public:
    SheetImporter(ClientContext& ctx, uint16_t importType) : ctx_(ctx), type_(importType) {}

    // Field definitions and dictionaries from the server, and the departments of the tree.
    bool LoadDefinitions(std::vector<ImportDepartment> departments);
    bool loaded() const { return loaded_; }
    // For tests and callers that already hold them.
    void setDefinitions(std::vector<ImportField> f, std::vector<ImportDictEntry> d, std::vector<ImportDepartment> dep);
    const std::vector<ImportField>& fields() const { return fields_; }

    // Header mapping and cell checks; marks faulty cells. true when nothing blocks the import.
    bool Check(Workbook& book);
    // (field index, sheet column) of the last Check.
    const std::vector<std::pair<int, int>>& mapping() const { return mapping_; }

    struct Counts {
        int succeeded = 0, failed = 0, done = 0, total = 0;
        bool stopped = false;   // a server error or a lost connection ended the run
        bool cancelled = false; // the progress callback said stop
    };
    // The duplicate check and insert of rows 2 .. used rows, after a passed Check. Requests go
    // out a batch at a time without waiting for each reply; rows end as they would one by one.
    Counts ImportRows(Workbook& book, const ImportProgress& progress = {});
    // Rows per batch; 1 waits for every reply before the next request (to measure against).
    void setBatchRows(size_t rows) { batchRows_ = std::max<size_t>(rows, 1); }

    // The whole run of "导入" on a file: open, load once, check, mark or import, save.
    // showMarks is told when a failed check has saved the marked workbook (its path).
    struct RunResult {
        bool checked = false;  // the check passed
        bool marked = false;   // faults were marked in the copy beside the workbook (savedPath)
        Counts counts;
        std::string savedPath;
    };
    RunResult Run(const std::string& path, const std::vector<ImportDepartment>& departments,
                  const std::function<void(const std::string& message)>& messageBox = {},
                  const ImportProgress& progress = {}, bool showWorkbook = true);

private:
    void out(int level, const std::string& text) const;
    ClientContext& ctx_;
    uint16_t type_;
    bool loaded_ = false;
    std::vector<ImportField> fields_;
    std::vector<ImportDictEntry> dicts_;
    std::vector<ImportDepartment> departments_;
    std::vector<std::pair<int, int>> mapping_;
    // Small enough that a batch's replies fit the socket buffers while its requests are still
    // being written, and that a cancel is seen within milliseconds; large enough that the round
    // trips no longer count.
    size_t batchRows_ = 128;
};

} // namespace core
