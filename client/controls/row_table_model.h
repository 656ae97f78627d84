#pragma once
// A table model over a core RowTable. Column 0 carries the check state; the view's delegate
// draws it as the star cell.
#include <QAbstractTableModel>

#include "client/core/row_table.h"

class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ItemDataRole = Qt::UserRole + 1, ColumnDataRole };
    explicit RowTableModel(core::RowTable& table, QObject* parent = nullptr) : QAbstractTableModel(parent), t_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : t_.rowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : t_.columnCount(); }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    core::RowTable& table() { return t_; }
    // Callers change the table directly and then say how much changed.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }
    void rowsChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

private:
    core::RowTable& t_;
};
