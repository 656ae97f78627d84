#pragma once
// The list of the record views: drawn like the dialog grid, without in-place editing, with
// the show-zero rule and four sort states for text columns.
#include "client/controls/row_list_base.h"

class RecordList : public RowListBase {
    Q_OBJECT
public:
    explicit RecordList(QWidget* parent = nullptr);

    void SetShowZero(bool on) { showZero_ = on; viewport()->update(); }
    bool showZero() const { return showZero_; }
    int lastClickedRow() const { return lastRow_; }
    int lastClickedColumn() const { return lastCol_; }

protected:
    void cellClicked(const QModelIndex& index) override;
    core::SortFlavour sortFlavour() const override { return core::SortFlavour::FourStates; }

private:
    bool showZero_ = true;
    int lastRow_ = -1, lastCol_ = -1;
};
