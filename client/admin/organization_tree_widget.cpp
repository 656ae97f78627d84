/*
 * A QTreeWidget that keeps each department's id and check state in item data roles and draws its
 * rows through a private delegate. The delegate gives every row one fixed height, can draw check
 * boxes marked with a star, and fills a highlight around the selected text. The core::TreeItem
 * accessors map the tree onto the opaque handle used by core code, with a null handle standing for
 * the invisible root. A press on a shown check box either toggles it and emits checkToggled or,
 * while checks are inactive, emits checkRefused.
 */
#include "client/admin/organization_tree_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Ids and checks live in custom roles of column 0, so they travel with their items and never show
// as text.
constexpr int kIdRole = Qt::UserRole;
constexpr int kCheckRole = Qt::UserRole + 1;
// Side of the check box in pixels; sizeHint and paint both add a 4 px gap after it.
constexpr int kBox = 12;

class TreeDelegate : public QStyledItemDelegate {
public:
    explicit TreeDelegate(OrganizationTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(opt, index);
        // Every row takes the widget's itemHeight, which is why setItemHeight has to lay the items
        // out again.
        s.setHeight(m_tree->itemHeight());
        if (m_tree->showChecks()) s.setWidth(s.width() + kBox + 4);
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        p->save();
        QRect r = opt.rect;
        if (m_tree->showChecks()) {
            QRect box = m_tree->checkBoxRect(r);
            // Boxes turn grey exactly when mousePressEvent would not toggle them: checks inactive
            // or the tree disabled.
            const bool live = m_tree->checksActive() && m_tree->isEnabled();
            p->setPen(live ? QColor(50, 70, 90) : QColor(80, 80, 80));
            p->setBrush(live ? QColor(200, 205, 215) : QColor(150, 150, 150));
            p->drawRect(box.adjusted(0, 0, -1, -1));
            if (index.data(kCheckRole).toBool()) {
                p->setPen(QColor(50, 70, 90));
                p->drawText(box, Qt::AlignCenter, QStringLiteral("★"));
            }
            // With a row starting at x=0, the box spans pixels 1 to 12 and the text begins at 16.
            r.setLeft(box.right() + 4);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        // The highlight hugs the text width plus 2 px each side, but spans the row height less 1
        // px at top and bottom.
        QRect textRect = opt.fontMetrics.boundingRect(r, Qt::AlignVCenter | Qt::AlignLeft, text).adjusted(-2, 0, 2, 0);
        textRect.setTop(r.top() + 1);
        textRect.setBottom(r.bottom() - 1);
        if (opt.state & QStyle::State_Selected) {
            p->setBrush(QColor(255, 200, 10));
            p->setPen(QPen(QColor(150, 165, 200), 2));
            p->drawRect(textRect);
        }
        p->setPen(m_tree->isEnabled() ? opt.palette.color(QPalette::Text) : QColor(120, 120, 120));
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        p->restore();
    }

private:
    OrganizationTreeWidget* m_tree;
};

} // namespace

OrganizationTreeWidget::OrganizationTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setItemDelegate(new TreeDelegate(this));
    // Uniform heights hold because the delegate gives every row the same height.
    setUniformRowHeights(true);
}

void OrganizationTreeWidget::setShowChecks(bool on) {
    m_showChecks = on;
    viewport()->update();
}

void OrganizationTreeWidget::setChecksActive(bool on) {
    m_checksActive = on;
    viewport()->update();
}

void OrganizationTreeWidget::setItemHeight(int px) {
    m_itemHeight = px;
    // doItemsLayout makes the view ask sizeHint again, so the new height shows at once.
    doItemsLayout();
}

QRect OrganizationTreeWidget::checkBoxRect(const QRect& itemRect) const {
    // An empty rect contains no point, so presses never hit a box while checks are hidden.
    if (!m_showChecks) return {};
    // Centred vertically: in a 16 px row the box starts 2 px below the row's top.
    return QRect(itemRect.left() + 1, itemRect.top() + (itemRect.height() - kBox) / 2, kBox, kBox);
}

core::TreeItem OrganizationTreeWidget::selectedNode() const {
    auto sel = selectedItems();
    // Only the first selected item counts.
    return sel.isEmpty() ? nullptr : sel.first();
}

void OrganizationTreeWidget::selectNode(core::TreeItem i) {
    clearSelection();
    if (i) {
        itemOf(i)->setSelected(true);
        // Making the item current as well fires currentItemChanged, which the organization page
        // turns into departmentClicked.
        setCurrentItem(itemOf(i));
    }
}

core::TreeItem OrganizationTreeWidget::firstRoot() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

core::TreeItem OrganizationTreeWidget::firstChild(core::TreeItem item) const {
    // A null item stands for the invisible root, so firstChild(nullptr) gives the first top-level
    // item.
    if (!item) return firstRoot();
    auto* it = itemOf(item);
    return it->childCount() ? it->child(0) : nullptr;
}

core::TreeItem OrganizationTreeWidget::nextSibling(core::TreeItem item) const {
    auto* it = itemOf(item);
    if (auto* p = it->parent()) {
        int i = p->indexOfChild(it) + 1;
        return i < p->childCount() ? p->child(i) : nullptr;
    }
    // Top-level items have no parent, so their siblings come from the widget's top-level list.
    int i = indexOfTopLevelItem(it) + 1;
    return i < topLevelItemCount() ? topLevelItem(i) : nullptr;
}

core::TreeItem OrganizationTreeWidget::parentOf(core::TreeItem item) const { return itemOf(item)->parent(); }
int32_t OrganizationTreeWidget::itemId(core::TreeItem item) const { return itemOf(item)->data(0, kIdRole).toInt(); }
std::string OrganizationTreeWidget::itemText(core::TreeItem item) const { return itemOf(item)->text(0).toStdString(); }

void OrganizationTreeWidget::setItemText(core::TreeItem item, const std::string& text) {
    itemOf(item)->setText(0, QString::fromStdString(text));
}

core::TreeItem OrganizationTreeWidget::appendItem(core::TreeItem parent, const std::string& text, int32_t id) {
    // A null parent appends at the top level; the new item is owned by its parent item or by the
    // tree.
    auto* it = parent ? new QTreeWidgetItem(itemOf(parent)) : new QTreeWidgetItem(this);
    it->setText(0, QString::fromStdString(text));
    it->setData(0, kIdRole, id);
    return it;
}

void OrganizationTreeWidget::removeItem(core::TreeItem item) { delete itemOf(item); }
bool OrganizationTreeWidget::isChecked(core::TreeItem item) const { return itemOf(item)->data(0, kCheckRole).toBool(); }
void OrganizationTreeWidget::setChecked(core::TreeItem item, bool on) { itemOf(item)->setData(0, kCheckRole, on); }

void OrganizationTreeWidget::mousePressEvent(QMouseEvent* e) {
    if (m_showChecks && m_checksActive && isEnabled()) {
        if (auto* it = itemAt(e->position().toPoint())) {
            if (checkBoxRect(visualItemRect(it)).contains(e->position().toPoint())) {
                bool on = !isChecked(it);
                setChecked(it, on);
                emit checkToggled(it, on);
                // Returning here keeps a click on the box from also selecting the row.
                return;
            }
        }
    }
    // A click on a box while checks are inactive reports the refusal and then still goes on to
    // select the row.
    if (m_showChecks && !m_checksActive && isEnabled()) {
        if (auto* it = itemAt(e->position().toPoint()))
            if (checkBoxRect(visualItemRect(it)).contains(e->position().toPoint())) emit checkRefused(it);
    }
    QTreeWidget::mousePressEvent(e);
}
