#include "client/views/record_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "client/controls/header_notice.h"
#include "client/core/context.h"
#include "client/core/organization_tree.h"
#include "client/shell/registry.h"
#include "client/views/view_settings_dialog.h"
#include "client/views/field_extension_dialog.h"
#include "client/views/record_history_dialog.h"
#include "client/views/view_hub.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }
// The view that fetched audit state last, so a second click on the same row fetches nothing.
const RecordView* g_lastAuditView = nullptr;
// "修改记录": the chosen record's change history.
constexpr int kCmdHistory = 40211;

// Opens the history of the marked (else the first checked) record.
void showHistory(RecordView& view) {
    const int mark = view.GetSelectionMark();
    const auto ids = view.ChosenIds();
    const long id = mark >= 0 ? static_cast<long>(view.GetItemData(mark)) : ids.empty() ? 0 : static_cast<long>(ids.front());
    if (id <= 0) {
        ctx().OutputMessage(net::MsgTip, "修改记录 请选择记录");
        return;
    }
    RecordHistoryDialog dlg(view.viewType(), static_cast<int32_t>(id), &view);
    if (dlg.loaded()) dlg.exec();
}
} // namespace

RecordView::RecordView(QWidget* parent) : RecordList(parent) {
    std::memset(mask_, '0', 50);
    mask_[50] = 0;
    SetGridLines(true);
    SetCheckBoxes(true);
    SetRowHeight(22);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(&shell::Bus::instance(), &shell::Bus::currentViewChanged, this, [this](QWidget* w) {
        if (w == this) becomeCurrent();
    });
    connect(&shell::Bus::instance(), &shell::Bus::highlightTextChanged, this, [this](const QString& t) {
        if (ViewHub::instance().current() == this && t != highlightText()) SetHighlightText(t);
    });
    // A changed filter (a cell of the attribute pane, a department clicked in the tree, the
    // line's clear link) applies at once to the view in front; others follow when they come
    // forward.
    connect(&ViewHub::instance(), &ViewHub::filterChanged, this, [this] {
        if (initialised_ && ViewHub::instance().current() == this) queryPage(1, false);
    });
    header_->viewport()->installEventFilter(this);
    // Forms add their records to these rows and deletes take them away; the page figures follow,
    // so 数据量 is not left at what the last query counted.
    connect(model_, &QAbstractItemModel::modelReset, this, &RecordView::followRowCount);
}

void RecordView::followRowCount() {
    const int rows = table_.rowCount();
    const int delta = rows - shownRows_;
    shownRows_ = rows;
    if (quiet_ > 0 || delta == 0 || pageSize_ <= 0) return;
    core::PagingState ps{std::max(0, total_ + delta), 0, current_, pageSize_};
    ps.pages = (ps.total + ps.pageSize - 1) / ps.pageSize;
    // A first record added to an empty view is on page 1; a page emptied by deletes is gone.
    if (ps.current < 1 && ps.total > 0) ps.current = 1;
    setPaging(ps);
}

bool RecordView::eventFilter(QObject* watched, QEvent* e) {
    // Clicks on the filter line above the titles are not clicks on a title (which would sort).
    if (watched == header_->viewport() && HeaderNoticeHeight(header_) > 0) {
        const auto t = e->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
            const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
            if (pos.y() < HeaderNoticeHeight(header_)) {
                if (t == QEvent::MouseButtonRelease && HeaderNoticeLinkRect(header_).contains(pos))
                    ViewHub::instance().clearFilters();
                return true;
            }
        }
    }
    return RecordList::eventFilter(watched, e);
}

void RecordView::showFilterLine() {
    applied_ = ViewHub::instance().filterDescription(viewType_);
    SetHeaderNotice(header_, applied_.isEmpty() ? QString() : QStringLiteral("筛选: ") + applied_,
                    QStringLiteral("清除筛选"));
}

RecordView::~RecordView() {
    if (g_lastAuditView == this) g_lastAuditView = nullptr;
    if (ViewHub::instance().current() == this) ViewHub::instance().setCurrent(nullptr);
}

void RecordView::setMaskPositions(std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [from, to] : ranges)
        for (int p = from; p <= to; ++p) mask_[p - 1] = '1';
}

void RecordView::becomeCurrent() {
    if (ViewHub::instance().current() == this) return;
    ViewHub::instance().setCurrent(this);
    // The filter changed while another view was in front: this one shows what it says now.
    if (initialised_ && applied_ != ViewHub::instance().filterDescription(viewType_)) queryPage(1, false);
}

void RecordView::showEvent(QShowEvent* e) {
    RecordList::showEvent(e);
    if (!initialised_) QTimer::singleShot(0, this, [this] { OnInitialUpdate(); });
}

void RecordView::focusInEvent(QFocusEvent* e) {
    RecordList::focusInEvent(e);
    becomeCurrent();
}

void RecordView::OnInitialUpdate() {
    if (initialised_) return;
    initialised_ = true;
    if (!LoadColumns()) return;
    queryPage(1, false);
}

void RecordView::reloadAfterLogin() {
    if (!initialised_) return;
    if (!ctx().HasRight(viewType_, 4) || !LoadColumns()) {
        QuietRows quiet(*this);
        DeleteAllItems();
        SetPageInfo(0, 0, 0, 0);
        return;
    }
    queryPage(current_ > 0 ? current_ : 1, true);
}

void RecordView::headerClicked(int col) {
    // The rows on screen are one page of many: sorting them would show, say, the latest punch of
    // the page as the latest of all. The server orders the whole view and page 1 comes back.
    if (pages_ <= 1 || col < 0 || col >= table_.columnCount()) {
        sortColumn_ = -1;
        RecordList::headerClicked(col);
        return;
    }
    sortState_ = table_.TakeSortState(col, sortFlavour());
    sortColumn_ = col;
    queryPage(1, false);
    header_->viewport()->update();
}

bool RecordView::LoadColumns() {
    QuietRows quiet(*this);
    std::vector<core::ColumnDef> cols;
    if (!core::FetchViewColumns(ctx(), viewType_, cols)) return false;
    sortColumn_ = -1; // the columns may be others now
    DeleteAllItems();
    DeleteAllColumns();
    for (const auto& c : cols) {
        int at = InsertColumn(table_.columnCount(), QString::fromStdString(c.title), c.align, c.width);
        table_.column(at).data = c.flag ? 0x10000u : 0u;
    }
    return true;
}

bool RecordView::QueryPage(int page) { return queryPage(page, false); }

bool RecordView::queryPage(int page, bool keepPane) {
    if (!ctx().HasRight(viewType_, 4)) return false;
    QuietRows quiet(*this); // the figures come from the query
    auto condition = [this] {
        std::string c = core::BuildQueryCondition(ViewHub::instance().attributes, viewType_,
                                                  [](int l, const std::string& t) { ctx().OutputMessage(l, t); });
        return core::AddDepartmentCondition(c, ViewHub::instance().departmentIds());
    };
    // The highlighted record stays highlighted when the new rows still hold it (a refresh, a
    // sort whose first page keeps it); otherwise no row is marked.
    const int oldMark = GetSelectionMark();
    const int32_t markedId = oldMark >= 0 ? GetItemData(oldMark) : 0;
    core::PagingState ps;
    bool ok;
    // A page beyond the last (rows deleted meanwhile, elsewhere too) shows the last page instead.
    for (int attempt = 0;; ++attempt) {
        model_->beginChange();
        table_.DeleteAllRows();
        ps.sortColumn = sortColumn_;
        ps.sortState = sortState_;
        ok = core::RunPagedQuery(ctx(), viewType_, page, condition, table_, ps, !keepPane && attempt == 0);
        if (ok && sortColumn_ >= 0) {
            // A column the server cannot order by (a computed one) is sorted here, page by page.
            if (ps.sorted)
                table_.MarkSorted(sortColumn_, sortState_);
            else
                table_.SortRows(sortColumn_, sortState_);
        }
        model_->endChange();
        if (!ok || attempt > 0 || ps.pages < 1 || page <= ps.pages) break;
        page = ps.pages;
    }
    hasAuditId_ = false;
    showFilterLine();
    if (oldMark >= 0)
        if (const int row = FindRowById(markedId); row >= 0) SetSelectionMark(row);
    if (!ok) {
        SetPageInfo(0, 0, 0, 0);
        return false;
    }
    setPaging(ps);
    return true;
}

void RecordView::setPaging(const core::PagingState& ps) {
    SetPageInfo(ps.total, ps.pages, std::min(ps.current, ps.pages), ps.pageSize);
}

void RecordView::SetPageInfo(int total, int pages, int current, int pageSize) {
    shownRows_ = table_.rowCount();
    total_ = total;
    pages_ = pages;
    current_ = current;
    pageSize_ = pageSize;
    emit pageInfoChanged();
    if (ViewHub::instance().current() == this) emit ViewHub::instance().pageInfoChanged();
}

void RecordView::GetPageInfo(int& total, int& pages, int& current, int& pageSize) const {
    total = total_;
    pages = pages_;
    current = current_;
    pageSize = pageSize_;
}

std::string RecordView::ChosenIdText() const {
    std::string ids;
    if (table_.GetCheckedIds(ids) >= 2) return ids;
    int mark = GetSelectionMark();
    return mark >= 0 ? std::to_string(GetItemData(mark)) : std::string();
}

std::vector<unsigned long> RecordView::ChosenIds() const {
    std::vector<unsigned long> ids;
    table_.GetCheckedIds(ids);
    if (ids.empty() && GetSelectionMark() >= 0)
        ids.push_back(static_cast<unsigned long>(static_cast<uint32_t>(GetItemData(GetSelectionMark()))));
    return ids;
}

void RecordView::openEditor(int mode, const QString& ids) { shell::openRecordEditor(viewType_, this, mode, ids); }

bool RecordView::commandReady(int id) const {
    switch (id) {
    case CMD_ADD:
    case CMD_MODIFY:
    case CMD_CALCULATE: return shell::hasRecordEditor(viewType_);
    // The reinstatement form is the reinstatement view's editor.
    case CMD_REINSTATE: return shell::hasRecordEditor(16);
    case CMD_EXPORT:
    case CMD_PATCHCARD: return shell::hasCommand(id);
    default: return true;
    }
}

void RecordView::AddRecord() {
    if (!ctx().HasRight(viewType_, 1)) return;
    openEditor(1, QString());
}

void RecordView::ModifyRecord() {
    if (!ctx().HasRight(viewType_, 3)) return;
    std::string ids = ChosenIdText();
    if (ids.empty()) {
        ctx().OutputMessage(net::MsgTip, (modifyOpName_ + modifyTip_).toStdString());
        return;
    }
    openEditor(3, QString::fromStdString(ids));
}

void RecordView::Calculate() {}
void RecordView::Reinstate() {}

void RecordView::ExtendFields() {
    // The payroll module, when built, shows computed fields and formulas beside the extensions.
    if (!shell::runCommand(CMD_EXTEND, this)) {
        FieldExtensionDialog dlg(viewType_, this);
        dlg.exec();
    }
    // Fields added or removed there are columns of this view.
    if (LoadColumns()) QueryPage(current_ > 0 ? current_ : 1);
}

void RecordView::PatchCard() {
    // The punch-data dialog belongs to the attendance module, which registers it by command id.
    shell::runCommand(CMD_PATCHCARD, this);
}

void RecordView::DeleteRecords() {
    if (!ctx().HasRight(viewType_, 2)) return;
    std::string ids = ChosenIdText();
    if (ids.empty()) {
        ctx().OutputMessage(net::MsgTip, "删除操作 请选择要删除的项");
        return;
    }
    std::vector<int32_t> chosen;
    for (unsigned long id : ChosenIds()) chosen.push_back(static_cast<int32_t>(static_cast<uint32_t>(id)));
    QMessageBox box(QMessageBox::Question, QStringLiteral("数据无价"),
                    QString::fromStdString(core::DeleteQuestion(table_, chosen)), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    if (box.exec() != QMessageBox::Ok) return;
    // The rows the server removed go from the list, and the figures follow them (fewer pages
    // may be left than the one shown).
    model_->beginChange();
    core::DeleteRecords(ctx(), viewType_, ids, table_);
    model_->endChange();
}

void RecordView::AuditStep(int step) {
    if (viewType_ == 8 || step < 1 || step > 6) return;
    if (!ctx().HasRight(viewType_, static_cast<uint16_t>(step + 9))) return;
    auto ids = ChosenIds();
    if (ids.empty()) {
        ctx().OutputMessage(net::MsgError, "请选择要审核的项");
        return;
    }
    std::string text = ViewHub::instance().auditText(step).toStdString();
    model_->beginChange();
    core::BatchResult r = core::RunAuditStep(ctx(), viewType_, step, text, ids, table_);
    model_->endChange();
    ViewHub::instance().setAuditText(step, QString::fromStdString(text));
    // Rows of a type without a key field cannot be refreshed one by one: the page is reloaded
    // instead, keeping the audit's summary in the pane.
    if (r.succeeded > 0 && !core::KeyFieldOf(viewType_)) queryPage(current_ > 0 ? current_ : 1, true);
}

void RecordView::cellClicked(const QModelIndex& index) {
    RecordList::cellClicked(index);
    becomeCurrent();
    viewport()->update();
    if (index.isValid()) fetchAuditState(index.row());
}

void RecordView::markMoved(int row) {
    // Down, Home, End or a click: the audit buttons describe the record now highlighted.
    if (row >= 0) fetchAuditState(row);
}

void RecordView::fetchAuditState(int row) {
    if (row < 0 || row >= GetItemCount() || !maskAt(8)) return;
    emit ViewHub::instance().pageInfoChanged(); // modify and delete become available
    if (viewType_ == 8 || viewType_ == 17) return;
    // Keyed by the record, not its row: after a sort or a page change the same row holds
    // another record whose state must be fetched.
    const int32_t id = GetItemData(row);
    if (g_lastAuditView == this && hasAuditId_ && lastAuditId_ == id) return;
    hasAuditId_ = true;
    lastAuditId_ = id;
    g_lastAuditView = this;
    core::AuditState st;
    if (!core::FetchAuditState(ctx(), viewType_, id, st)) return;
    if (st.steps < 0 || st.steps > 6) return;
    for (int i = 1; i <= 6; ++i) {
        bool on = i <= st.steps;
        QString text = on ? QString::fromStdString(core::AuditButtonText(i, st.done[i - 1]))
                          : ViewHub::instance().auditText(i);
        ViewHub::instance().setAudit(i, text, on);
    }
}

void RecordView::mouseDoubleClickEvent(QMouseEvent* e) {
    RecordList::mouseDoubleClickEvent(e);
    if (maskAt(3)) RunCommand(CMD_MODIFY);
}

QList<QPair<int, QString>> RecordView::ContextMenuEntries() const {
    QList<QPair<int, QString>> m = {
        {CMD_REFRESH, "刷新"}, {CMD_FIRST, "首页"},       {CMD_LAST, "尾页"},        {CMD_PREV, "上一页"},
        {CMD_NEXT, "下一页"},  {CMD_SELECTALL, "全选"},   {CMD_INVERT, "反选"},      {CMD_SETTING, "设置"},
        {CMD_EXTEND, "字段扩展"}, {CMD_EXPORT, "导出Execl"}, {CMD_ADD, "添加记录"}, {CMD_MODIFY, "修改"},
        {CMD_DELETE, "删除"}, {CMD_REINSTATE, "复职"},    {CMD_CALCULATE, "计算"},  {CMD_PATCHCARD, "补卡"},
    };
    auto drop = [&](int id) { m.removeIf([id](const QPair<int, QString>& e) { return e.first == id; }); };
    if (!maskAt(7)) drop(CMD_PATCHCARD);
    if (!maskAt(6)) drop(CMD_CALCULATE);
    if (!maskAt(5)) drop(CMD_REINSTATE);
    if (!maskAt(4)) drop(CMD_DELETE);
    if (!maskAt(2)) drop(CMD_ADD);
    if (!maskAt(3)) drop(CMD_MODIFY);
    if (maskAt(8) && GetSelectionMark() >= 0) {
        for (int i = 1; i <= 6 && ViewHub::instance().auditEnabled(i); ++i)
            m.append({CMD_AUDIT1 + i - 1, ViewHub::instance().auditText(i)});
    }
    m.append({kCmdHistory, "修改记录"});
    if (current_ <= 1) {
        drop(CMD_FIRST);
        drop(CMD_PREV);
    }
    if (current_ >= pages_) {
        drop(CMD_LAST);
        drop(CMD_NEXT);
    }
    return m;
}

void RecordView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    for (const auto& [id, text] : ContextMenuEntries()) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        if (!commandReady(id)) {
            a->setEnabled(false);
            a->setStatusTip(QString::fromUtf8(shell::kNotYetProvided));
        }
    }
    if (QAction* chosen = menu.exec(e->globalPos())) RunCommand(chosen->data().toInt());
}

bool RecordView::RunCommand(int id) {
    if (!commandReady(id)) {
        ctx().OutputMessage(net::MsgTip, shell::kNotYetProvided);
        return true;
    }
    switch (id) {
    case CMD_REFRESH: QueryPage(1); break;
    case CMD_FIRST:
        if (current_ > 1) QueryPage(1);
        break;
    case CMD_LAST:
        if (current_ < pages_) QueryPage(pages_);
        break;
    case CMD_PREV:
        if (current_ > 1) QueryPage(current_ - 1);
        break;
    case CMD_NEXT:
        if (current_ >= 1 && current_ < pages_) QueryPage(current_ + 1);
        break;
    case CMD_SELECTALL: CheckAll(true); break;
    case CMD_INVERT: CheckAll(false); break;
    case CMD_SETTING: {
        {
            ViewSettingsDialog dlg(viewType_, this);
            dlg.exec();
        }
        // Rows come back in the layout just saved; titles laid out before it would no longer
        // sit over their cells.
        if (LoadColumns()) QueryPage(current_ > 0 ? current_ : 1);
        break;
    }
    case CMD_EXTEND: ExtendFields(); break;
    case CMD_EXPORT: shell::runCommand(CMD_EXPORT, this); break;
    case CMD_ADD: AddRecord(); break;
    case CMD_MODIFY: ModifyRecord(); break;
    case CMD_DELETE: DeleteRecords(); break;
    case CMD_REINSTATE: Reinstate(); break;
    case CMD_CALCULATE: Calculate(); break;
    case CMD_PATCHCARD: PatchCard(); break;
    case kCmdHistory: showHistory(*this); break;
    default:
        if (id >= CMD_AUDIT1 && id < CMD_AUDIT1 + 6) {
            AuditStep(id - CMD_AUDIT1 + 1);
            break;
        }
        return false;
    }
    return true;
}
