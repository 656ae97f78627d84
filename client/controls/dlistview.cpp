/*
 * Keeps the row and column of the last clicked cell of a view-kind list.
 */
#include "client/controls/dlistview.h"

DListView::DListView(QWidget* parent) : DListBase(Kind::View, parent) {}

void DListView::cellClicked(const QModelIndex& index) {
    lastRow_ = index.row();
    lastCol_ = index.column();
}
