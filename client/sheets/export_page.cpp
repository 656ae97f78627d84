/*
 * Exports a record view to a spreadsheet, either as shown or through a stored template of chosen
 * fields, and manages those templates. load fills the field grid and the template list from the
 * server, and picking a template checks its stored field ids in the grid. Add, rename and
 * change-fields write back to the server. OnExport sends the view mode to exportView, which writes
 * the visible rows or, for the all scope, the view's full query with its filter. It sends the
 * template mode to exportTemplate. Both exports report progress through ExportProgress and keep
 * the saved path on success.
 */
#include "client/sheets/export_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "client/controls/editable_grid.h"
#include "client/controls/row_table_model.h"
#include "client/core/context.h"
#include "client/core/filter.h"
#include "client/excel/sheet_export.h"
#include "client/sheets/page_kit.h"
#include "client/views/record_view.h"
#include "client/views/view_hub.h"

using sheets::button;
using sheets::ctx;
using sheets::kProgressRows;

namespace {

// A progress window for exports long enough to need one; its callback says whether to go on.
class ExportProgress {
public:
    // At kProgressRows rows or fewer, no dialog is made and the callback always says go on. Above
    // that, a window-modal dialog appears only once the work has lasted 300 ms.
    ExportProgress(int total, QWidget* parent) : m_total(total) {
        if (total <= kProgressRows) return;
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在导出..."), QStringLiteral("取消"), 0, total, parent);
        m_dialog->setWindowTitle(QStringLiteral("导出Execl"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(300);
    }
    std::function<bool(int)> callback() {
        // The callback captures this, so the ExportProgress must outlive every call. Here it sits
        // on the caller's stack for the whole export. Row counts past the total are clamped to the
        // dialog's maximum.
        return [this](int rows) {
            if (!m_dialog) return true;
            m_dialog->setValue(std::min(rows, m_total));
            return !m_dialog->wasCanceled();
        };
    }

private:
    int m_total;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

ExportPage::ExportPage(RecordView* view, uint16_t viewType, QWidget* parent)
    : QWidget(parent), m_view(view), m_viewType(viewType), m_fields(new EditableGrid(this)),
      m_templates(new QListWidget(this)), m_name(new QLineEdit(this)), m_rename(new QLineEdit(this)),
      m_jump(new QLineEdit(this)), m_highlight(new QLineEdit(this)),
      m_modeView(new QRadioButton(QStringLiteral("当前视图内容到Execl"), this)),
      m_modeTemplate(new QRadioButton(QStringLiteral("按模板设定导出"), this)),
      m_scopePage(new QRadioButton(this)), m_scopeAll(new QRadioButton(this)),
      m_grouped(new QCheckBox(QStringLiteral("保持表头分组"), this)),
      m_colour(new QCheckBox(QStringLiteral("对分组表头着色"), this)) {
    m_fields->SetCheckBoxes(true);
    m_fields->SetFullRowSelect(true);
    m_fields->SetRowHeight(20);
    // The columns hold the field, its Chinese caption, a column width and a font position, at 150,
    // 130, 70 and 70 pixels wide.
    const std::pair<const char*, int> columns[] = {{"可导出字段", 150}, {"中文名", 130}, {"列宽", 70}, {"字体位置", 70}};
    int col = 0;
    for (auto [title, width] : columns) m_fields->InsertColumn(col++, QString::fromUtf8(title), core::AlignLeft, width);
    m_grouped->setChecked(true);
    m_jump->setMaximumWidth(50);
    m_name->setMaxLength(39);
    m_rename->setMaxLength(39);

    auto* mode = new QGroupBox(QStringLiteral("导出方式"), this);
    auto* modeLay = new QVBoxLayout(mode);
    modeLay->addWidget(m_modeView);
    // The scope of the view export, a choice of its own below it.
    auto* scope = new QButtonGroup(this);
    scope->addButton(m_scopePage);
    scope->addButton(m_scopeAll);
    m_scopePage->setChecked(true);
    auto* scopeLay = new QVBoxLayout;
    scopeLay->setContentsMargins(20, 0, 0, 0);
    scopeLay->addWidget(m_scopePage);
    scopeLay->addWidget(m_scopeAll);
    modeLay->addLayout(scopeLay);
    // The scope applies only to the view export, so both scope buttons are disabled while the
    // template mode is on.
    connect(m_modeView, &QRadioButton::toggled, this, [this](bool on) {
        m_scopePage->setEnabled(on);
        m_scopeAll->setEnabled(on);
    });
    modeLay->addWidget(m_modeTemplate);
    modeLay->addWidget(m_grouped);
    modeLay->addWidget(m_colour);

    auto* tpl = new QGroupBox(QStringLiteral("导出模板"), this);
    auto* tplLay = new QGridLayout(tpl);
    tplLay->addWidget(m_templates, 0, 0, 1, 2);
    tplLay->addWidget(m_name, 1, 0);
    tplLay->addWidget(button(this, "添加模板", [this] { OnAddTemplate(); }), 1, 1);
    tplLay->addWidget(m_rename, 2, 0);
    tplLay->addWidget(button(this, "修改模板名", [this] { OnRenameTemplate(); }), 2, 1);
    tplLay->addWidget(button(this, "修改字段", [this] { OnChangeFields(); }), 3, 0);
    // Deleting is refused with a tip; a template can only be renamed or given other fields.
    tplLay->addWidget(button(this, "删除模板", [] {
                          ctx().OutputMessage(net::MsgTip, "导出模板不能删除, 可修改模板名和字段后继续使用");
                      }),
                      3, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(mode);
    left->addWidget(tpl, 1);
    left->addWidget(button(this, "导出Execl", [this] { OnExport(); }));

    auto* rows = new QHBoxLayout;
    rows->addWidget(button(this, "全选", [this] { m_fields->CheckAll(true); }));
    rows->addWidget(button(this, "反选", [this] { m_fields->CheckAll(false); }));
    // Moves the marked row up one and keeps the mark on it at its new index. Row 0, or a list of
    // fewer than two rows, does nothing.
    rows->addWidget(button(this, "上移", [this] {
        int r = m_fields->GetSelectionMark();
        if (r > 0 && m_fields->GetItemCount() >= 2) m_fields->SetSelectionMark(m_fields->MoveRow(r, r - 1, true));
    }));
    // Moves the marked row down one; the last row, no mark, or fewer than two rows does nothing.
    rows->addWidget(button(this, "下移", [this] {
        int r = m_fields->GetSelectionMark();
        if (r >= 0 && r + 1 < m_fields->GetItemCount() && m_fields->GetItemCount() >= 2)
            m_fields->SetSelectionMark(m_fields->MoveRow(r, r + 1, true));
    }));
    rows->addWidget(button(this, "选中上移", [this] { m_fields->MoveCheckedUp(); }));
    rows->addWidget(button(this, "选中下移", [this] { m_fields->MoveCheckedDown(); }));
    auto* rows2 = new QHBoxLayout;
    rows2->addWidget(m_jump);
    // Moves the marked row to the typed row number, clamped into 0 to count-1, so 99 in a 10-row
    // grid means row 9. With no marked row or a non-numeric entry, a tip shows instead.
    rows2->addWidget(button(this, "跳到", [this] {
        int r = m_fields->GetSelectionMark();
        bool ok = false;
        int to = m_jump->text().trimmed().toInt(&ok);
        if (r < 0 || !ok) return ctx().OutputMessage(net::MsgTip, "请选择要移动的行并填写目标行号");
        m_fields->SetSelectionMark(m_fields->MoveRow(r, std::clamp(to, 0, m_fields->GetItemCount() - 1), true));
    }));
    // Moves every checked row to the typed index. The upper bound stays at 0 or more, so an empty
    // grid still gives a valid clamp range.
    rows2->addWidget(button(this, "选中跳到", [this] {
        bool ok = false;
        int to = m_jump->text().trimmed().toInt(&ok);
        if (!ok) return ctx().OutputMessage(net::MsgTip, "请填写目标行号");
        m_fields->MoveCheckedRows(std::clamp(to, 0, std::max(m_fields->GetItemCount() - 1, 0)));
    }));
    rows2->addWidget(m_highlight, 1);
    rows2->addWidget(button(this, "高亮内容", [this] { m_fields->SetHighlightText(m_highlight->text().trimmed()); }));

    auto* right = new QVBoxLayout;
    right->addWidget(m_fields, 1);
    right->addLayout(rows);
    right->addLayout(rows2);

    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left);
    lay->addLayout(right, 1);

    // Picking a row applies that template's fields. The -1 sent when the selection is cleared is
    // ignored.
    connect(m_templates, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) OnSelectTemplate(row);
    });
}

// The grid is filled between beginChange and endChange so its model sees one change. Templates are
// requested only when the fields returned 1; otherwise rc2 takes the field result. The signal
// blocker keeps the clear and the new rows from applying a template. The page then starts in view
// mode with nothing selected, and returns true only when both requests returned 1.
bool ExportPage::load() {
    refreshScope();
    m_fields->listModel()->beginChange();
    int rc = core::FetchExportFields(ctx(), m_viewType, m_fields->table());
    m_fields->listModel()->endChange();
    std::vector<std::pair<std::string, int32_t>> tpls;
    int rc2 = rc == 1 ? core::FetchExportTemplates(ctx(), m_viewType, tpls) : rc;
    const QSignalBlocker block(m_templates);
    m_templates->clear();
    for (auto& [name, id] : tpls) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_templates);
        item->setData(Qt::UserRole, id);
    }
    m_templates->setCurrentRow(-1);
    m_modeView->setChecked(true);
    return rc == 1 && rc2 == 1;
}

void ExportPage::OnSelectTemplate(int index) {
    if (index < 0 || index >= m_templates->count()) return;
    // The same template again loads nothing, unless it is the only one (then a reload is the
    // only way back to its stored fields).
    if (index == m_loadedIndex && m_templates->count() > 1) return;
    std::string ids;
    // The counter counts every request sent, even a failed one, and fieldRequests exposes it. The
    // loaded index moves only on success, so a failed pick can be retried.
    ++m_fieldRequests;
    if (core::FetchTemplateFieldIds(ctx(), m_templates->item(index)->data(Qt::UserRole).toInt(), ids) != 1) return;
    m_loadedIndex = index;
    m_fields->CheckIds(QString::fromStdString(ids));
}

// Needs a name that CheckTemplateName accepts (any text it returns is shown as a tip) and at least
// one checked field. A negative id from the server leaves the list as it was. The new row is added
// with signals blocked, so adding it cannot start a field load.
void ExportPage::OnAddTemplate() {
    const std::string name = m_name->text().trimmed().toStdString();
    if (auto tip = core::CheckTemplateName(name); !tip.empty()) return ctx().OutputMessage(net::MsgTip, tip);
    std::string ids;
    if (m_fields->GetCheckedIds(ids) == 0) return ctx().OutputMessage(net::MsgTip, "请选择模板字段");
    int id = core::SaveExportTemplate(ctx(), m_viewType, name, ids);
    if (id < 0) return;
    const QSignalBlocker block(m_templates);
    auto* item = new QListWidgetItem(QString::fromStdString(name), m_templates);
    item->setData(Qt::UserRole, id);
}

// Needs a valid name, a current template, and a name not already in the list (exact match). Only a
// -1 from the server keeps the list from showing the new name; on success the rename box is
// emptied.
void ExportPage::OnRenameTemplate() {
    const QString name = m_rename->text().trimmed();
    if (auto tip = core::CheckTemplateName(name.toStdString()); !tip.empty()) return ctx().OutputMessage(net::MsgTip, tip);
    auto* item = m_templates->currentItem();
    if (!item) return ctx().OutputMessage(net::MsgTip, "请选择模板");
    if (!m_templates->findItems(name, Qt::MatchExactly).isEmpty()) return ctx().OutputMessage(net::MsgTip, "模板名重复");
    if (core::RenameExportTemplate(ctx(), m_viewType, item->data(Qt::UserRole).toInt(), name.toStdString()) == -1)
        return;
    item->setText(name);
    m_rename->clear();
}

// Stores the checked ids as the current template's fields. The grid already shows them, so nothing
// is reloaded.
void ExportPage::OnChangeFields() {
    auto* item = m_templates->currentItem();
    if (!item) return ctx().OutputMessage(net::MsgTip, "请选择模板");
    std::string ids;
    if (m_fields->GetCheckedIds(ids) == 0) return ctx().OutputMessage(net::MsgTip, "请选择模板字段");
    core::ChangeExportTemplate(ctx(), item->data(Qt::UserRole).toInt(), ids);
}

void ExportPage::OnExport() {
    if (m_modeTemplate->isChecked()) exportTemplate();
    else exportView();
}

// Counts come from the view given at construction or, without one, the hub's current view; with
// neither, both counts are 0. The all label shows the larger of the query total and the shown
// rows: a total of 250 with 100 on screen reads "全部 250 条". When the total is no more than the
// shown rows, the all choice is hidden and the page choice is checked, so a hidden choice never
// stays selected.
void ExportPage::refreshScope() {
    RecordView* view = m_view ? m_view : ViewHub::instance().current();
    int total = 0, pages = 0, current = 0, size = 0;
    if (view) view->GetPageInfo(total, pages, current, size);
    const int shown = view ? view->table().rowCount() : 0;
    m_scopePage->setText(QStringLiteral("当前页, %1 条").arg(shown));
    m_scopeAll->setText(QStringLiteral("全部 %1 条").arg(std::max(total, shown)));
    // One page holds everything: the two choices are the same.
    m_scopeAll->setVisible(total > shown);
    if (total <= shown) m_scopePage->setChecked(true);
}

void ExportPage::exportView() {
    RecordView* view = m_view ? m_view : ViewHub::instance().current();
    if (!view) return;
    refreshScope();
    std::string widths;
    // Builds a comma list of the view's column widths. The first column loses the lead width, so
    // 120 with a 20-pixel lead gives 100, and negatives become 0, giving for example "100,80,60".
    for (int c = 0; c < view->table().columnCount(); ++c) {
        int w = view->columnWidth(c) - (c == 0 ? view->leadWidth() : 0);
        widths += (c ? "," : "") + std::to_string(std::max(w, 0));
    }
    // An untitled view takes its parent's title for the sheet.
    QString title = view->windowTitle();
    if (title.isEmpty() && view->parentWidget()) title = view->parentWidget()->windowTitle();
    core::ExportOptions opt{m_grouped->isChecked(), m_colour->isChecked(), m_show};
    std::string saved;
    bool written = false;
    // The all scope counts only while visible, and refreshScope has just updated that. It sends
    // the view's filter condition to the server, with a progress window sized by the query total.
    // Otherwise only the rows already in the view's table are written.
    if (m_scopeAll->isChecked() && m_scopeAll->isVisible()) {
        int total = 0, dummy = 0;
        view->GetPageInfo(total, dummy, dummy, dummy);
        ExportProgress progress(total, this);
        const std::string condition = core::BuildQueryCondition(
            ViewHub::instance().attributes, m_viewType, [](int l, const std::string& t) { ctx().OutputMessage(l, t); });
        written = core::ExportViewQuery(ctx(), m_viewType, condition, view->table(), title.toStdString(), widths, opt, &saved,
                                        progress.callback());
    } else {
        written = core::ExportRows(ctx(), view->table(), title.toStdString(), widths, opt, &saved);
    }
    // m_lastSaved keeps its earlier value when nothing was written.
    if (written) m_lastSaved = QString::fromStdString(saved);
}

// A template must be selected. The view, if there is one, only supplies the row total for the
// progress window; with no view the total is 0 and no window shows. The filter condition comes
// from the hub's attributes for this view type, and its messages go to the output.
void ExportPage::exportTemplate() {
    auto* item = m_templates->currentItem();
    if (!item) return ctx().OutputMessage(net::MsgTip, "请选择导出模板");
    RecordView* view = m_view ? m_view : ViewHub::instance().current();
    const std::string condition = core::BuildQueryCondition(
        ViewHub::instance().attributes, m_viewType, [](int l, const std::string& t) { ctx().OutputMessage(l, t); });
    core::ExportOptions opt{m_grouped->isChecked(), m_colour->isChecked(), m_show};
    int total = 0, dummy = 0;
    if (view) view->GetPageInfo(total, dummy, dummy, dummy);
    ExportProgress progress(total, this);
    auto res = core::ExportTemplate(ctx(), m_viewType, item->data(Qt::UserRole).toInt(), item->text().toStdString(),
                                    condition, opt, progress.callback());
    // The saved path is taken only when the result says the file was written.
    if (res.written) m_lastSaved = QString::fromStdString(res.savedPath);
}
