/*
 * A modal picker that lists the modules returned by core::FetchModules in a single column. The OK
 * button and a double-click on a row both go through choose(), and the dialog is accepted only
 * when a row is selected. Afterwards the caller reads moduleId() and moduleName().
 */
#include "client/views/chool_view.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/dlistctrl.h"
#include "client/core/context.h"
#include "client/core/settingspages.h"
#include "client/shell/formmessage.h"
#include "net/exchange.h"

Chool_View::Chool_View(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("选择模块"));
    auto* lay = new QVBoxLayout(this);
    list_ = new DListCtrl(this);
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

bool Chool_View::choose() {
    int row = list_->GetSelectionMark();
    if (row < 0) return false;
    // The id comes from the row's item data and the name from its first column. When no row is
    // selected, both keep their previous values.
    id_ = list_->GetItemData(row);
    name_ = list_->GetItemText(row, 0);
    return true;
}
