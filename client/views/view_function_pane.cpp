/*
 * Shows buttons for the current record view's commands and its page statistics, following ViewHub:
 * a change of current view, of page info or of audit texts all end in refresh(). Fixed buttons are
 * laid out once. The packed ones are placed again on every refresh from the view's mask, and then
 * each button's enablement comes from commandReady, the audit flags and the page position. A press
 * runs the mapped command on the view, except refresh, which queries the current page again.
 */
#include "client/views/view_function_pane.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/core/record_requests.h"
#include "client/shell/registry.h"
#include "client/views/record_view.h"
#include "client/views/view_hub.h"

namespace {
// The view command behind each button.
const QMap<int, int>& commandOf() {
    // Every id in buttons_ is a key here, so value() never falls back to its default for a button.
    static const QMap<int, int> m = {
        {1480, CMD_SETTING}, {1481, CMD_REFRESH}, {1482, CMD_ADD},       {1483, CMD_MODIFY},   {1484, CMD_DELETE},
        {1491, CMD_FIRST},   {1492, CMD_LAST},    {1493, CMD_PREV},      {1494, CMD_NEXT},     {1495, CMD_REINSTATE},
        {1496, CMD_EXTEND},  {1533, CMD_SELECTALL}, {1534, CMD_INVERT}, {1535, CMD_CALCULATE}, {1536, CMD_PATCHCARD},
        {1561, CMD_EXPORT},  {1485, CMD_AUDIT1},  {1486, CMD_AUDIT1 + 1}, {1487, CMD_AUDIT1 + 2}, {1488, CMD_AUDIT1 + 3},
        {1489, CMD_AUDIT1 + 4}, {1490, CMD_AUDIT1 + 5}};
    return m;
}
// Mask position 1 and 2..13 in the order the buttons are packed.
const int kPacked[] = {1496, 1482, 1483, 1484, 1495, 1535, 1536, 1485, 1486, 1487, 1488, 1489, 1490};
// Parallel to kPacked: entry i is the mask position checked for button kPacked[i].
const int kPackedMask[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
} // namespace

ViewFunctionPane::ViewFunctionPane(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    auto* fixed = new QGridLayout;
    struct B {
        int id;
        const char* text;
    };
    const B always[] = {{1480, "设置"}, {1481, "刷新"},   {1533, "全选"},   {1534, "反选"}, {1491, "首页"},
                        {1492, "尾页"}, {1493, "上一页"}, {1494, "下一页"}, {1561, "导出Exec"}};
    const B packed[] = {{1496, "字段扩展"}, {1482, "添加"},  {1483, "修改"},  {1484, "删除"},  {1495, "复职"},
                        {1535, "计算"},     {1536, "补卡"},  {1485, "审核1"}, {1486, "审核2"}, {1487, "审核3"},
                        {1488, "审核4"},    {1489, "审核5"}, {1490, "审核6"}};
    const char* labels[] = {"数据量:", "总页数:", "页面显示:", "当前页:"};
    for (int i = 0; i < 4; ++i) {
        // Four pairs in two rows: i / 2 picks the row and (i % 2) * 2 the caption column, with the
        // value to its right, so i = 3 goes to row 1, columns 2 and 3.
        fixed->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i / 2, (i % 2) * 2);
        stats_[i] = new QLabel(QStringLiteral("0"), this);
        fixed->addWidget(stats_[i], i / 2, (i % 2) * 2 + 1);
    }
    int n = 0;
    for (const auto& b : always) {
        auto* btn = new QPushButton(QString::fromUtf8(b.text), this);
        buttons_[b.id] = btn;
        // Three buttons per row from row 2, below the statistics; the nine fixed buttons fill rows
        // 2 to 4.
        fixed->addWidget(btn, 2 + n / 3, n % 3 * 1, 1, 1);
        ++n;
        connect(btn, &QPushButton::clicked, this, [this, id = b.id] { press(id); });
    }
    lay->addLayout(fixed);
    packed_ = new QWidget(this);
    packed_->setLayout(new QGridLayout);
    // Packed buttons are only created and parented here; refresh places them.
    for (const auto& b : packed) {
        auto* btn = new QPushButton(QString::fromUtf8(b.text), packed_);
        btn->setFixedWidth(70);
        buttons_[b.id] = btn;
        connect(btn, &QPushButton::clicked, this, [this, id = b.id] { press(id); });
    }
    lay->addWidget(packed_);
    lay->addStretch(1);
    auto& hub = ViewHub::instance();
    connect(&hub, &ViewHub::currentChanged, this, &ViewFunctionPane::setView);
    connect(&hub, &ViewHub::pageInfoChanged, this, &ViewFunctionPane::refresh);
    connect(&hub, &ViewHub::auditChanged, this, &ViewFunctionPane::refresh);
    // Picks up a view that was already current before this pane existed.
    setView(hub.current());
}

QString ViewFunctionPane::statText(int which) const { return stats_[which]->text(); }

void ViewFunctionPane::setView(RecordView* view) {
    view_ = view;
    refresh();
}

void ViewFunctionPane::refresh() {
    auto* grid = static_cast<QGridLayout*>(packed_->layout());
    while (grid->count()) grid->takeAt(0);
    int slot = 0;
    for (size_t i = 0; i < std::size(kPacked); ++i) {
        QPushButton* b = buttons_[kPacked[i]];
        bool shown = view_ && view_->maskAt(kPackedMask[i]);
        b->setVisible(shown);
        if (!shown) continue;
        // Slots count only shown buttons, so they pack with no gaps: if positions 1, 3 and 4 are
        // shown they fill row 0, columns 0 to 2.
        grid->addWidget(b, slot / 3, slot % 3);
        ++slot;
    }
    // Without a view no button has anything to act on; a command whose form is not built yet
    // is greyed out with the same tip as the ribbon's.
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        const bool ready = view_ && view_->commandReady(commandOf().value(it.key()));
        it.value()->setEnabled(ready);
        it.value()->setToolTip(view_ && !ready ? QString::fromUtf8(shell::kNotYetProvided) : QString());
    }
    // Must run after the commandReady pass because it narrows that result: ids 1485 to 1490 are
    // the six audit buttons, enabled only when both the view and the hub allow.
    for (int s = 1; s <= 6; ++s) {
        QPushButton* b = buttons_[1484 + s];
        b->setText(ViewHub::instance().auditText(s));
        b->setEnabled(b->isEnabled() && ViewHub::instance().auditEnabled(s));
    }
    int total = 0, pages = 0, current = 0, size = 0;
    if (view_) view_->GetPageInfo(total, pages, current, size);
    stats_[0]->setText(QString::fromStdString(core::FormatRowCount(total)));
    stats_[1]->setText(QString::number(pages));
    stats_[2]->setText(QString::number(size));
    stats_[3]->setText(QString::number(current));
    // Only pages that exist can be reached: none at all at "page 0 of 0".
    const bool back = view_ && current > 1, forward = view_ && current >= 1 && current < pages;
    buttons_[1491]->setEnabled(back);
    buttons_[1493]->setEnabled(back);
    buttons_[1492]->setEnabled(forward);
    buttons_[1494]->setEnabled(forward);
}

void ViewFunctionPane::press(int id) {
    if (!view_) return;
    if (id == 1481) {
        // "刷新" reloads the page being shown.
        int t, p, c, s;
        view_->GetPageInfo(t, p, c, s);
        // A current page of 0 is queried as page 1.
        view_->QueryPage(c > 0 ? c : 1);
    } else if (commandOf().contains(id)) {
        view_->RunCommand(commandOf().value(id));
    }
}
