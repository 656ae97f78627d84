/*
 * For one view type, lets the user attach fields of a source to the view and detach them again.
 * The source combo drives loadFields, which fills the list of fields that can be extended.
 * AddField sends the chosen source and field to core::AddExtendedField. It appends a grid row only
 * when the result reports an add. DeleteField removes a row only after core::RemoveExtendedField
 * succeeds. Each grid row keeps the source id as its item data and the field id as its column-0
 * text; DeleteField reads this pair back.
 */
#include "client/views/field_extension_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/settings_dialogs.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"
#include "net/message.h"

namespace {
// Shorthand for the shared client context that every fetch and message in this file goes through.
core::ClientContext& ctx() { return core::clientContext(); }
} // namespace

FieldExtensionDialog::FieldExtensionDialog(uint16_t viewType, QWidget* parent) : QDialog(parent), type_(viewType) {
    setWindowTitle(QStringLiteral("字段扩展"));
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("扩展源"), this), 0, 0);
    sources_ = new QComboBox(this);
    lay->addWidget(sources_, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("可扩展字段"), this), 1, 0);
    search_ = new QLineEdit(this);
    auto* find = new QPushButton(QStringLiteral("查找字体"), this);
    lay->addWidget(search_, 1, 1);
    lay->addWidget(find, 1, 2);
    fields_ = new QListWidget(this);
    lay->addWidget(fields_, 2, 0, 1, 3);
    auto* add = new QPushButton(QStringLiteral("→"), this);
    auto* del = new QPushButton(QStringLiteral("删除"), this);
    lay->addWidget(add, 3, 0);
    lay->addWidget(del, 3, 1);
    lay->addWidget(new QLabel(QStringLiteral("已扩展字段"), this), 0, 3);
    extended_ = new EditableGrid(this);
    extended_->SetListFlags(DLIST_EDIT | DLIST_COMBOBOX | DLIST_ROWNUMBER);
    extended_->SetRowHeight(25);
    extended_->SetCheckBoxes(false);
    ColumnStyle ro;
    extended_->InsertColumn(0, QStringLiteral("ID"), 0, 60, &ro);
    extended_->InsertColumn(1, QStringLiteral("显示名称"), 0, 150, &ro);
    extended_->InsertColumn(2, QStringLiteral("扩展源"), 0, 120, &ro);
    lay->addWidget(extended_, 1, 3, 3, 1);
    shell::addMessageLine(this);
    resize(900, 500);

    // The grid of extended fields is read from the server once, here. After that, AddField and
    // DeleteField update it row by row instead of fetching it again.
    extended_->listModel()->beginChange();
    core::FetchExtendedFields(ctx(), type_, extended_->table());
    extended_->listModel()->endChange();
    core::IdNames sources;
    core::FetchExtensionSources(ctx(), type_, sources);
    // The combo starts with no source selected (index -1), so the field list stays empty until the
    // user picks one. The loadFields connection is only made after this fill.
    sources_->blockSignals(true);
    for (const auto& [id, name] : sources) sources_->addItem(QString::fromStdString(name), id);
    sources_->setCurrentIndex(-1);
    sources_->blockSignals(false);
    connect(sources_, &QComboBox::currentIndexChanged, this, &FieldExtensionDialog::loadFields);
    connect(add, &QPushButton::clicked, this, &FieldExtensionDialog::AddField);
    connect(fields_, &QListWidget::itemDoubleClicked, this, &FieldExtensionDialog::AddField);
    connect(del, &QPushButton::clicked, this, &FieldExtensionDialog::DeleteField);
    // Moves the current item to the first field whose text contains the search text. When nothing
    // matches, the selection stays where it was.
    connect(find, &QPushButton::clicked, this, [this] {
        auto hits = fields_->findItems(search_->text(), Qt::MatchContains);
        if (!hits.isEmpty()) fields_->setCurrentItem(hits.first());
    });
}

// The list is cleared first, so switching source never mixes the fields of two sources. With no
// source selected, the list stays empty. Each item keeps its field id under Qt::UserRole, which
// AddField reads back.
void FieldExtensionDialog::loadFields() {
    fields_->clear();
    if (sources_->currentIndex() < 0) return;
    core::IdNames fields;
    core::FetchExtensibleFields(ctx(), type_, sources_->currentData().toInt(), fields);
    for (const auto& [id, name] : fields) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), fields_);
        item->setData(Qt::UserRole, id);
    }
}

void FieldExtensionDialog::AddField() {
    if (sources_->currentIndex() < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择扩展源");
        return;
    }
    QListWidgetItem* field = fields_->currentItem();
    if (!field) {
        ctx().OutputMessage(net::MsgTip, "请选择要扩展字段");
        return;
    }
    const int source = sources_->currentData().toInt();
    const int fieldId = field->data(Qt::UserRole).toInt();
    const core::ExtendResult res = core::AddExtendedField(ctx(), type_, source, fieldId, extended_->table());
    // Any result other than Added or AddedSilently leaves the grid as it was.
    if (res != core::ExtendResult::Added && res != core::ExtendResult::AddedSilently) return;
    // Appends the row: the field id goes in column 0 and the source id in the item data. For
    // example, source 3 with field 12 gives the row text "12" with item data 3, followed by the
    // field's name and the source's text.
    int r = extended_->InsertItem(extended_->GetItemCount(), QString::number(fieldId), source);
    extended_->SetItemText(r, 1, field->text());
    extended_->SetItemText(r, 2, sources_->currentText());
}

void FieldExtensionDialog::DeleteField() {
    int mark = extended_->GetSelectionMark();
    if (mark < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择要删除的数据");
        return;
    }
    // Passes the row's source id (item data) and field id (column 0). The row stays in the grid
    // when the removal returns false.
    if (!core::RemoveExtendedField(ctx(), type_, extended_->GetItemData(mark), extended_->GetItemText(mark, 0).toInt()))
        return;
    extended_->DeleteItem(mark);
}
