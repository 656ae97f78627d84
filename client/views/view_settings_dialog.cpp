/*
 * Builds the view settings dialog for one view type from two pages. The display page edits
 * per-column display settings and the page size, and saves them as a whole. The filter page sends
 * each order edit and each tick to the server as it happens. Both pages load from the server in
 * their constructors. Users whose level is below 1 get read-only pages: a notice, hidden or
 * disabled editing, and any tick they change is put back.
 */
#include "client/views/view_settings_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/field_check.h"
#include "client/core/filter.h"
#include "client/core/settings_dialogs.h"
#include "client/core/view_settings.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }

// snprintf cuts choices to fit szChoices and always ends it with a terminator.
ColumnStyle columnStyle(uint16_t flags, uint16_t input = 0, const char* choices = "") {
    ColumnStyle s;
    s.wFlags = flags;
    s.wInputType = input;
    std::snprintf(s.szChoices, sizeof s.szChoices, "%s", choices);
    return s;
}

// Shared look of both pages' grids; flags decide which editing the grid allows.
void settingsGrid(EditableGrid* g, int rowHeight, int headerHeight, int flags) {
    g->SetListFlags(flags);
    g->SetRowHeight(rowHeight);
    g->headerCtrl()->SetHeight(headerHeight);
    g->headerCtrl()->SetBkColor(QColor(100, 170, 250));
    g->SetBkColor(QColor(225, 225, 225));
    g->SetFullRowSelect(true);
}

// Levels below 1 may only read the settings.
bool readOnlySettings() { return ctx().level < 1; }
// A plain user reads what kind of value a filter takes, not the type's internal name.
QString kindCaption(const std::string& type) {
    if (type == "bit") return QStringLiteral("是否类型");
    if (type == "combo") return QStringLiteral("选项类型");
    const std::string d = core::FilterTypeDescription(type);
    // Keeps the description up to its first space, or all of it when it has none, so "A B" gives
    // "A"; an empty description gives the generic caption.
    return d.empty() ? QStringLiteral("其他类型") : QString::fromStdString(d.substr(0, d.find(' ')));
}

QLabel* readOnlyLine(QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("视图设置只能由管理员或超级管理员修改, 这里只能查看"), parent);
    l->setObjectName(QStringLiteral("readOnlyLine"));
    l->setStyleSheet(QStringLiteral("color: rgb(160, 60, 0);"));
    return l;
}

} // namespace

DisplaySettingsPage::DisplaySettingsPage(uint16_t viewType, QWidget* parent) : QWidget(parent), type_(viewType) {
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("表示图"), this));
    name_ = new QLabel(this);
    top->addWidget(name_, 1);
    top->addWidget(new QLabel(QStringLiteral("页最大显示行数"), this));
    pageSize_ = new QLineEdit(this);
    pageSize_->setMaxLength(20);
    pageSize_->setFixedWidth(60);
    top->addWidget(pageSize_);
    top->addWidget(new QLabel(QStringLiteral("(最小10, 最大1000)"), this));
    lay->addLayout(top);

    grid_ = new EditableGrid(this);
    settingsGrid(grid_, 25, 35, DLIST_EDIT | DLIST_COMBOBOX | DLIST_ROWNUMBER);
    struct Col {
        const char* title;
        int width, align;
        ColumnStyle s;
    } cols[] = {
        {"字段", 200, 0, columnStyle(0)},
        {"别名", 50, 0, columnStyle(0)},
        {"中文名", 150, 0, columnStyle(2)},
        {"字段显示|显示设置", 80, 1, columnStyle(1, 0, "否,是")},
        {"字体位置|显示设置", 80, 1, columnStyle(1, 0, "居左,居中,居右")},
        {"排序|显示设置", 60, 1, columnStyle(2, 1)},
        {"降序|显示设置", 70, 1, columnStyle(1, 0, "否,是")},
        {"列宽|显示设置", 60, 1, columnStyle(2, 1)},
        {"取位|浮点数据", 60, 0, columnStyle(2, 1)},
        {"方式|浮点数据", 80, 1, columnStyle(1, 0, "四舍五入,向上取整,向下取整")},
        {"扩展列|是否", 60, 0, columnStyle(0)},
    };
    for (int i = 0; i < 11; ++i) {
        grid_->InsertColumn(i, QString::fromUtf8(cols[i].title), cols[i].align, cols[i].width, &cols[i].s);
        if (i >= 4 && i <= 6) grid_->table().column(i).data = 0x10000; // numeric sort
    }
    lay->addWidget(grid_, 1);

    auto* moves = new QGridLayout;
    const char* names[] = {"上移", "下移", "最顶", "最后", "跳到N行", "选择项上移", "选择项下移", "已选择项跳到N行"};
    // Button index i is passed to MoveCommand: 0 to 4 move the selected row and 5 to 7 the checked
    // rows; i / 4 and i % 4 lay them out four to a row.
    for (int i = 0; i < 8; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(names[i]), this);
        connect(b, &QPushButton::clicked, this, [this, i] { MoveCommand(i); });
        moves->addWidget(b, i / 4, i % 4);
    }
    target_ = new QLineEdit(this);
    // Jump targets are limited to whole numbers from 1 to 100000, and the text is still passed on
    // as a string.
    target_->setValidator(new QIntValidator(1, 100000, target_));
    target_->setFixedWidth(50);
    moves->addWidget(target_, 0, 4);
    follow_ = new QCheckBox(QStringLiteral("滚动条跟随跳转"), this);
    moves->addWidget(follow_, 1, 4);
    lay->addLayout(moves);

    auto* bottom = new QHBoxLayout;
    highlight_ = new QLineEdit(this);
    auto* hl = new QPushButton(QStringLiteral("高亮显示"), this);
    connect(hl, &QPushButton::clicked, this, [this] { grid_->SetHighlightText(highlight_->text().trimmed()); });
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, &DisplaySettingsPage::Save);
    bottom->addWidget(highlight_);
    bottom->addWidget(hl);
    bottom->addStretch(1);
    bottom->addWidget(save);
    lay->addLayout(bottom);
    // Loaded before the read-only changes below, which only affect editing and visibility.
    load();
    if (readOnlySettings()) {
        // Only administrators may save; a plain user reads, and is told so before typing.
        lay->insertWidget(0, readOnlyLine(this));
        // Drops the edit and combo-box flags, keeping only row numbers.
        grid_->SetListFlags(DLIST_ROWNUMBER);
        // Column names and table aliases mean nothing to a plain user; the captions say it all.
        grid_->setColumnHidden(0, true);
        grid_->setColumnHidden(1, true);
        pageSize_->setReadOnly(true);
        save->setEnabled(false);
        // Covers the move buttons and save alike; only highlighting stays usable.
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b != hl) b->setEnabled(false);
    }
}

void DisplaySettingsPage::load() {
    core::ViewInfo info;
    // When the view info cannot be fetched but the connection is open, the column settings are
    // still loaded; with the connection closed the grid stays empty.
    if (core::FetchViewInfo(ctx(), type_, info)) {
        name_->setText(QString::fromStdString(info.name));
        pageSize_->setText(QString::number(info.pageSize));
    } else if (!ctx().conn.isOpen()) {
        return;
    }
    grid_->listModel()->beginChange();
    core::FetchViewColumnSettings(ctx(), type_, grid_->table());
    grid_->listModel()->endChange();
}

bool DisplaySettingsPage::Save() {
    // A value the stored record cannot hold is refused before anything goes out, with the cell
    // opened for correcting: saving it would store another number and say all went well.
    if (core::SettingProblem bad = core::CheckViewColumnSettings(grid_->table()); !bad.message.empty()) {
        ctx().OutputMessage(net::MsgTip, bad.message);
        grid_->SetSelectionMark(bad.row);
        grid_->scrollTo(grid_->model()->index(bad.row, bad.column));
        grid_->beginEdit(bad.row, bad.column);
        return false;
    }
    // The page size goes out as typed, and the result of SaveViewSettings is the page's result.
    return core::SaveViewSettings(ctx(), type_, pageSize_->text().toStdString(), grid_->table());
}

void DisplaySettingsPage::MoveCommand(int which) {
    int n = grid_->GetItemCount();
    // A negative mark (no selection) is passed through; PlanRowMove decides, and a negative result
    // means no move.
    int mark = grid_->GetSelectionMark();
    bool scroll = follow_->isChecked();
    const std::string target = target_->text().toStdString();
    // Indices 0 to 4 become RowMoveKind values by cast, so the button order must follow that enum.
    if (which <= 4) {
        const int to = core::PlanRowMove(ctx(), static_cast<core::RowMoveKind>(which), n, mark, target);
        if (to >= 0) grid_->MoveRow(mark, to, scroll);
        return;
    }
    switch (which) {
    case 5: grid_->MoveCheckedUp(); break;
    case 6: grid_->MoveCheckedDown(); break;
    case 7:
        // A negative target from PlanCheckedJump leaves the rows where they are.
        if (int to = core::PlanCheckedJump(ctx(), target); to >= 0) grid_->MoveCheckedRows(to);
        break;
    }
}

FilterSettingsPage::FilterSettingsPage(uint16_t viewType, QWidget* parent) : QWidget(parent), type_(viewType) {
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("改变属性筛选后需要重连服务器"), this));
    grid_ = new EditableGrid(this);
    settingsGrid(grid_, 22, 26, DLIST_EDIT);
    // The field and type columns share style ro; the order column uses the style given to the
    // numeric columns of the display page.
    auto ro = columnStyle(0), order = columnStyle(2, 1);
    grid_->InsertColumn(0, QStringLiteral("字段"), 0, 200, &ro);
    grid_->InsertColumn(1, QStringLiteral("数据类型"), 0, 200, &ro);
    grid_->InsertColumn(2, QStringLiteral("排序"), 1, 150, &order);
    lay->addWidget(grid_, 1);
    auto* bottom = new QHBoxLayout;
    highlight_ = new QLineEdit(this);
    auto* hl = new QPushButton(QStringLiteral("高亮显示"), this);
    connect(hl, &QPushButton::clicked, this, [this] { grid_->SetHighlightText(highlight_->text().trimmed()); });
    bottom->addWidget(highlight_);
    bottom->addWidget(hl);
    bottom->addStretch(1);
    lay->addLayout(bottom);

    std::vector<core::FilterSetting> settings;
    core::FetchFilterSettings(ctx(), type_, settings);
    for (const auto& f : settings) {
        // The setting id is stored as the row's item data.
        int r = grid_->InsertItem(grid_->GetItemCount(), QString::fromStdString(f.field), f.id);
        // Administrators see the stored type name, plain users its caption.
        grid_->SetItemText(r, 1, readOnlySettings() ? kindCaption(f.dataType) : QString::fromStdString(f.dataType));
        grid_->SetItemText(r, 2, QString::fromStdString(f.order));
        grid_->SetCheck(r, f.shown);
        // saved_ holds the last order the server accepted for each id, so a refused edit can be
        // put back.
        saved_.insert(f.id, QString::fromStdString(f.order));
    }
    connect(grid_, &EditableGrid::DLN_CELLCHANGED, this, [this](int row, int col, int id) {
        // Edits to other columns or on unchecked rows are not sent; an unchecked row's typed order
        // goes out with its tick, since SetFilterShown sends column 2's text.
        if (col != 2 || !grid_->GetCheck(row)) return;
        const QString order = grid_->GetItemText(row, 2).trimmed();
        if (core::SetFilterOrder(ctx(), type_, id, order.toStdString()))
            saved_.insert(id, order);
        else
            // A refused order must not look saved: the cell shows what the server keeps.
            grid_->SetItemText(row, 2, saved_.value(id));
    });
    if (readOnlySettings()) {
        lay->insertWidget(0, readOnlyLine(this));
        // Flags 0 switch off editing for plain users.
        grid_->SetListFlags(0);
    }
    connect(grid_, &EditableGrid::DLN_CHECKCHANGED, this, [this](int row, int state, int id) {
        if (readOnlySettings()) {
            // A plain user's tick is turned back: state 1 means ticked, so the box is set to the
            // opposite.
            grid_->SetCheck(row, state != 1);
            return;
        }
        // Like a refused order, a refused tick must not look saved.
        if (!core::SetFilterShown(ctx(), type_, id, state == 1, grid_->GetItemText(row, 2).toStdString()))
            grid_->SetCheck(row, state != 1);
    });
}

ViewSettingsDialog::ViewSettingsDialog(uint16_t viewType, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("设置视图属性"));
    auto* lay = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    // Each page fetches its data in its constructor, so building the dialog queries the server for
    // both.
    showSet_ = new DisplaySettingsPage(viewType, tabs);
    property_ = new FilterSettingsPage(viewType, tabs);
    tabs->addTab(showSet_, QStringLiteral("视图显示设置"));
    tabs->addTab(property_, QStringLiteral("属性筛选设置"));
    lay->addWidget(tabs);
    shell::addMessageLine(this);
    shell::markField(showSet_->pageSizeBox(), QStringLiteral("页面最大显示行数"));
    resize(1000, 600);
}
