/*
 * Lets the user build an import template. Captions for the import type are fetched into the left
 * list, picked into the right list and ordered there, then written as the first row of a new
 * workbook. Moves, reordering and search all act on a list's current row. The right list's order
 * at save time becomes the file's column order.
 */
#include "client/sheets/import_template_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_import.h"
#include "client/sheets/page_kit.h"

using sheets::button;
using sheets::ctx;

ImportTemplatePage::ImportTemplatePage(uint16_t importType, QWidget* parent)
    : QWidget(parent), m_type(importType), m_left(new QListWidget(this)), m_right(new QListWidget(this)),
      m_find(new QLineEdit(this)), m_inLeft(new QRadioButton(QStringLiteral("可导入字段内找"), this)),
      m_inRight(new QRadioButton(QStringLiteral("已选择字段内找"), this)) {
    m_inLeft->setChecked(true);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(button(this, "-->", [this] { OnMoveRight(); }));
    moves->addWidget(button(this, "<--", [this] { OnMoveLeft(); }));
    moves->addWidget(button(this, "-->>", [this] { OnMoveAllRight(); }));
    moves->addWidget(button(this, "<<--", [this] { OnMoveAllLeft(); }));
    moves->addStretch(1);
    auto* order = new QVBoxLayout;
    order->addStretch(1);
    order->addWidget(button(this, "上移", [this] { OnUp(); }));
    order->addWidget(button(this, "下移", [this] { OnDown(); }));
    order->addStretch(1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("可导入字段"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("已选择导入字段"), this), 0, 2);
    grid->addWidget(m_left, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(m_right, 1, 2);
    grid->addLayout(order, 1, 3);
    auto* find = new QHBoxLayout;
    find->addWidget(m_find, 1);
    find->addWidget(m_inLeft);
    find->addWidget(m_inRight);
    find->addWidget(button(this, "查找内容", [this] { OnFind(); }));
    find->addWidget(button(this, "保存模板", [this] { OnSaveTemplate(); }));
    grid->addLayout(find, 2, 0, 1, 4);

    // A double-click acts like the arrow buttons, on that list's current row.
    connect(m_left, &QListWidget::itemDoubleClicked, this, [this] { OnMoveRight(); });
    connect(m_right, &QListWidget::itemDoubleClicked, this, [this] { OnMoveLeft(); });
}

// Both lists are emptied, so earlier choices are dropped, and each caption keeps its id under
// Qt::UserRole. The list is filled from whatever came back, even when the fetch returned something
// other than 1.
bool ImportTemplatePage::load() {
    std::vector<std::pair<std::string, int32_t>> captions;
    int rc = core::FetchImportCaptions(ctx(), m_type, captions);
    m_left->clear();
    m_right->clear();
    for (auto& [caption, id] : captions) {
        auto* item = new QListWidgetItem(QString::fromStdString(caption), m_left);
        item->setData(Qt::UserRole, id);
    }
    return rc == 1;
}

// With all set, every entry is appended in order. Otherwise the current row goes to the end of the
// target and becomes current there, and the source keeps the same row or falls back to its last
// one. Taking row 4 of 5 leaves 4 entries and selects row 3; emptying the list gives -1, no
// selection.
void ImportTemplatePage::move(QListWidget* from, QListWidget* to, bool all) {
    if (all) {
        while (from->count() > 0) to->addItem(from->takeItem(0));
        return;
    }
    int row = from->currentRow();
    if (row < 0) return;
    to->addItem(from->takeItem(row));
    to->setCurrentRow(to->count() - 1);
    from->setCurrentRow(std::min(row, from->count() - 1));
}

void ImportTemplatePage::OnMoveRight() { move(m_left, m_right, false); }
void ImportTemplatePage::OnMoveLeft() { move(m_right, m_left, false); }
void ImportTemplatePage::OnMoveAllRight() { move(m_left, m_right, true); }
void ImportTemplatePage::OnMoveAllLeft() { move(m_right, m_left, true); }

// Reordering applies only to the chosen list, whose order becomes the template's column order. The
// first row and an empty selection stay put.
void ImportTemplatePage::OnUp() {
    int row = m_right->currentRow();
    if (row <= 0) return;
    m_right->insertItem(row - 1, m_right->takeItem(row));
    m_right->setCurrentRow(row - 1);
}

void ImportTemplatePage::OnDown() {
    int row = m_right->currentRow();
    if (row < 0 || row + 1 >= m_right->count()) return;
    m_right->insertItem(row + 1, m_right->takeItem(row));
    m_right->setCurrentRow(row + 1);
}

void ImportTemplatePage::OnFind() {
    const QString text = m_find->text().trimmed();
    if (text.isEmpty()) return ctx().OutputMessage(net::MsgTip, "请输入查找内容");
    QListWidget* list = m_inRight->isChecked() ? m_right : m_left;
    // From the entry after the current one, so a second search finds the next match.
    const int n = list->count();
    // Wraps round the list once: with 5 entries and row 2 current, rows 3, 4, 0, 1 and 2 are
    // tried. With no current row (-1) it starts at row 0. An empty list skips the loop and reports
    // no match.
    for (int i = 1; i <= n; ++i) {
        int row = (list->currentRow() + i) % n;
        if (list->item(row)->text().contains(text)) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row));
            return;
        }
    }
    ctx().OutputMessage(net::MsgTip, "没有找到 " + text.toStdString());
}

bool ImportTemplatePage::OnSaveTemplate() {
    if (m_right->count() == 0) {
        ctx().OutputMessage(net::MsgTip, "请选择导入字段");
        return false;
    }
    // Each caption ends in a NUL and one more NUL closes the list. The whole buffer, terminators
    // included, goes to InsertRowData as one row.
    std::string row;
    for (int i = 0; i < m_right->count(); ++i) {
        row += m_right->item(i)->text().toStdString();
        row.push_back('\0');
    }
    row.push_back('\0');
    // A filled template of the same name may be beside it: the user says where, and the
    // dialog asks before anything is replaced.
    const std::string target = Workbook::ChooseSavePath("信息导入模板");
    if (target.empty()) {
        ctx().OutputMessage(net::MsgTip, "未保存模板");
        return false;
    }
    Workbook x("信息导入模板", 0);
    bool ok = x.InitExce();
    if (ok) {
        x.SetNumberFormatLocal("@");
        x.SetFont("宋体", 1, 10);
        x.SetRowHigth(16);
        // The row is written only if the workbook started, and saved only if the row went in; any
        // failure is reported through errorText().
        ok = x.InsertRowData({row.data(), row.size()}) && x.SaveAs(target);
    }
    if (!ok) {
        ctx().OutputMessage(net::MsgError, "保存模板 " + x.errorText());
        return false;
    }
    m_lastSaved = QString::fromStdString(x.savedPath());
    // Written but not opened (no spreadsheet program on this desktop): the file is still there.
    if (m_show && !x.Show(1))
        ctx().OutputMessage(net::MsgTip, "已保存为 " + Workbook::shownName(x.savedPath()) + ", 但无法用桌面程序打开");
    else
        ctx().OutputMessage(net::MsgSuccess, "保存模板 " + Workbook::shownName(x.savedPath()));
    return true;
}
