/*
 * Keeps the rows, columns, check marks and selection mark behind a list, and carries out the
 * list's row operations. Every reordering (moving a row, moving checked rows, sorting) is built as
 * a permutation of the current row indices and handed to applyOrder. applyOrder rebuilds the rows,
 * keeps the selection mark on its row and clears the sorted marker. Inserts and deletes shift the
 * mark themselves. A header click is split into TakeSortState, which reads and advances the state
 * stored in the column's data, and SortRows, which orders the rows by that state.
 */
#include "client/core/row_table.h"

#include <algorithm>
#include <numeric>

#include "net/gbk.h"

namespace core {

void RowTable::appendRow(int32_t id, std::vector<std::string>&& texts) {
    // Texts are cut or padded to the column count, with at least one kept even with no columns: 5
    // texts into 3 columns keep 3.
    texts.resize(std::max<size_t>(columns_.size(), 1));
    rows_.push_back(ListRow{id, std::move(texts), false});
    sortedColumn_ = -1;
}

int RowTable::InsertColumn(int index, const std::string& title, int align, int width) {
    if (index < 0) return -1;
    // An index past the end appends the column.
    index = std::min(index, columnCount());
    columns_.insert(columns_.begin() + index, ListColumn{title, align, width, 0});
    for (auto& r : rows_)
        if (static_cast<int>(r.texts.size()) >= index) r.texts.insert(r.texts.begin() + index, std::string());
    return index;
}

void RowTable::DeleteAllColumns() {
    columns_.clear();
    rows_.clear();
    mark_ = -1;
    sortedColumn_ = -1;
}

std::string RowTable::GetTitles(int* count) const {
    std::string out;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (i) out += ',';
        out += columns_[i].title;
    }
    if (count) *count = columnCount();
    return out;
}

int RowTable::InsertRow(int at, int32_t id, std::vector<std::string> texts) {
    at = std::clamp(at, 0, rowCount());
    // Unlike appendRow, this only pads and never cuts extra texts.
    texts.resize(std::max<size_t>(columns_.size(), texts.size()));
    rows_.insert(rows_.begin() + at, ListRow{id, std::move(texts), false});
    sortedColumn_ = -1;
    // A mark at or after the insertion point moves down with its row.
    if (mark_ >= at) ++mark_;
    return at;
}

bool RowTable::DeleteRow(int r) {
    if (r < 0 || r >= rowCount()) return false;
    rows_.erase(rows_.begin() + r);
    if (mark_ == r)
        mark_ = -1;
    else if (mark_ > r)
        --mark_;
    return true;
}

void RowTable::DeleteAllRows() {
    rows_.clear();
    mark_ = -1;
    sortedColumn_ = -1;
}

std::string RowTable::text(int r, int c) const {
    // Out-of-range cells read as empty.
    if (r < 0 || r >= rowCount() || c < 0) return {};
    const auto& t = rows_[r].texts;
    return c < static_cast<int>(t.size()) ? t[c] : std::string();
}

bool RowTable::SetText(int r, int c, const std::string& t) {
    if (r < 0 || r >= rowCount() || c < 0) return false;
    auto& texts = rows_[r].texts;
    // The row grows to reach the cell, even beyond the column count.
    if (c >= static_cast<int>(texts.size())) texts.resize(c + 1);
    texts[c] = t;
    return true;
}

namespace {
// Moves one element the way the list does: out of its place, into the target (clamped).
int moveIn(std::vector<int>& order, int from, int to) {
    // The target is clamped to the last index. With 5 elements, from 1 to 9 places the element at
    // index 4.
    int n = static_cast<int>(order.size());
    if (from < 0 || from >= n) return -1;
    if (to < 0) to = 0;
    if (to > n - 1) to = n - 1;
    if (from == to) return from;
    int v = order[from];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, v);
    return to;
}
} // namespace

// order must hold each current index once; the rows are moved out of rows_ in that order. The mark
// follows the original index it was on, or becomes -1 if that index is absent.
void RowTable::applyOrder(const std::vector<int>& order) {
    sortedColumn_ = -1;
    std::vector<ListRow> moved;
    moved.reserve(order.size());
    int mark = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        moved.push_back(std::move(rows_[order[i]]));
        if (order[i] == mark_) mark = static_cast<int>(i);
    }
    rows_ = std::move(moved);
    mark_ = mark;
}

int RowTable::MoveRow(int from, int to) {
    if (from < 0 || from >= rowCount()) return -1;
    if (to < 0) to = 0;
    // A target past the end is clamped by moveIn.
    if (from == to) return from;
    std::vector<int> order(rowCount());
    std::iota(order.begin(), order.end(), 0);
    int at = moveIn(order, from, to);
    applyOrder(order);
    return at;
}

// Every row whose id matches a checked row's id moves, checked or not. The first group lands at
// the target, and later groups go right after it. For rows A B C D E with B and D checked and
// target 0: B goes to 0 (B A C D E), then D at 3 > 0 moves to 1, giving B D A C E.
void RowTable::MoveCheckedRows(int to) {
    if (!checkBoxes_ || rowCount() < 2) return;
    std::vector<int32_t> ids;
    for (const auto& r : rows_)
        if (r.checked) ids.push_back(r.id);
    if (ids.empty()) return;
    // Work on a permutation of the original rows so rows that share an id are told apart.
    std::vector<int> order(rowCount());
    std::iota(order.begin(), order.end(), 0);
    int target = std::max(to, 0);
    for (size_t k = 0; k < ids.size(); ++k) {
        std::vector<int> carriers;
        for (int orig : order)
            if (rows_[orig].id == ids[k]) carriers.push_back(orig);
        for (int orig : carriers) {
            int pos = static_cast<int>(std::find(order.begin(), order.end(), orig) - order.begin());
            // A row already before the target lands at the target after removal, since the removal
            // shifts the target down by one.
            if (k > 0 && pos > target) ++target;
            moveIn(order, pos, target);
        }
    }
    applyOrder(order);
}

void RowTable::MoveCheckedUp() {
    // Gathers the checked rows just above the first checked row that is not already at the top. If
    // only row 0 is checked, nothing moves.
    if (!checkBoxes_) return;
    for (int i = 1; i < rowCount(); ++i)
        if (rows_[i].checked) {
            MoveCheckedRows(i - 1);
            return;
        }
}

void RowTable::MoveCheckedDown() {
    // Gathers the checked rows one place below the last checked one. With B checked in A B C D E,
    // the result is A C B D E.
    if (!checkBoxes_) return;
    for (int i = rowCount() - 1; i >= 0; --i)
        if (rows_[i].checked) {
            MoveCheckedRows(i + 1);
            return;
        }
}

int RowTable::GetCheckedIds(std::string& out) const {
    out.clear();
    if (!checkBoxes_) return 0;
    constexpr size_t kBuffer = 102400;
    for (const auto& r : rows_) {
        if (!r.checked) continue;
        // Before each id, stops once 5 more bytes would pass the 102400-byte limit.
        if (out.size() + 5 > kBuffer) break;
        out += std::to_string(r.id);
        out += ',';
    }
    if (out.empty()) return 1;
    out.pop_back();
    // For ids 12 and 7 the text is "12,7", and 6 is returned.
    return static_cast<int>(out.size()) + 2;
}

// Appends without clearing out. Ids go through uint32_t, so -1 becomes 4294967295.
void RowTable::GetCheckedIds(std::vector<unsigned long>& out) const {
    for (const auto& r : rows_)
        if (r.checked) out.push_back(static_cast<unsigned long>(static_cast<uint32_t>(r.id)));
}

void RowTable::CheckIds(std::string_view list) {
    // All marks are cleared first, so ids absent from the list end unchecked. Each listed id
    // checks only the first row carrying it.
    for (auto& r : rows_) r.checked = false;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        int32_t id = net::ParseRowId(item);
        int r = FindRowById(id);
        if (r >= 0) rows_[r].checked = true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

void RowTable::CheckAll(bool on) {
    if (!checkBoxes_) return;
    for (auto& r : rows_) r.checked = on;
}

bool RowTable::UpdateRowFromStream(std::span<const char> streamRow, int r) {
    if (!streamRow.data() || r < 0 || r >= rowCount()) return false;
    auto strings = net::SplitStrings(streamRow); // stops at the first empty text
    // Text 0 is the id and is skipped, so text i fills column i-1, up to the column count.
    for (size_t i = 1; i < strings.size() && static_cast<int>(i - 1) < columnCount(); ++i)
        SetText(r, static_cast<int>(i - 1), strings[i]);
    return true;
}

int RowTable::FindRowById(int32_t id) const {
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[i].id == id) return i;
    return -1;
}

namespace {
// Only ASCII A to Z are lowered. Bytes of double-byte characters fall outside that range and are
// left untouched.
std::string lowerGbk(const std::string& utf8) {
    // Comparing the wire bytes puts Chinese texts in their usual (pinyin) order.
    std::string g = net::toGbk(utf8);
    for (auto& ch : g)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return g;
}
} // namespace

// Returns the state this click sorts with and stores the next one. For a four-state text column
// with low state 2, the result is 2 and 3 is stored. For a two-state number column with data
// 0x00010001, the result is 1 and 0x00010000 is stored. In four-state mode, other types keep their
// state.
int RowTable::TakeSortState(int c, SortFlavour flavour) {
    if (c < 0 || c >= columnCount()) return -1;
    uint32_t& data = columns_[c].data;
    uint32_t type = data >> 16;
    uint32_t state = flavour == SortFlavour::TwoStates ? (data & 1u) : (data & 0xFFFFu);
    if (type == 1 && state > 1) state &= 1u;
    uint32_t next = state;
    if (flavour == SortFlavour::TwoStates)
        next = state ^ 1u;
    else if (type == 0)
        next = (state + 1) % 4;
    else if (type == 1)
        next = state ^ 1u;
    // In two-state mode only bit 0 changes, and bits 1 to 15 keep their value.
    data = (data & 0xFFFF0000u) | (flavour == SortFlavour::TwoStates ? (data & 0xFFFEu) | next : next);
    return static_cast<int>(state);
}

void RowTable::SortRows(int c, int state) {
    if (c < 0 || c >= columnCount()) return;
    const uint32_t type = columns_[c].data >> 16;
    std::vector<int> order(rowCount());
    std::iota(order.begin(), order.end(), 0);
    // Number columns: state 0 ascends, and any other state descends.
    if (type == 1) {
        std::vector<int> key(rowCount());
        for (int i = 0; i < rowCount(); ++i) key[i] = net::ParseRowId(text(i, c));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return state == 0 ? key[a] < key[b] : key[a] > key[b];
        });
    } else {
        std::vector<std::string> key(rowCount());
        for (int i = 0; i < rowCount(); ++i) key[i] = lowerGbk(text(i, c));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            switch (state) {
            case 1: return key[a] > key[b];
            // Lengths are GBK byte counts, so a Chinese character counts as two. stable_sort keeps
            // equal-length rows in their prior order.
            case 2: return key[a].size() < key[b].size();
            case 3: return key[a].size() > key[b].size();
            default: return key[a] < key[b];
            }
        });
    }
    applyOrder(order);
    // This must come after applyOrder, which clears the sorted marker.
    MarkSorted(c, state);
}

bool RowTable::SortByColumn(int c, SortFlavour flavour) {
    // With fewer than 2 rows, the column's state is not advanced either.
    if (rowCount() < 2 || c < 0 || c >= columnCount()) return false;
    SortRows(c, TakeSortState(c, flavour));
    return true;
}

std::string DescribeRow(const RowTable& t, int r) {
    if (r < 0 || r >= t.rowCount()) return {};
    int nameColumn = -1;
    // The first word is searched in every column before the second; a matching column counts only
    // if this row's cell there is not empty.
    for (const char* word : {"姓名", "名称"}) {
        for (int c = 0; c < t.columnCount() && nameColumn < 0; ++c)
            if (t.column(c).title.find(word) != std::string::npos && !t.text(r, c).empty()) nameColumn = c;
        if (nameColumn >= 0) break;
    }
    std::vector<std::string> parts;
    if (nameColumn >= 0) parts.push_back(t.text(r, nameColumn));
    for (int c = 0; c < t.columnCount() && parts.size() < 3; ++c) {
        if (c == nameColumn) continue;
        std::string s = t.text(r, c);
        if (!s.empty()) parts.push_back(std::move(s));
    }
    // A row with no texts at all is named by its id.
    if (parts.empty()) return "编号 " + std::to_string(t.itemData(r));
    std::string out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out += " " + parts[i];
    return out;
}

std::string DeleteQuestion(const RowTable& t, const std::vector<int32_t>& ids) {
    std::string q = "确定删除所选项吗?\n共 " + std::to_string(ids.size()) + " 条记录";
    // With more than three ids, only the count is given.
    if (ids.size() > 3) return q;
    q += ":";
    for (int32_t id : ids) {
        const int r = t.FindRowById(id);
        // An id no longer in the list is named by its number.
        q += "\n" + (r >= 0 ? DescribeRow(t, r) : "编号 " + std::to_string(id));
    }
    return q;
}

} // namespace core
