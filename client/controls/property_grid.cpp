/*
 * Builds a two-column tree whose top-level group rows hold property rows, with each property's
 * value column an embedded editor widget and a title-and-description panel below. Group and
 * property handles are indexes into groups_ and props_ in the order they were added, so a group
 * must exist before properties go into it, and addChoice comes after addProperty. Editors report
 * through valueChanged and buttonClicked carrying the handle. Selecting a row, or touching its
 * editor, shows that property's name and description in the panel.
 */
#include "client/controls/property_grid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QColor kBack(230, 240, 255), kGroupBack(190, 215, 240), kGroupText(100, 100, 100), kDescBack(200, 230, 255);
}

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree_->header()->resizeSection(0, 110);
    tree_->setRootIsDecorated(true);
    tree_->setIndentation(12);
    tree_->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(230,240,255); color: black; }"
                                        "QTreeWidget::item { border-bottom: 1px solid rgb(120,150,250); }"
                                        // The chosen row stays readable: dark band, white text.
                                        "QTreeWidget::item:selected { background: rgb(50,90,190); color: white; }"));
    lay->addWidget(tree_, 1);
    auto* descBox = new QWidget(this);
    descBox->setAutoFillBackground(true);
    QPalette pal = descBox->palette();
    pal.setColor(QPalette::Window, kDescBack);
    descBox->setPalette(pal);
    auto* dl = new QVBoxLayout(descBox);
    title_ = new QLabel(descBox);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    desc_ = new QLabel(descBox);
    desc_->setWordWrap(true);
    dl->addWidget(title_);
    dl->addWidget(desc_);
    descBox->setMinimumHeight(60);
    lay->addWidget(descBox);
    // Searches props_ linearly for the new current item; group rows match no property, so
    // selecting one leaves the previous description showing.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        for (int i = 0; i < propertyCount(); ++i)
            if (props_[i].item == cur) showDescription(i);
    });
}

// Handles restart at 0 after this, so any handle kept from before must not be used again.
void PropertyGrid::clear() {
    tree_->clear();
    groups_.clear();
    props_.clear();
    title_->clear();
    desc_->clear();
}

// The group's handle is its index in groups_: the first group is 0, the second 1.
int PropertyGrid::addGroup(const QString& caption) {
    auto* item = new QTreeWidgetItem(tree_, {caption});
    item->setFirstColumnSpanned(true);
    item->setBackground(0, kGroupBack);
    item->setForeground(0, kGroupText);
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    item->setExpanded(true);
    groups_.push_back(item);
    return static_cast<int>(groups_.size()) - 1;
}

namespace {
// Turns the wheel over an unfocused drop-down into scrolling of the grid under it: scrolling
// through the filter changed every value the pointer passed over.
class WheelToGrid : public QObject {
public:
    WheelToGrid(QWidget* gridViewport, QObject* parent) : QObject(parent), viewport_(gridViewport) {}

protected:
    // Only wheel events are taken. A drop-down that has focus keeps its wheel; any other gets its
    // wheel forwarded to the grid and swallowed, so its value never changes. If the viewport is
    // gone, the event is still swallowed.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Wheel) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->hasFocus()) return false;
        if (viewport_) QCoreApplication::sendEvent(viewport_, e);
        return true;
    }

private:
    QPointer<QWidget> viewport_;
};
} // namespace

// The group handle is checked by at(), which throws on an unknown one. The handle is the count
// before the push, so the third property added gets 2.
int PropertyGrid::addProperty(int group, const QString& name, Editor kind, const QString& description) {
    QTreeWidgetItem* parent = groups_.at(group);
    auto* item = new QTreeWidgetItem(parent, {name});
    int handle = propertyCount();
    Prop p;
    p.item = item;
    p.kind = kind;
    p.description = description;
    QWidget* editor = nullptr;
    if (kind == Choice) {
        auto* c = new QComboBox;
        c->setEditable(false);
        // The wheel scrolls the grid; only a drop-down the user clicked into takes it.
        c->setFocusPolicy(Qt::StrongFocus);
        c->installEventFilter(new WheelToGrid(tree_->viewport(), c));
        // The blank first entry is what an unset drop-down shows, and what setValue falls back to
        // for an unknown text.
        c->addItem(QString());
        // This fires for setValue as well as for the user, because setValue emits nothing itself
        // for drop-downs.
        connect(c, &QComboBox::currentIndexChanged, this, [this, handle] { emit valueChanged(handle); });
        editor = c;
    } else {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* e = new QLineEdit(box);
        e->setFrame(false);
        h->addWidget(e);
        // The editor has no parent yet; setItemWidget below hands it to the tree.
        connect(e, &QLineEdit::editingFinished, this, [this, handle] { emit valueChanged(handle); });
        if (kind == TextWithButton) {
            auto* b = new QToolButton(box);
            b->setText(QStringLiteral("..."));
            h->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, handle] { emit buttonClicked(handle); });
        }
        editor = box;
    }
    p.editor = editor;
    props_.push_back(std::move(p));
    tree_->setItemWidget(item, 1, editor);
    parent->setExpanded(true);
    // Focusing an editor selects its row, so the description follows the user.
    for (auto* w : editor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setProperty("dpgHandle", handle);
    editor->setProperty("dpgHandle", handle);
    // A drop-down without typing has no line edit, so only text editors get this connection.
    if (auto* e = editor->findChild<QLineEdit*>())
        connect(e, &QLineEdit::selectionChanged, this, [this, handle] { setCurrentProperty(handle); });
    if (auto* c = qobject_cast<QComboBox*>(editor))
        connect(c, &QComboBox::activated, this, [this, handle] { setCurrentProperty(handle); });
    return handle;
}

// The choice is recorded for choiceCode whatever the editor kind; only a drop-down also lists it,
// with signals blocked so adding entries reports no value change.
void PropertyGrid::addChoice(int property, const QString& text, qint32 code) {
    Prop& p = props_.at(property);
    p.choices.emplace_back(text, code);
    if (auto* c = qobject_cast<QComboBox*>(p.editor)) {
        QSignalBlocker block(c);
        c->addItem(text, code);
    }
}

QString PropertyGrid::value(int property) const {
    const Prop& p = props_.at(property);
    if (auto* c = qobject_cast<QComboBox*>(p.editor)) return c->currentText();
    if (auto* e = p.editor->findChild<QLineEdit*>()) return e->text();
    return {};
}

void PropertyGrid::setValue(int property, const QString& v) {
    Prop& p = props_.at(property);
    if (auto* c = qobject_cast<QComboBox*>(p.editor)) {
        // findText gives -1 for an unknown text, and max turns that into 0, the blank entry. For
        // example, setting "X" when there is no "X" choice selects the blank and value returns an
        // empty string.
        c->setCurrentIndex(std::max(0, c->findText(v)));
    } else if (auto* e = p.editor->findChild<QLineEdit*>()) {
        e->setText(v);
        // setText does not raise editingFinished, so the change is announced here, even when the
        // text is unchanged.
        emit valueChanged(property);
    }
}

// Linear search where the first match wins among duplicate texts; the blank entry's empty text
// also gives 0.
qint32 PropertyGrid::choiceCode(int property, const QString& text) const {
    for (const auto& [t, code] : props_.at(property).choices)
        if (t == text) return code;
    return 0;
}

QString PropertyGrid::groupCaption(int group) const { return groups_.at(group)->text(0); }
QString PropertyGrid::propertyName(int property) const { return props_.at(property).item->text(0); }
QString PropertyGrid::description() const { return desc_->text(); }
QWidget* PropertyGrid::editorOf(int property) const { return props_.at(property).editor; }

void PropertyGrid::setCurrentProperty(int property) {
    // This usually triggers the currentItemChanged handler too; the direct call below still
    // updates the panel when the row was already current and no signal fires.
    tree_->setCurrentItem(props_.at(property).item);
    showDescription(property);
}

void PropertyGrid::showDescription(int property) {
    title_->setText(propertyName(property));
    desc_->setText(props_.at(property).description);
}
