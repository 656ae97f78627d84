/*
 * Records the row and column of the last completed click on a cell.
 */
#include "client/controls/record_list.h"

RecordList::RecordList(QWidget* parent) : RowListBase(Kind::View, parent) {}

void RecordList::cellClicked(const QModelIndex& index) {
    lastRow_ = index.row();
    lastCol_ = index.column();
}
