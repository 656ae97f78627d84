/*
 * Exposes a core::RowTable to Qt views, one model row per table row and one model column per table
 * column. Display and edit text, check state, alignment and the row's item data are read from the
 * table. Edits write straight into the table and signal only the changed cell.
 */
#include "client/controls/row_table_model.h"

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(t_.text(r, c));
    case Qt::CheckStateRole:
        // Only column 0 carries a check state, and only while the table shows check boxes;
        // elsewhere the role is empty.
        if (c == 0 && t_.hasCheckBoxes()) return t_.isChecked(r) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        int a = t_.column(c).align;
        // Any alignment code other than centre or right maps to left; the text is always
        // vertically centred.
        Qt::Alignment h = a == core::AlignCenter ? Qt::AlignHCenter : a == core::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
        return int(h | Qt::AlignVCenter);
    }
    case ItemDataRole: return t_.itemData(r);
    default: return {};
    }
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    // A check change outside column 0 is refused, and any role other than check, edit or display
    // returns false without signalling.
    if (role == Qt::CheckStateRole && index.column() == 0) {
        t_.SetCheck(index.row(), value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole || role == Qt::DisplayRole) {
        t_.SetText(index.row(), index.column(), value.toString().toStdString());
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant RowTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= t_.columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(t_.column(section).title);
    if (role == ColumnDataRole) return t_.column(section).data;
    // The column's alignment is read through the cell at row 0. With no rows that index is
    // invalid, so data returns nothing.
    if (role == Qt::TextAlignmentRole) return data(index(0, section), role);
    return {};
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell reports itself editable; whether an editor opens is left to the view's edit
    // triggers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
