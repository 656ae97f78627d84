/*
 * Shows the extended parameters in an editable grid and sends each value or enabled flag to the
 * server the moment a cell changes. OnInitDialog loads the rows and snapshots columns 3 and 4 into
 * m_stored. cellChanged validates and sends. A refused value is put back from the snapshot, and an
 * accepted one replaces its snapshot entry. Edits before OnInitDialog have nothing to restore.
 */
#include "client/attendance/extended_parameters_page.h"

#include <QVBoxLayout>
#include <cstdio>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/field_check.h"
#include "client/core/hr_parameters.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

// snprintf truncates choices longer than the style's buffer and always terminates it.
ColumnStyle columnStyle(uint16_t flags, const char* choices = "") {
    ColumnStyle s;
    s.wFlags = flags;
    std::snprintf(s.szChoices, sizeof s.szChoices, "%s", choices);
    return s;
}

} // namespace

ExtendedParametersPage::ExtendedParametersPage(QWidget* parent) : QWidget(parent), m_list(new EditableGrid(this)) {
    m_list->setObjectName(QStringLiteral("extended"));
    m_list->SetListFlags(DLIST_EDIT | DLIST_COMBOBOX | DLIST_ROWNUMBER);
    m_list->SetCheckBoxes(true);
    m_list->SetFullRowSelect(true);
    m_list->SetRowHeight(22);
    m_list->headerCtrl()->SetBkColor(QColor(100, 170, 250));
    m_list->SetBkColor(QColor(225, 225, 225));
    // Only the value and enabled columns get editing styles; the enabled column chooses between
    // "否" and "是".
    const ColumnStyle none = columnStyle(0), text = columnStyle(2), yesNo = columnStyle(1, "否,是");
    m_list->InsertColumn(0, QStringLiteral("所属模块"), core::AlignLeft, 150, &none);
    m_list->InsertColumn(1, QStringLiteral("参数描述"), core::AlignLeft, 200, &none);
    m_list->InsertColumn(2, QStringLiteral("值类型"), core::AlignLeft, 60, &none);
    // Wide enough for a date or a company name; 70 pixels cut both.
    m_list->InsertColumn(3, QStringLiteral("值"), core::AlignLeft, 130, &text);
    m_list->InsertColumn(4, QStringLiteral("启用|是否"), core::AlignLeft, 50, &yesNo);
    m_list->InsertColumn(5, QStringLiteral("备注"), core::AlignLeft, 500, &none);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_list);
    connect(m_list, &EditableGrid::DLN_CELLCHANGED, this, &ExtendedParametersPage::cellChanged);
}

bool ExtendedParametersPage::OnInitDialog() {
    // True only when the load returns exactly 1. The grid is redrawn and snapshotted even after a
    // failed load.
    const bool ok = core::LoadExtParameters(ctx(), m_list->table()) == 1;
    m_list->refresh();
    m_stored.clear();
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        for (int c : {3, 4}) m_stored[{r, c}] = m_list->table().text(r, c);
    return ok;
}

void ExtendedParametersPage::restore(int row, int column) {
    auto it = m_stored.find({row, column});
    // Cells never snapshotted are left as edited.
    if (it == m_stored.end()) return;
    m_list->SetItemText(row, column, QString::fromStdString(it->second));
}

void ExtendedParametersPage::cellChanged(int row, int column, int itemData) {
    // The changed text is trimmed before it is checked or sent.
    const std::string v = core::Trim(m_list->table().text(row, column));
    int op = 0;
    std::string value = v;
    if (column == 3) {
        // The value is checked against the row's value type in column 2. For example, a bad entry
        // in row 4 prints the error and puts back row 4's stored value.
        const std::string error = core::ExtValueError(row, m_list->table().text(row, 2), v);
        if (!error.empty()) {
            ctx().OutputMessage(net::MsgError, error);
            restore(row, column);
            return;
        }
        op = 0x06;
    } else if (column == 4) {
        op = 0x07;
        // Any text but "是" is sent as "0".
        value = v == "是" ? "1" : "0";
    } else {
        ctx().OutputMessage(net::MsgError, "无效的列号");
        return;
    }
    // What the server refuses goes back to what it holds; what it takes is held from now on.
    if (core::SetExtParameter(ctx(), op, itemData, value) < 0) restore(row, column);
    else m_stored[{row, column}] = m_list->table().text(row, column);
}
