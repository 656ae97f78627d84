#pragma once
// One workbook with one sheet, held in memory: created empty or read from an .xlsx (our own
// reader) or an .xls (values only), changed cell by cell, and written as .xlsx.
// Rows and columns count from 1. Texts are UTF-8. Calls that can fail return non-zero on
// success and leave the reason in errorText().
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

class Workbook {
public:
    // name: the workbook's name, used as its file name when it is saved without a path.
    // The int is kept for callers that pass it and has no effect.
    explicit Workbook(const std::string& name = "", int = 0);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    Workbook(Workbook&&) = default;
    Workbook& operator=(Workbook&&) = default;

    // "" for a new workbook; otherwise the file InitExce reads.
    void SetFilePath(const std::string& path);
    // The sheet to create, or to read ("" = the first sheet).
    void SetSheetName(const std::string& name);
    int InitExce();

    // "@" makes every written cell and the columns' format text, so digits stay as typed.
    void SetNumberFormatLocal(const std::string& format);
    void SetFont(const std::string& face, int, int size);
    void SetRowHigth(double points);
    // Width in characters of the default font.
    void SetColumnsWidth(int, uint16_t column, double width);

    // Header from the view's titles and widths (pixels), each joined by sep. A title
    // "sub|group" puts group in a band above its column, merged over neighbours of the same
    // group, and the other titles span both rows; colour paints the bands.
    int Exporthead(const std::string& titles, const std::string& widths, char sep, bool colour);
    // A one-row header; a "sub|group" title reads "groupsub".
    int Exporthead(const std::string& titles, const std::string& widths, bool, char sep);

    // One row of consecutive NUL-terminated texts ending with an empty text, written below
    // the used rows.
    int InsertRowData(std::span<const char> cells);
    int UpdateRowData(std::span<const char> cells) { return InsertRowData(cells); }
    int SetItemVal(uint16_t row, uint16_t column, const std::string& text);
    // A cell holding a number a reader can compute with ("1234.5"), or a calendar date
    // ("2026-10-07") a reader sees as a date. false (the cell unchanged) when the text is not one.
    int SetItemNumber(uint16_t row, uint16_t column, const std::string& number);
    int SetItemDate(uint16_t row, uint16_t column, const std::string& ymd);
    int Mergeput(uint16_t row1, uint16_t col1, uint16_t row2, uint16_t col2, const std::string& text);

    int GetRowsCount() const;
    int GetColumnsCount() const;
    // The cell as a person reads it: numbers without a needless ".0", dates as %Y-%m-%d.
    int GetItemVal(uint16_t row, uint16_t column, std::string& out) const;

    // Writes the workbook. An empty path saves over the file it came from; a workbook read
    // from an .xls is written as an .xlsx beside it, since .xls is read only. A path without
    // a folder goes to documentDir(), and ".xlsx" is added when no extension is given.
    int SaveAs(const std::string& path = "");
    // A copy of the workbook the cells were read from, with only the cells set since reading
    // changed: every other sheet, formula, style and width stays as the original has it. The
    // original is never written. Saves like SaveAs for a workbook not read from an .xlsx.
    int SaveMarkedCopy(const std::string& target);
    // Cells set since the workbook was read.
    bool hasChanges() const { return !changed_.empty(); }
    // Saves (asking for a path when it has none) and opens the file with the desktop's
    // spreadsheet program.
    int Show(int visible = 1);
    // Opens a file already written (a marked copy) with the desktop's program, writing nothing.
    int OpenSaved();
    void ReleaseDispatch() {}
    void Quit() {}

    const std::string& errorText() const { return error_; }
    // Where the last SaveAs wrote.
    const std::string& savedPath() const { return saved_; }
    // A file as a message names it: its name, never the folders above it.
    static std::string shownName(const std::string& path);
    const std::string& sheetName() const { return sheet_; }

    // What a reader of the written file would see, for checks.
    double columnWidth(uint16_t column) const;
    struct Range {
        uint16_t row1, col1, row2, col2;
    };
    const std::vector<Range>& merges() const { return merges_; }

    // The desktop hooks. Without an opener Show only saves; without an asker a workbook with
    // no path is saved under its name in documentDir().
    static void setOpener(std::function<bool(const std::string& path)> open);
    static void setPathAsker(std::function<std::string(const std::string& suggested)> ask);
    static void setDocumentDir(const std::string& dir);
    // Where to save a new workbook named `name`: the asker's answer (its dialog asks before
    // replacing a file; "" when the user cancels), or without one a name in documentDir() that
    // no file has yet, so nothing is replaced unasked.
    static std::string ChooseSavePath(const std::string& name);
    static std::string documentDir();

private:
    struct Cell {
        std::string text;
        bool number = false; // text holds the stored value of a number
        bool date = false;
        uint8_t style = 0;   // 0 body, 1 header, 2 coloured band
    };
    static uint32_t key(uint16_t r, uint16_t c) { return (uint32_t(r) << 16) | c; }
    bool readXlsx(const std::string& path);
    bool readXls(const std::string& path);
    bool write(const std::string& path);
    void fail(std::string text) { error_ = std::move(text); }
    int headerWidths(const std::string& widths, char sep);

    std::string name_, path_, sheet_, saved_, error_;
    std::string sheetPart_;          // the sheet's part in the package it was read from
    std::set<uint32_t> changed_;     // cells set since reading
    bool fromXls_ = false;
    bool textFormat_ = false;
    std::string font_ = "宋体";
    int fontSize_ = 10;
    double rowHeight_ = 0;
    std::map<uint32_t, Cell> cells_;
    std::map<uint16_t, double> widths_;
    std::map<uint16_t, double> heights_;
    std::vector<Range> merges_;
    bool ready_ = false;
};
