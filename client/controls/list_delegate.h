#pragma once
// Paints the cells of both list kinds and creates the in-place text box and drop-down of the
// dialog grid.
#include <QStyledItemDelegate>

class RowListBase;

class ListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListDelegate(RowListBase* list);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    // A cell's text was committed through an editor (see EditableGrid).
    void cellCommitted(int row, int column) const;

private:
    RowListBase* list_;
};
