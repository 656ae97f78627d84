#pragma once
// The grid of dialogs and pages: in-place text box or drop-down per column, star checks, rows
// moved by dragging or by the row commands, filled from a RowStream.
#include <cstdint>
#include <vector>

#include "client/controls/row_list_base.h"

enum GridFlags { DLIST_EDIT = 1, DLIST_COMBOBOX = 2, DLIST_ROWNUMBER = 8 };

// Per-column editing style. wFlags: 1 drop-down, 2 text box, 0 read-only; wInputType 1: digits
// only; szChoices: the drop-down's entries joined by ",".
struct ColumnStyle {
    uint16_t wFlags = 0;
    uint16_t wInputType = 0;
    char szChoices[200] = {};
};

class EditableGrid : public RowListBase {
    Q_OBJECT
public:
    explicit EditableGrid(QWidget* parent = nullptr);

    using RowListBase::InsertColumn;
    // A styled column: refused (-1) without DLIST_EDIT or DLIST_COMBOBOX, or without a style.
    int InsertColumn(int col, const QString& title, int align, int width, const ColumnStyle* pScoumn);
    void SetListFlags(int flags);
    int listFlags() const { return flags_; }
    // The style of a column; nullptr for columns inserted without one.
    const ColumnStyle* columnStyle(int col) const;
    // Opens the editor the column's style asks for, as a click on the cell does.
    bool beginEdit(int row, int col);

signals:
    void DLN_CELLCHANGED(int row, int column, int itemData);
    void DLN_CHECKCHANGED(int row, int newState, int itemData);

protected:
    void checkToggled(int row, int newState) override;
    void cellClicked(const QModelIndex& index) override;
    core::SortFlavour sortFlavour() const override { return core::SortFlavour::TwoStates; }
    bool dragEnabledList() const override { return true; }

private:
    int flags_ = 0;
    std::vector<ColumnStyle> styles_;
};
