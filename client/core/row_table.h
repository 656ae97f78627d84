#pragma once
// The data behind every list on screen: rows of texts with an item data value (the record id)
// and a check mark, the column titles with their header data, and the row rules the lists share
// (moves, checked ids, sorting). The Qt list controls only show and forward to it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/rowstream.h"

namespace core {

enum ColumnAlign { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

struct ListColumn {
    std::string title;
    int align = AlignLeft;
    int width = 80;
    // Header item data: the sort type in the high 16 bits (0 text, 1 number), the sort state low.
    uint32_t data = 0;
};

struct ListRow {
    int32_t id = 0;
    std::vector<std::string> texts;
    bool checked = false;
};

// The two list flavours sort differently: dialog grids toggle two states, record views cycle
// four for text columns.
enum class SortFlavour { TwoStates, FourStates };

class RowTable : public net::RowSink {
public:
    // RowSink: rows appended by AppendRows.
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    void appendRow(int32_t id, std::vector<std::string>&& texts) override;

    // Columns
    int InsertColumn(int index, const std::string& title, int align = AlignLeft, int width = 80);
    void DeleteAllColumns();
    const ListColumn& column(int c) const { return columns_.at(c); }
    ListColumn& column(int c) { return columns_.at(c); }
    // Titles joined by ","; count receives the number of columns.
    std::string GetTitles(int* count = nullptr) const;

    // Rows
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const ListRow& row(int r) const { return rows_.at(r); }
    int InsertRow(int at, int32_t id, std::vector<std::string> texts = {});
    bool DeleteRow(int r);
    void DeleteAllRows();
    std::string text(int r, int c) const;
    bool SetText(int r, int c, const std::string& t);
    void SetItemInt(int r, int c, int v) { SetText(r, c, std::to_string(v)); }
    int32_t itemData(int r) const { return rows_.at(r).id; }
    void SetItemData(int r, int32_t id) { rows_.at(r).id = id; }
    bool isChecked(int r) const { return rows_.at(r).checked; }
    void SetCheck(int r, bool on) { rows_.at(r).checked = on; }

    // The row the selection mark is on, kept through moves and deletes; -1 when none.
    int selectionMark() const { return mark_; }
    void SetSelectionMark(int r) { mark_ = (r >= 0 && r < rowCount()) ? r : -1; }

    // Lists without check boxes have no checked ids.
    bool hasCheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool on) { checkBoxes_ = on; }

    int MoveRow(int from, int to);
    void MoveCheckedRows(int to);
    void MoveCheckedUp();
    void MoveCheckedDown();

    // Text form: ids joined by ","; returns the text length + 2, 1 when none is checked, 0 when
    // the list has no check boxes.
    int GetCheckedIds(std::string& out) const;
    void GetCheckedIds(std::vector<unsigned long>& out) const;
    void CheckIds(std::string_view idList);
    void CheckAll(bool on);

    // Writes one RowStream row (id first, skipped) into an existing row; copying stops at the
    // first empty text so later cells keep theirs.
    bool UpdateRowFromStream(std::span<const char> streamRow, int r);
    int FindRowById(int32_t id) const;

    // Sorts by a column's texts with the column's current state, then advances the state.
    // Returns false when nothing happened (fewer than 2 rows).
    bool SortByColumn(int c, SortFlavour flavour);
    // The column the rows are sorted by and how (the state the sort used: 0 ascending,
    // 1 descending, 2 shorter first, 3 longer first), for the header's mark; -1 once rows were
    // added, moved or reloaded since.
    int sortedColumn() const { return sortedColumn_; }
    int sortedState() const { return sortedState_; }
    // The two halves of a header click, for lists whose rows are ordered elsewhere (a view of
    // several pages asks the server): the state this click sorts with, the column's next state
    // stored; then the rows sorted by it here, or only marked as sorted when they came so.
    int TakeSortState(int c, SortFlavour flavour);
    void SortRows(int c, int state);
    void MarkSorted(int c, int state) {
        sortedColumn_ = c;
        sortedState_ = state;
    }

private:
    // Rebuilds the rows in the given order of their current indices; the mark follows its row.
    void applyOrder(const std::vector<int>& order);
    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int mark_ = -1;
    bool checkBoxes_ = true;
    int sortedColumn_ = -1, sortedState_ = 0;
};

// How a confirmation names a row to a user: its name (a column titled 姓名 or 名称) first, then
// the first other texts, up to three in all, so two records of one person still differ.
std::string DescribeRow(const RowTable& t, int r);

// The question asked before records are deleted: how many go and, for three or fewer, which.
// ids are the record ids about to be sent, as in the list.
std::string DeleteQuestion(const RowTable& t, const std::vector<int32_t>& ids);

} // namespace core
