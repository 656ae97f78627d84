/*
 * Edits the numbered HR parameters, held as strings in m_values, where parameter n lives at index
 * n - 1. Text edits and combos are registered by number in m_edits and m_combos. showValues copies
 * m_values into them and takeValues copies them back. Check boxes and radio buttons write their
 * parameters into m_values as they are clicked. Parameters 35 to 37 are the three counting
 * periods, parsed for display and formatted back in save. Expected order: OnInitDialog loads and
 * shows, the user edits, save reads the widgets, checks the periods and sends everything.
 */
#include "client/attendance/hr_parameters_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

// A parameter number with its label text.
struct Labelled {
    int no;
    const char* label;
};
// Audit levels, chosen from "0" to "6".
const Labelled kAudits[] = {
    {3, "离职申请审核等级"}, {4, "复职申请审核等级"}, {5, "请假条审核等级"},   {6, "休假单审核等级"},
    {7, "加班单审核等级"},   {8, "出差单审核等级"},   {9, "放假单审核等级"},   {10, "日考勤审核等级"},
    {22, "月考勤审核等级"},  {25, "基础薪资审核等级"}, {26, "福利薪资审核等级"}, {27, "计件薪资审核等级"},
    {28, "薪资报表审核等级"}, {29, "入住记录审核等级"}, {30, "搬离记录审核等级"}, {31, "水电记录审核等级"},
    {32, "人事异动审核等级"}, {33, "劳动合同审核等级"}, {34, "水电费用审核等级"},
};

// Used for the numbered parameters and the period hour and minute boxes alike.
QLineEdit* smallEdit(QWidget* parent, int maxLength, int width) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    return e;
}

} // namespace

// Values up to 3 characters get a 44-pixel box, longer ones 80. Parameter 1 (maxLength 5) is 80
// wide, and the daily unit rows (3) are 44.
QWidget* HrParametersPage::valueEdit(int no, int maxLength) {
    auto* e = smallEdit(this, maxLength, maxLength > 3 ? 80 : 44);
    e->setObjectName(QStringLiteral("p%1").arg(no));
    m_edits[no - 1] = e;
    return e;
}

// Offers every integer from from to to inclusive, with nothing selected until showValues picks the
// loaded text.
QWidget* HrParametersPage::valueCombo(int no, int from, int to) {
    auto* c = new QComboBox(this);
    c->setObjectName(QStringLiteral("p%1").arg(no));
    for (int i = from; i <= to; ++i) c->addItem(QString::number(i));
    c->setCurrentIndex(-1);
    m_combos[no - 1] = c;
    return c;
}

// Parameter 12 has two boxes chosen by which; the other numbers ignore which, and any number
// without a box gives null.
QCheckBox* HrParametersPage::check(int no, int which) const {
    switch (no) {
    case 12: return m_convert[which];
    case 18: return m_rest;
    case 19: return m_holiday;
    case 21: return m_mark;
    case 24: return m_workday;
    default: return nullptr;
    }
}

HrParametersPage::HrParametersPage(QWidget* parent) : QWidget(parent) {
    // Employee numbers and audit levels.
    auto* left = new QGroupBox(QStringLiteral("工号与审核"), this);
    auto* lg = new QGridLayout(left);
    lg->addWidget(new QLabel(QStringLiteral("工号开始字母"), left), 0, 0);
    lg->addWidget(valueEdit(1, 5), 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("工号长度"), left), 1, 0);
    lg->addWidget(valueCombo(2, 3, 10), 1, 1);
    // Audit rows follow the employee-number rows from row 2 down, in kAudits order; the stretch
    // after the last row pushes them to the top.
    int row = 2;
    for (const auto& a : kAudits) {
        lg->addWidget(new QLabel(QString::fromUtf8(a.label), left), row, 0);
        lg->addWidget(valueCombo(a.no, 0, 6), row, 1);
        ++row;
    }
    lg->setRowStretch(row, 1);

    auto* daily = new QGroupBox(QStringLiteral("日考勤计算参数(填0为不启用功能)"), this);
    auto* dg = new QGridLayout(daily);
    // Each row is a label, a 3-character value box registered under its number, and a unit text.
    auto unitRow = [&](int r, const char* label, int no, const char* unit) {
        dg->addWidget(new QLabel(QString::fromUtf8(label), daily), r, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(valueEdit(no, 3));
        h->addWidget(new QLabel(QString::fromUtf8(unit), daily));
        h->addStretch();
        dg->addLayout(h, r, 1);
    };
    unitRow(0, "日考勤小时折算精度", 11, "分钟");
    unitRow(1, "正   班   最   大   值", 13, "小时");
    unitRow(2, "休息日加班最大值", 14, "小时");
    unitRow(3, "节假日加班最大值", 15, "小时");
    unitRow(4, "正  班  优  先  满  足", 16, "小时");
    unitRow(5, "正班日加班最大值", 23, "小时");
    unitRow(6, "节假日加班折算调休赔率 1:", 20, "");
    m_convert[0] = new QCheckBox(QStringLiteral("正班超出最大值折算为加班"), daily);
    m_convert[1] = new QCheckBox(QStringLiteral("正班超出最大值折算为调休加班"), daily);
    m_rest = new QCheckBox(QStringLiteral("休息日加班超出最大值折算为调休加班"), daily);
    m_holiday = new QCheckBox(QStringLiteral("节假日加班超出最大值折算为调休加班"), daily);
    m_workday = new QCheckBox(QStringLiteral("正班日加班超出最大值折算为调休加班"), daily);
    m_mark = new QCheckBox(QStringLiteral("是否标注补卡"), daily);
    m_before = new QRadioButton(QStringLiteral("精度计算前折算"), daily);
    m_after = new QRadioButton(QStringLiteral("精度计算后折算"), daily);
    m_convert[0]->setObjectName(QStringLiteral("p12a"));
    m_convert[1]->setObjectName(QStringLiteral("p12b"));
    m_rest->setObjectName(QStringLiteral("p18"));
    m_holiday->setObjectName(QStringLiteral("p19"));
    m_mark->setObjectName(QStringLiteral("p21"));
    m_workday->setObjectName(QStringLiteral("p24"));
    m_before->setObjectName(QStringLiteral("p17a"));
    m_after->setObjectName(QStringLiteral("p17b"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_before);
    radios->addButton(m_after);
    // The six boxes take rows 7 to 12 in this order, and the radio pair the row after.
    int r = 7;
    for (QWidget* w : std::initializer_list<QWidget*>{m_convert[0], m_convert[1], m_workday, m_rest, m_holiday, m_mark})
        dg->addWidget(w, r++, 0, 1, 2);
    auto* rl = new QHBoxLayout;
    rl->addWidget(m_before);
    rl->addWidget(m_after);
    rl->addStretch();
    dg->addLayout(rl, r++, 0, 1, 2);

    // Counting periods.
    auto* periods = new QGroupBox(QStringLiteral("时段统计"), this);
    auto* pg = new QGridLayout(periods);
    for (int i = 0; i < 3; ++i) {
        PeriodRow& p = m_periods[i];
        p.enabled = new QCheckBox(QStringLiteral("启用时段统计%1").arg(i + 1), periods);
        p.endValid = new QCheckBox(QStringLiteral("后段时间有效%1").arg(i + 1), periods);
        p.startHour = smallEdit(periods, 2, 32), p.startMinute = smallEdit(periods, 2, 32);
        p.endHour = smallEdit(periods, 2, 32), p.endMinute = smallEdit(periods, 2, 32);
        p.enabled->setObjectName(QStringLiteral("period%1").arg(i + 1));
        p.endValid->setObjectName(QStringLiteral("periodEnd%1").arg(i + 1));
        p.startHour->setObjectName(QStringLiteral("period%1sh").arg(i + 1));
        p.startMinute->setObjectName(QStringLiteral("period%1sm").arg(i + 1));
        p.endHour->setObjectName(QStringLiteral("period%1eh").arg(i + 1));
        p.endMinute->setObjectName(QStringLiteral("period%1em").arg(i + 1));
        auto* h = new QHBoxLayout;
        h->addWidget(p.enabled);
        h->addWidget(p.startHour);
        h->addWidget(new QLabel(QStringLiteral("时"), periods));
        h->addWidget(p.startMinute);
        h->addWidget(new QLabel(QStringLiteral("分"), periods));
        h->addWidget(new QLabel(QStringLiteral("->"), periods));
        h->addWidget(p.endHour);
        h->addWidget(new QLabel(QStringLiteral("时"), periods));
        h->addWidget(p.endMinute);
        h->addWidget(new QLabel(QStringLiteral("分"), periods));
        h->addWidget(p.endValid);
        h->addStretch();
        pg->addLayout(h, i, 0);
    }
    pg->addWidget(new QLabel(QStringLiteral("后段时间无效,则不受后段时间控制."), periods), 3, 0);

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("save"));
    save->setAutoDefault(false);
    auto* right = new QVBoxLayout;
    right->addWidget(daily);
    right->addWidget(periods);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    right->addLayout(buttons);
    right->addStretch();
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(left);
    lay->addLayout(right, 1);

    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(m_convert[0], &QCheckBox::clicked, this, [this] { convertClicked(0); });
    connect(m_convert[1], &QCheckBox::clicked, this, [this] { convertClicked(1); });
    // The radios write parameter 17 directly: "1" before precision, "2" after.
    connect(m_before, &QRadioButton::clicked, this, [this] { m_values[16] = "1"; });
    connect(m_after, &QRadioButton::clicked, this, [this] { m_values[16] = "2"; });
    // clicked fires only on user action, so the setChecked calls in showValues do not write back
    // into m_values.
    auto single = [this](QCheckBox* b, int no) {
        connect(b, &QCheckBox::clicked, this, [this, b, no] { m_values[no - 1] = b->isChecked() ? "1" : "0"; });
    };
    single(m_rest, 18);
    single(m_holiday, 19);
    single(m_mark, 21);
    single(m_workday, 24);
}

void HrParametersPage::convertClicked(int which) {
    // The two conversions exclude each other.
    if (m_convert[which]->isChecked()) m_convert[1 - which]->setChecked(false);
    m_values[11] = core::ConvertChoice(m_convert[0]->isChecked(), m_convert[1]->isChecked());
}

bool HrParametersPage::OnInitDialog() {
    // The widgets are filled only when the load returns exactly 1.
    const bool ok = core::LoadHrParameters(ctx(), m_values) == 1;
    if (ok) showValues();
    return ok;
}

void HrParametersPage::showValues() {
    for (int n = 1; n <= core::kHrParameters; ++n) {
        const QString v = QString::fromStdString(m_values[n - 1]);
        if (m_edits[n - 1]) m_edits[n - 1]->setText(v);
        // A loaded text not among the combo's items gives index -1, which leaves the combo
        // unselected.
        if (m_combos[n - 1]) m_combos[n - 1]->setCurrentIndex(m_combos[n - 1]->findText(v));
    }
    // Parameter 12 drives both boxes: "1" ticks the first and "2" the second; any other value
    // ticks neither.
    m_convert[0]->setChecked(m_values[11] == "1");
    m_convert[1]->setChecked(m_values[11] == "2");
    m_before->setChecked(m_values[16] == "1");
    m_after->setChecked(m_values[16] == "2");
    m_rest->setChecked(m_values[17] == "1");
    m_holiday->setChecked(m_values[18] == "1");
    m_mark->setChecked(m_values[20] == "1");
    m_workday->setChecked(m_values[23] == "1");
    for (int i = 0; i < 3; ++i) {
        // Parameters 35 to 37 each hold one counting period in text form.
        const core::CountingPeriod p = core::ParsePeriod(m_values[34 + i]);
        const PeriodRow& row = m_periods[i];
        row.enabled->setChecked(p.enabled);
        row.endValid->setChecked(p.endValid);
        row.startHour->setText(QString::fromStdString(p.startHour));
        row.startMinute->setText(QString::fromStdString(p.startMinute));
        row.endHour->setText(QString::fromStdString(p.endHour));
        row.endMinute->setText(QString::fromStdString(p.endMinute));
    }
}

void HrParametersPage::takeValues() {
    // Only parameters with an edit or combo are read back. Check-box and radio parameters keep
    // what load or the clicks left in m_values.
    for (int n = 1; n <= core::kHrParameters; ++n) {
        if (m_edits[n - 1]) m_values[n - 1] = m_edits[n - 1]->text().toStdString();
        if (m_combos[n - 1]) m_values[n - 1] = m_combos[n - 1]->currentText().toStdString();
    }
}

bool HrParametersPage::save() {
    takeValues();
    // The periods are rebuilt from their widgets rather than from m_values.
    std::array<core::CountingPeriod, 3> periods;
    for (int i = 0; i < 3; ++i) {
        const PeriodRow& row = m_periods[i];
        periods[i] = {row.enabled->isChecked(),          row.endValid->isChecked(),
                      row.startHour->text().toStdString(), row.startMinute->text().toStdString(),
                      row.endHour->text().toStdString(),   row.endMinute->text().toStdString()};
    }
    // Nothing is sent when a period fails the check; the tip gives the hour limit 23 and minute
    // limit 59.
    if (!core::CheckPeriods(periods)) {
        ctx().OutputMessage(net::MsgTip, "时段统计 时不能大于23 分不能大于59");
        return false;
    }
    // The checked periods overwrite parameters 35 to 37 just before sending. The result is true
    // only when the save returns exactly 1.
    for (int i = 0; i < 3; ++i) m_values[34 + i] = core::FormatPeriod(periods[i]);
    return core::SaveHrParameters(ctx(), m_values) == 1;
}
