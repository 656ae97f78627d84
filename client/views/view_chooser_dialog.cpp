/*
 * Fills a one-column grid with the server's modules. The button or a double click takes the
 * selected row's item data and text as the result and accepts, or keeps the dialog open when no
 * row is selected.
 */
#include "client/views/view_chooser_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/settings_dialogs.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"

ViewChooserDialog::ViewChooserDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("选择模块"));
    auto* lay = new QVBoxLayout(this);
    list_ = new EditableGrid(this);
    list_->SetCheckBoxes(false);
    list_->SetRowHeight(22);
    list_->InsertColumn(0, QStringLiteral("模块"), 0, 380);
    lay->addWidget(list_);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    lay->addWidget(ok);
    shell::addMessageLine(this);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (choose()) accept();
    });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] {
        if (choose()) accept();
    });
    list_->listModel()->beginChange();
    core::FetchModules(core::clientContext(), list_->table());
    list_->listModel()->endChange();
    resize(420, 400);
}

bool ViewChooserDialog::choose() {
    int row = list_->GetSelectionMark();
    // With no selection the row is negative, and id_ and name_ keep their earlier values.
    if (row < 0) return false;
    id_ = list_->GetItemData(row);
    name_ = list_->GetItemText(row, 0);
    return true;
}
