/*
 * Implements the output pane's log list. Each message is one item that carries its level colour in
 * a custom data role, and a delegate sizes and paints each item, wrapping long text over as many
 * rows as the viewport width needs. Only one list is active at a time; it is reached through a
 * static QPointer, so the output routines find it and get null once it has been destroyed.
 */
#include "client/output/output_list.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "client/output/output.h"

namespace {
QPointer<OutputList>& activeList() {
    static QPointer<OutputList> p;
    return p;
}
// The item data role that holds a line's colour, one above the first user role.
constexpr int kColourRole = Qt::UserRole + 1;
} // namespace

OutputList::OutputList(QWidget* parent) : QListWidget(parent) {
    setFont(output::sharedFont());
    setItemDelegate(new OutputItemDelegate(this));
    setUniformItemSizes(false);
    // Heights depend on the width, so a resize must lay the lines out again.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
}

OutputList::~OutputList() = default;

OutputList* OutputList::active() { return activeList().data(); }
void OutputList::makeActive() { activeList() = this; }

void OutputList::addLine(const QString& line, const QColor& colour) {
    auto* item = new QListWidgetItem(line);
    item->setData(kColourRole, colour);
    addItem(item);
    setCurrentItem(item);
    scrollToItem(item);
    // The selection is cleared after scrolling, so the newest line is drawn on the base
    // background.
    clearSelection();
}

QColor OutputList::lineColour(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kColourRole).value<QColor>() : QColor();
}

void OutputList::ClearOutput() {
    if (count() == 0) return;
    clear();
}

int OutputList::itemHeightFor(const QString& line) const {
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(line);
    const int k = viewport()->width();
    const int rows = k > 0 ? w / k + 1 : 1;
    return rows * fm.height() + 2;
}

QSize OutputItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(list_->viewport()->width(), list_->itemHeightFor(index.data().toString()));
}

void OutputItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    // Rows less than 2 pixels high are not painted.
    if (r.height() < 2) return;
    p->save();
    p->setFont(list_->font());
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    // The line keeps its level colour even when selected.
    p->setPen(index.data(kColourRole).value<QColor>());
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, index.data().toString());
    p->restore();
}
