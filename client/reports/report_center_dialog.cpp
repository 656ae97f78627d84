/*
 * Lists the server's reports in a grid, one row per report with its paper, version and module plus
 * the user's modify, delete and view rights, and acts on the selected row. Each button handler
 * takes the selection mark first (a tip when nothing is selected), then checks the right in the
 * column it needs, then sends one request and updates the grid on success. The constructor gives
 * chooseModule, preview and ask dialog-based defaults that can be replaced; openInDesigner gets
 * none here. In chooser mode OnEdit only records the report id and accepts.
 */
#include "client/reports/report_center_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/reports/report_actions.h"
#include "client/shell/form_message.h"
#include "client/views/view_chooser_dialog.h"

namespace {
void out(int level, const QString& text) { core::clientContext().OutputMessage(level, text.toStdString()); }
} // namespace

ReportCenterDialog::ReportCenterDialog(QWidget* parent, bool chooser) : QDialog(parent), chooser_(chooser) {
    setWindowTitle(QStringLiteral("报表中心"));
    resize(720, 460);
    auto* lay = new QVBoxLayout(this);
    // Column indices matter: 0 is the name, 2 the version, and 4 to 6 the modify, delete and view
    // rights that allowed() reads. The report id is kept as item data.
    list_ = new EditableGrid(this);
    list_->SetCheckBoxes(false);
    list_->SetRowHeight(22);
    list_->InsertColumn(0, QStringLiteral("报表名"), core::AlignLeft, 180);
    list_->InsertColumn(1, QStringLiteral("纸张"), core::AlignLeft, 100);
    list_->InsertColumn(2, QStringLiteral("版本"), core::AlignLeft, 100);
    list_->InsertColumn(3, QStringLiteral("模块"), core::AlignLeft, 130);
    list_->InsertColumn(4, QStringLiteral("修改"), core::AlignCenter, 40);
    list_->InsertColumn(5, QStringLiteral("删除"), core::AlignCenter, 40);
    list_->InsertColumn(6, QStringLiteral("查看"), core::AlignCenter, 40);
    lay->addWidget(list_);
    auto* edit = new QHBoxLayout;
    edit->addWidget(new QLabel(QStringLiteral("报表名"), this));
    name_ = new QLineEdit(this);
    edit->addWidget(name_);
    lay->addLayout(edit);
    auto* row = new QHBoxLayout;
    // Each button gets either a member function pointer or a lambda; connect takes both, with this
    // as the context object.
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };
    button(QStringLiteral("编辑"), &ReportCenterDialog::OnEdit);
    button(QStringLiteral("预览"), &ReportCenterDialog::OnPreview);
    button(QStringLiteral("测试版"), [this] { OnVersion(false); });
    button(QStringLiteral("正式版"), [this] { OnVersion(true); });
    button(QStringLiteral("修改描述"), &ReportCenterDialog::OnRename);
    button(QStringLiteral("模块关联"), &ReportCenterDialog::OnModule);
    button(QStringLiteral("删除"), &ReportCenterDialog::OnDelete);
    lay->addLayout(row);
    // A click copies the selected report's name into the name field, where OnRename reads it back.
    connect(list_, &QAbstractItemView::clicked, this, [this] {
        const int r = list_->GetSelectionMark();
        if (r >= 0) name_->setText(list_->GetItemText(r, 0));
    });
    chooseModule = [this] {
        ViewChooserDialog v(this);
        return v.exec() == QDialog::Accepted ? v.moduleId() : -1;
    };
    preview = [this](int id) { reportui::PreviewReport(this, id); };
    ask = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("删除报表"), q, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    shell::addMessageLine(this);
}

bool ReportCenterDialog::loadReports() {
    // The grid is emptied before the request. Rows returned are shown whatever the result, and the
    // return value only says whether the request gave 1.
    list_->DeleteAllItems();
    std::vector<report::ReportRow> rows;
    const int r = report::FetchReportList(core::clientContext().conn, rows);
    for (const report::ReportRow& rr : rows) {
        const int at = list_->InsertItem(list_->GetItemCount(), QString::fromStdString(rr.name), rr.id);
        // The six server strings fill columns 1 to 6 in order: paper, version, module, then the
        // three right flags.
        const std::string texts[] = {rr.paper, rr.version, rr.module, rr.modify, rr.remove, rr.view};
        for (int c = 0; c < 6; ++c) list_->SetItemText(at, c + 1, QString::fromStdString(texts[c]));
    }
    return r == 1;
}

// Returns the selection mark, or a negative value after showing the prompt as a tip.
int ReportCenterDialog::selectedRow(const QString& prompt) {
    const int row = list_->GetSelectionMark();
    if (row < 0) out(net::MsgTip, prompt);
    return row;
}

// A right counts as granted only when the cell reads exactly 是. Any other text shows a tip naming
// the right and refuses.
bool ReportCenterDialog::allowed(int row, int column, const QString& right) {
    if (list_->GetItemText(row, column) == QStringLiteral("是")) return true;
    out(net::MsgTip, QStringLiteral("需要报表 %1 权限").arg(right));
    return false;
}

void ReportCenterDialog::OnEdit() {
    const int row = selectedRow(QStringLiteral("打开报表 请选择要编辑的报表"));
    if (row < 0 || !allowed(row, 4, QStringLiteral("修改"))) return;
    // The id is stored before accept, so a chooser caller can read it through chosenReport after
    // exec returns. The designer is opened only outside chooser mode, and only when a callback is
    // set.
    chosen_ = list_->GetItemData(row);
    accept();
    if (!chooser_ && openInDesigner) openInDesigner(chosen_);
}

void ReportCenterDialog::OnPreview() {
    const int row = selectedRow(QStringLiteral("请选择报表"));
    // Looking at a report needs the right to view it, not to change it.
    if (row < 0 || !allowed(row, 6, QStringLiteral("查看"))) return;
    if (preview) preview(list_->GetItemData(row));
}

void ReportCenterDialog::OnVersion(bool release) {
    const int row = selectedRow(QStringLiteral("请选择报表"));
    if (row < 0 || !allowed(row, 4, QStringLiteral("修改"))) return;
    const QString want = release ? QStringLiteral("正式版") : QStringLiteral("测试版");
    // An unchanged version is caught from column 2 without a request. On a non-negative result
    // only that cell is updated; the list is not reloaded.
    if (list_->GetItemText(row, 2) == want) {
        out(net::MsgTip, release ? QStringLiteral("本身是正式版,不需要修改") : QStringLiteral("本身是测试版,不需要修改"));
        return;
    }
    if (report::SetReportVersion(core::clientContext().conn, list_->GetItemData(row), release) >= 0)
        list_->SetItemText(row, 2, want);
}

void ReportCenterDialog::OnRename() {
    const int row = selectedRow(QStringLiteral("请选择报表"));
    if (row < 0 || !allowed(row, 4, QStringLiteral("修改"))) return;
    // The new name comes from the name field, trimmed, and an empty name is refused before any
    // request.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        out(net::MsgTip, QStringLiteral("报表名不能为空"));
        return;
    }
    if (report::RenameReport(core::clientContext().conn, list_->GetItemData(row), name.toStdString()) >= 0)
        list_->SetItemText(row, 0, name);
}

void ReportCenterDialog::OnModule() {
    const int row = selectedRow(QStringLiteral("请选择报表"));
    if (row < 0) return;
    // A negative module id from chooseModule means the choice was cancelled. After a link the
    // whole list is reloaded, because the module column text comes from the server.
    const int module = chooseModule();
    if (module < 0) return;
    if (report::LinkReportModule(core::clientContext().conn, list_->GetItemData(row), module) >= 0) loadReports();
}

void ReportCenterDialog::OnDelete() {
    const int row = selectedRow(QStringLiteral("请选择要删除的报表"));
    if (row < 0 || !allowed(row, 5, QStringLiteral("删除"))) return;
    const QString name = list_->GetItemText(row, 0);
    // With no ask callback this counts as No, so nothing is deleted without a confirmation.
    if (!ask || !ask(QStringLiteral("确定删除报表 \"%1\"?").arg(name))) return;
    // On success only the grid row is removed; the list is not fetched again.
    if (report::DeleteReport(core::clientContext().conn, list_->GetItemData(row)) >= 0) list_->DeleteItem(row);
}
