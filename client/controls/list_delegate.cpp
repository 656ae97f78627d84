/*
 * Draws every cell of the row lists and creates and commits the editable grid's in-place editors.
 * paint draws the selection band, the row number and star check in column 0, the grid lines, the
 * edit markers and the text with its highlighted match. Which of these parts appear depends on
 * whether the list is the editable kind. createEditor picks a text box or drop-down from the
 * column style, and setEditorData primes it once. setModelData writes a changed value and signals
 * cellCommitted, which the grid re-emits.
 */
#include "client/controls/list_delegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "client/controls/editable_grid.h"
#include "client/controls/record_list.h"

ListDelegate::ListDelegate(RowListBase* list) : QStyledItemDelegate(list), list_(list) {}

void ListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool ctrl = list_->kind() == RowListBase::Kind::Ctrl;
    const int row = index.row(), col = index.column();
    const QRect cell = option.rect;
    p->save();
    p->setFont(list_->font());

    bool selected = list_->selectionModel() && list_->selectionModel()->isRowSelected(row, QModelIndex());
    bool focused = list_->currentIndex().row() == row;
    // The editable grid fills its band only with full-row select on and the row both selected and
    // current; other lists fill on either.
    bool band = ctrl ? (list_->fullRowSelect() && selected && focused) : (selected || focused);
    if (band) p->fillRect(cell, list_->selectionColor());

    QRect textRect = cell;
    // Column 0 also holds the row number and the check, so its text starts after them: x moves
    // right by the number width, then by 18 for the check.
    if (col == 0) {
        int x = cell.left();
        if (list_->rowNumber()) {
            int w = list_->rowNumberWidth();
            QRect num(x, cell.top(), w, cell.height());
            // The editable grid shades the number cell and rules its bottom and right; other lists
            // draw only the right edge.
            if (ctrl) {
                p->fillRect(num, QColor(195, 215, 235));
                p->setPen(list_->lineColor());
                p->drawLine(num.bottomLeft(), num.bottomRight());
                p->drawLine(num.topRight(), num.bottomRight());
            } else {
                p->setPen(list_->lineColor());
                p->drawLine(num.topRight(), num.bottomRight());
            }
            p->setPen(Qt::black);
            // Counted from 1, as people count rows and as "跳到N行" reads the number typed.
            p->drawText(num.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(row + 1));
            x += w;
        }
        if (list_->hasCheckBoxes()) {
            QRect box(x, cell.top() + 1, 18, cell.height() - 2);
            // A checked row shows a red star, an unchecked one an empty shaded box.
            if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
                p->setPen(QColor(150, 20, 20));
                p->drawText(box, Qt::AlignCenter, QStringLiteral("★"));
            } else {
                p->fillRect(box, ctrl ? QColor(225, 235, 245) : QColor(220, 230, 240));
            }
            p->setPen(list_->lineColor());
            p->drawRect(box.adjusted(0, 0, -1, -1));
            x += 18;
        }
        textRect.setLeft(x);
    }

    p->setPen(list_->lineColor());
    if (ctrl) {
        p->drawLine(cell.bottomLeft(), cell.bottomRight());
        p->drawLine(cell.topRight(), cell.bottomRight());
    } else if (list_->gridLines()) {
        p->drawRect(cell.adjusted(0, 0, -1, -1));
    }

    // Markers in a styled cell's top-right corner: a triangle for a drop-down, a small square for
    // a text box; a cell allowing both shows both.
    if (ctrl) {
        auto* grid = static_cast<EditableGrid*>(list_);
        if (const ColumnStyle* s = grid->columnStyle(col)) {
            if ((grid->listFlags() & DLIST_COMBOBOX) && (s->wFlags & 1)) {
                const QPoint tri[3] = {{cell.right() - 6, cell.top() + 1},
                                       {cell.right() - 1, cell.top() + 6},
                                       {cell.right() - 1, cell.top() + 1}};
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0, 80, 0));
                p->drawPolygon(tri, 3);
            }
            if ((grid->listFlags() & DLIST_EDIT) && (s->wFlags & 2))
                p->fillRect(QRect(QPoint(cell.right() - 5, cell.top() + 1), QPoint(cell.right() - 1, cell.top() + 5)),
                            QColor(90, 120, 90));
        }
    }

    QString text = index.data(Qt::DisplayRole).toString();
    // View lists hide a lone 0 from column 1 on unless the list shows zeros; column 0 is never
    // blanked.
    if (!ctrl && col >= 1 && text == QLatin1String("0") && !static_cast<RecordList*>(list_)->showZero()) text.clear();
    if (!text.isEmpty()) {
        QRect inset = textRect.adjusted(3, 0, -3, 0);
        const QString hl = list_->highlightText();
        // Only the first match is highlighted; its band starts after the width of the text before
        // it and ends at most at the inset's right edge, e.g. in "AB12" a search for "12" starts
        // after the advance of "AB".
        int at = hl.isEmpty() ? -1 : text.indexOf(hl);
        QFontMetrics fm(list_->font());
        if (at >= 0) {
            int left = inset.left() + fm.horizontalAdvance(text.left(at));
            int right = std::min(left + fm.horizontalAdvance(hl), inset.right());
            QRect hlRect(left, inset.top(), right - left, inset.height());
            // In a row taller than the font the band is narrowed to the font's height and centred.
            if (inset.height() > fm.height()) hlRect = QRect(left, inset.center().y() - fm.height() / 2 + 1, right - left, fm.height() - 2);
            if (right > left) p->fillRect(hlRect, list_->highlightColor());
        }
        int align = index.data(Qt::TextAlignmentRole).toInt();
        p->setPen(Qt::black);
        // The text is drawn in one line without an ellipsis, and anything wider than the inset is
        // clipped.
        p->drawText(inset, align | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideNone, inset.width()));
    }
    p->restore();
}

// No editor for view lists or unstyled columns; when a column allows both kinds, the text box
// wins.
QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (list_->kind() != RowListBase::Kind::Ctrl) return nullptr;
    auto* grid = static_cast<EditableGrid*>(list_);
    const ColumnStyle* s = grid->columnStyle(index.column());
    if (!s) return nullptr;
    if ((grid->listFlags() & DLIST_EDIT) && (s->wFlags & 2)) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("EditableGridEditor"));
        e->setFont(list_->font());
        e->setFrame(false);
        // Input type 1 admits digits only, an empty box included.
        if (s->wInputType == 1)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        // Losing the focus or Enter commits, whatever else closes the box.
        QPersistentModelIndex at(index);
        // The index is persistent, so it follows a moved row and turns invalid for a removed one,
        // in which case nothing is written.
        connect(e, &QLineEdit::editingFinished, this, [this, e, at] {
            if (at.isValid()) setModelData(e, const_cast<QAbstractItemModel*>(at.model()), at);
        });
        return e;
    }
    if ((grid->listFlags() & DLIST_COMBOBOX) && (s->wFlags & 1)) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("EditableGridChoice"));
        c->setFont(list_->font());
        // Empty items between commas are dropped.
        c->addItems(QString::fromUtf8(s->szChoices).split(',', Qt::SkipEmptyParts));
        // A choice commits at once, like the drop-down losing its focus.
        connect(c, &QComboBox::activated, this, [this, c] {
            auto* self = const_cast<ListDelegate*>(this);
            emit self->commitData(c);
            emit self->closeEditor(c);
        });
        // The list opens on the next event-loop pass, once the view has placed the box, so one
        // click shows the choices.
        QTimer::singleShot(0, c, [c] { c->showPopup(); });
        return c;
    }
    return nullptr;
}

void ListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->setText(index.data(Qt::EditRole).toString());
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // Primed only once: a later call while the box is open keeps the user's pick.
        if (c->property("loaded").toBool()) return;
        c->setProperty("loaded", true);
        c->setCurrentIndex(-1); // the cell's text is not preselected
    }
}

void ListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // Each editor commits once: editingFinished and the view's own commit can both arrive, and the
    // flag drops the second.
    if (editor->property("committed").toBool()) return;
    editor->setProperty("committed", true);
    QString old = index.data(Qt::EditRole).toString().trimmed();
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        QString now = e->text().trimmed();
        // An unchanged value, compared after trimming, writes nothing and emits nothing.
        if (now == old) return;
        model->setData(index, now, Qt::EditRole);
        emit cellCommitted(index.row(), index.column());
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // A drop-down closed without a choice writes nothing yet still emits cellCommitted; one
        // whose choice equals the cell's text emits nothing.
        if (c->currentIndex() >= 0) {
            QString now = c->currentText().trimmed();
            if (now == old) return;
            model->setData(index, now, Qt::EditRole);
        }
        emit cellCommitted(index.row(), index.column());
    }
}

void ListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    QRect r = option.rect;
    // The text box stops a pixel short on the right and bottom, leaving the cell's ruled lines
    // visible.
    if (qobject_cast<QLineEdit*>(editor)) r.adjust(0, 0, -1, -1);
    editor->setGeometry(r);
}
