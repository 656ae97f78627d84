/*
 * Adds per-column edit styles to the shared row list. A styled column's style is stored at its
 * index, a click opens the editor the style allows, and the delegate's commits and the check
 * toggles are re-emitted with the row's item data.
 */
#include "client/controls/editable_grid.h"

#include <QMessageBox>

#include "client/controls/list_delegate.h"

namespace {
// Developer mistakes are shown without blocking whatever runs the list.
void developerBox(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("EditableGrid"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
} // namespace

EditableGrid::EditableGrid(QWidget* parent) : RowListBase(Kind::Ctrl, parent) {
    connect(delegate_, &ListDelegate::cellCommitted, this,
            [this](int row, int col) { emit DLN_CELLCHANGED(row, col, GetItemData(row)); });
}

void EditableGrid::SetListFlags(int flags) {
    flags_ = flags;
    // Row numbers follow the DLIST_ROWNUMBER bit, so flags without it turn them off.
    SetRowNumber(flags & DLIST_ROWNUMBER);
}

int EditableGrid::InsertColumn(int col, const QString& title, int align, int width, const ColumnStyle* style) {
    if (!(flags_ & (DLIST_EDIT | DLIST_COMBOBOX))) {
        developerBox(this, QStringLiteral("列表未设置 DLIST_EDIT 或 DLIST_COMBOBOX, 不能插入带编辑样式的列"));
        return -1;
    }
    if (!style) {
        developerBox(this, QStringLiteral("pScoumn不能为空"));
        return -1;
    }
    int at = RowListBase::InsertColumn(col, title, align, width);
    if (at >= 0) {
        // styles_ is indexed by column: e.g. with one style stored and a new column at 3, two
        // read-only defaults are padded in before the new style; inserting before existing columns
        // shifts their styles right.
        if (static_cast<int>(styles_.size()) < at) styles_.resize(at);
        styles_.insert(styles_.begin() + std::min<size_t>(at, styles_.size()), *style);
    }
    return at;
}

const ColumnStyle* EditableGrid::columnStyle(int col) const {
    return col >= 0 && col < static_cast<int>(styles_.size()) ? &styles_[col] : nullptr;
}

bool EditableGrid::beginEdit(int row, int col) {
    const ColumnStyle* s = columnStyle(col);
    if (!s || row < 0 || row >= GetItemCount()) return false;
    // A cell is editable only when the list flag and the column's style bit agree; with both kinds
    // allowed the delegate opens a text box.
    bool text = (flags_ & DLIST_EDIT) && (s->wFlags & 2);
    bool combo = (flags_ & DLIST_COMBOBOX) && (s->wFlags & 1);
    if (!text && !combo) return false;
    QModelIndex idx = model_->index(row, col);
    setCurrentIndex(idx);
    edit(idx);
    return true;
}

// Every click tries to edit; on a read-only cell nothing happens.
void EditableGrid::cellClicked(const QModelIndex& index) { beginEdit(index.row(), index.column()); }

void EditableGrid::checkToggled(int row, int newState) { emit DLN_CHECKCHANGED(row, newState, GetItemData(row)); }
