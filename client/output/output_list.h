#pragma once
// The log list of the output pane: one coloured line per message, a long line wrapped over as
// many rows as it needs.
#include <QColor>
#include <QListWidget>
#include <QStyledItemDelegate>

class OutputList : public QListWidget {
    Q_OBJECT
public:
    explicit OutputList(QWidget* parent = nullptr);
    ~OutputList() override;

    // The list box of the frame's pane, or nullptr while there is none.
    static OutputList* active();
    void makeActive();

    void addLine(const QString& line, const QColor& colour);
    QColor lineColour(int row) const;
    void ClearOutput();

    // Rows of text a line needs at the current width, as the measuring rule counts them.
    int itemHeightFor(const QString& line) const;
};

class OutputItemDelegate : public QStyledItemDelegate {
public:
    explicit OutputItemDelegate(OutputList* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    OutputList* list_;
};
