/*
 * Builds the main window from the static kElements table: one ribbon panel per run of equal panel
 * names, a tabbed MDI work area, a left navigation dock with three pages and a bottom output dock.
 * Every ribbon id goes to OnCommand, which applies level and right checks to some ids and handles
 * Frame ids itself. It sends View ids to openView, which keeps one ViewTab per view class in
 * views_, and gives Module ids to shell::runCommand. initialize loads the tree, then the rights,
 * then the filter, while OnReconnect tears the session down and logs in again. currentView_, set
 * on tab activation, is the target of the highlight command.
 */
#include "client/app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMdiArea>
#include <QTabWidget>
#include <QToolButton>

#include "client/app/view_tab.h"
#include "client/app/login_dialog.h"
#include "client/app/navigation_pane.h"
#include "client/app/ribbon_bar.h"
#include "client/app/wait_cursor.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/output/output_pane.h"
#include "client/shell/registry.h"
#include "net/exchange.h"

namespace {

// Decides what OnCommand does with an element, and Edit becomes a ribbon line edit instead of a
// button.
enum class Kind {
    View,   // opens a record view
    Module, // a dialog of another module, run through the registry
    Frame,  // handled here
    Edit,
};

// One ribbon entry. Only View entries carry a viewClass; every other kind has nullptr there.
struct Element {
    const char* panel;
    int id;
    const char* label;
    Kind kind;
    const char* viewClass;
    const char* icon; // name in the icon theme (freedesktop naming)
};

constexpr int kOrganization = 40013;
constexpr int kParameters = 40056;
constexpr int kReconnect = 40081;
constexpr int kOutputWindow = 40071;
constexpr int kUserManagement = 40041;
constexpr int kShifts = 40068;
constexpr int kClearOutput = 40205;
constexpr int kSetHighlight = 40204;
constexpr int kHighlightText = 40203;
// The SQL text dialog's handler listens on this id; the ribbon element gets it so it can be reached.
constexpr int kSqlEditor = 40085;

// Order matters: the constructor opens a new panel whenever panel differs from the previous
// entry's, so entries of one panel must stay adjacent or that panel is added twice. Ids must be
// unique, because element() returns the first match.
const Element kElements[] = {
    {"基础功能", kOrganization, "组织架构(管)", Kind::Module, nullptr, "network-workgroup"},
    {"基础功能", kParameters, "参数设置(超)", Kind::Module, nullptr, "preferences-system"},
    {"基础功能", kReconnect, "重连服务器", Kind::Frame, nullptr, "network-transmit-receive"},
    {"基础功能", kOutputWindow, "输出窗口", Kind::Frame, nullptr, "utilities-terminal"},
    {"基础功能", 40157, "字典设置", Kind::Module, nullptr, "accessories-character-map"},
    {"基础功能", 40156, "首页提醒", Kind::View, "HomePageView", "go-home"},
    {"基础功能", kUserManagement, "用户管理", Kind::Module, nullptr, "system-users"},
    {"基础功能", 40210, "修改记录(超)", Kind::Module, nullptr, "appointment"},
    {"人事管理", 40019, "人事信息", Kind::View, "EmployeeView", "x-office-address-book"},
    {"人事管理", 40150, "劳动合同", Kind::View, "ContractView", "x-office-document"},
    {"人事管理", 40151, "人事异动", Kind::View, "PersonnelChangeView", "go-jump"},
    {"人事管理", 40032, "离职管理", Kind::View, "ResignationView", "system-log-out"},
    {"人事管理", 40201, "复职管理", Kind::View, "ReinstatementView", "edit-undo"},
    {"宿舍管理", 40143, "宿舍信息", Kind::Module, nullptr, "user-home"},
    {"宿舍管理", 40144, "宿舍概况", Kind::View, "DormitoryView", "x-office-drawing"},
    {"宿舍管理", 40145, "入住记录", Kind::View, "MoveInView", "go-next"},
    {"宿舍管理", 40146, "搬离记录", Kind::View, "MoveOutView", "go-previous"},
    {"宿舍管理", 40147, "水电登记", Kind::View, "MeterReadingView", "utilities-system-monitor"},
    {"宿舍管理", 40148, "员工费用", Kind::View, "DormitoryFeeView", "x-office-spreadsheet-template"},
    {"考勤管理", 40059, "日历设置", Kind::Module, nullptr, "x-office-calendar"},
    {"考勤管理", kShifts, "班次设计", Kind::Module, nullptr, "appointment-new"},
    {"考勤管理", 40070, "手动排班", Kind::View, "ScheduleView", "document-properties"},
    {"考勤管理", 40008, "请假", Kind::View, "LeaveView", "mail-message-new"},
    {"考勤管理", 40072, "休假", Kind::View, "TimeOffView", "weather-clear"},
    {"考勤管理", 40073, "加班", Kind::View, "OvertimeView", "weather-clear-night"},
    {"考勤管理", 40074, "出差", Kind::View, "TripView", "applications-internet"},
    {"考勤管理", 40075, "放假", Kind::View, "HolidayView", "face-smile"},
    {"考勤管理", 40080, "日考勤", Kind::View, "DailyAttendanceView", "appointment"},
    {"考勤管理", 40084, "月考勤", Kind::View, "MonthlyAttendanceView", "office-calendar"},
    {"考勤管理", 40079, "打卡数据", Kind::View, "PunchView", "media-flash"},
    {"薪资管理", 40139, "基础薪资", Kind::View, "BaseSalaryView", "x-office-spreadsheet"},
    {"薪资管理", 40142, "薪资调整", Kind::View, "SalaryAdjustmentView", "accessories-calculator"},
    {"薪资管理", 40140, "福利薪资", Kind::View, "WelfareView", "emblem-favorite"},
    {"薪资管理", 40141, "计件薪资", Kind::View, "PieceRateView", "package-x-generic"},
    {"薪资管理", 40087, "月  报  表", Kind::View, "MonthlySalaryView", "document-print-preview"},
    {"高级工具", 40026, "报表设计器", Kind::View, "ReportDesignerView", "applications-graphics"},
    {"高级工具", 40202, "报表中心", Kind::Module, nullptr, "system-file-manager"},
    {"高级工具", kSqlEditor, "SQL编辑器", Kind::Module, nullptr, "accessories-text-editor"},
    {"高级工具", kClearOutput, "清除输出窗", Kind::Frame, nullptr, "edit-clear"},
    {"高级工具", kSetHighlight, "视图高亮字体", Kind::Frame, nullptr, "edit-find"},
    {"高级工具", kHighlightText, "", Kind::Edit, nullptr, ""},
};

// Linear search. An unknown id gives nullptr, which OnCommand treats as nothing to do.
const Element* element(int id) {
    for (const Element& e : kElements)
        if (e.id == id) return &e;
    return nullptr;
}

const QString kAppTitle = QStringLiteral("DOZUV");
// Tooltip for buttons whose view class or module command is not registered.
const QString kLaterTip = QString::fromUtf8(shell::kNotYetProvided);

void tip(const QString& text) { output::OutputMessage(net::MsgTip, text); }

} // namespace

// Gives a class name only for View elements; Module, Frame, Edit or unknown ids give an empty
// string.
QString MainWindow::viewClassOf(int id) {
    const Element* e = element(id);
    return e && e->kind == Kind::View ? QString::fromLatin1(e->viewClass) : QString();
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(kAppTitle);
    resize(1280, 800);

    ribbon_ = new RibbonBar(QStringLiteral("VIRud"), this);
    ribbon_->setApplicationCommand(kShifts);
    // Starts empty, so the first entry always opens a panel, because every panel name in the table
    // is non-empty.
    const char* panel = "";
    for (const Element& e : kElements) {
        if (QString::fromUtf8(e.panel) != QString::fromUtf8(panel)) {
            ribbon_->addPanel(QString::fromUtf8(e.panel));
            panel = e.panel;
        }
        // The Edit entry gets an 80-wide line edit. Pressing Return in it runs the same handler as
        // the kSetHighlight button.
        if (e.kind == Kind::Edit) {
            QLineEdit* edit = ribbon_->addEdit(e.id, 80);
            edit->setToolTip(QStringLiteral("视图高亮字体"));
            connect(edit, &QLineEdit::returnPressed, this, [this] { OnCommand(kSetHighlight); });
        } else {
            ribbon_->addButton(e.id, QString::fromUtf8(e.label), QString::fromLatin1(e.icon));
        }
    }
    // Clicks on every button id arrive here through RibbonBar::command.
    connect(ribbon_, &RibbonBar::command, this, &MainWindow::OnCommand);
    setMenuWidget(ribbon_);

    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setTabsClosable(true);
    mdi_->setTabsMovable(true);
    mdi_->setDocumentMode(true);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);

    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    navigation_ = new NavigationPane(QStringLiteral("导航窗格"), this);
    // Later code fetches pages with tabs()->widget(shell::OrganizationTab) and the like, so these
    // tabs must be added in the order of the NavigationTab values.
    const std::pair<shell::NavigationTab, const char*> tabs[] = {
        {shell::OrganizationTab, "组织架构"}, {shell::FilterTab, "属性筛选"}, {shell::ReportTab, "报表功能"}};
    for (const auto& [tab, title] : tabs) {
        QWidget* page = shell::createNavigationPage(tab, navigation_);
        // A module that gives no page still gets an empty tab, so the indices after it stay
        // aligned.
        if (!page) page = new QWidget(navigation_);
        navigation_->addTab(page, QString::fromUtf8(title));
    }
    addDockWidget(Qt::LeftDockWidgetArea, navigation_);
    // A department clicked in the tree filters the record views. The two pages come from modules
    // that do not know each other, so they meet here, by name.
    QWidget* tree = navigation_->tabs()->widget(shell::OrganizationTab);
    QWidget* filter = navigation_->tabs()->widget(shell::FilterTab);
    // The string-based connect is made only when both ends declare the signal and slot, so a
    // placeholder page leaves the two panes unlinked.
    if (tree->metaObject()->indexOfSignal("departmentClicked(int,QString,QList<int>)") >= 0 &&
        filter->metaObject()->indexOfSlot("setDepartment(int,QString,QList<int>)") >= 0)
        connect(tree, SIGNAL(departmentClicked(int,QString,QList<int>)), filter,
                SLOT(setDepartment(int,QString,QList<int>)));

    output_ = new OutputPane(QStringLiteral("输出"), this);
    output_->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::BottomDockWidgetArea, output_);
    resizeDocks({navigation_}, {250}, Qt::Horizontal);
    resizeDocks({output_}, {140}, Qt::Vertical);

    // Runs once at construction and again from afterLogin once rights have been fetched.
    refreshCommandStates();
    // Replaceable login step: OnReconnect calls it, and only an Accepted dialog counts as a login.
    login_ = [](QWidget* parent) {
        LoginDialog dlg(parent);
        return dlg.exec() == QDialog::Accepted;
    };
}

MainWindow::~MainWindow() {
    // The work area outlives this object's members while Qt deletes the children; its last
    // activation signals must not reach them.
    disconnect(mdi_, nullptr, this, nullptr);
}

void MainWindow::refreshCommandStates() {
    for (const Element& e : kElements) {
        QToolButton* b = ribbon_->button(e.id);
        // Ids for which the ribbon returns no button are skipped.
        if (!b) continue;
        bool ready = true;
        if (e.kind == Kind::View) ready = shell::hasView(QString::fromLatin1(e.viewClass));
        if (e.kind == Kind::Module) ready = shell::hasCommand(e.id);
        // A view whose query right the user lacks is not offered at all.
        int group = 0, function = 0;
        std::string refusal;
        // A view is denied only when viewRight yields a group and function and CheckRight returns
        // 0. refusal then carries the reason for the tooltip.
        const bool denied = ready && e.kind == Kind::View &&
                            shell::viewRight(QString::fromLatin1(e.viewClass), group, function) &&
                            core::clientContext().CheckRight(static_cast<uint16_t>(group),
                                                             static_cast<uint16_t>(function), refusal) == 0;
        b->setEnabled(ready && !denied);
        // Not ready takes precedence over denied. Otherwise the label is shown simplified, so "月
        // 报  表" becomes "月 报 表".
        b->setToolTip(!ready ? kLaterTip
                      : denied ? QStringLiteral("没有权限 ") + QString::fromStdString(refusal)
                               : QString::fromUtf8(e.label).simplified());
    }
}

// A page that is not a shell::ServerPage, such as the empty placeholder, counts as loaded.
// Otherwise the result of loadFromServer is returned, with a wait cursor for its duration.
bool MainWindow::loadPage(int tab) {
    auto* page = dynamic_cast<shell::ServerPage*>(navigation_->tabs()->widget(tab));
    if (!page) return true;
    WaitCursor wait;
    return page->loadFromServer();
}

bool MainWindow::initialize() {
    auto& ctx = core::clientContext();
    // The tree, then the rights, then the filter; each is loaded once. The output pane already
    // exists, so the requests' own reports have somewhere to go.
    if (!loadPage(shell::OrganizationTab)) {
        output::messageBox(QStringLiteral("初始化组织架构失败"), this);
        return false;
    }
    // Only 1 counts as success from FetchAppRights.
    if (fetchRights() != 1) {
        output::messageBox(QStringLiteral("资源初始化失败"), this);
        return false;
    }
    // The filter's result is ignored: its failure does not stop initialization.
    loadPage(shell::FilterTab);
    emit shell::Bus::instance().loggedIn();
    // Reported after the panes have reloaded (their requests may clear the pane). The login
    // itself was reported before there was a pane to show it.
    output::OutputMessage(net::MsgSuccess, QStringLiteral("登陆 %1").arg(QString::fromStdString(ctx.userName)));
    reportRights();
    // The user-management button shows the logged-in name until OnReconnect resets it.
    ribbon_->setText(kUserManagement, QString::fromStdString(ctx.userName));
    afterLogin();
    return true;
}

int MainWindow::fetchRights() {
    WaitCursor wait;
    auto& ctx = core::clientContext();
    return core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights);
}

void MainWindow::reportRights() {
    output::OutputMessage(net::MsgSuccess, QStringLiteral("获取应用权限 %1项")
                                               .arg(core::clientContext().rights.table().size()));
}

void MainWindow::OnCommand(int id) {
    const Element* e = element(id);
    if (!e) return;
    auto& ctx = core::clientContext();
    switch (id) {
    case kOrganization:
        // Level 0 is refused here, while kParameters below accepts only level 2.
        if (ctx.level == 0) {
            tip(QStringLiteral("设置组织架构 需要管理员 或 超级管理员权限"));
            return;
        }
        break;
    case kParameters:
        if (ctx.level != 2) {
            tip(QStringLiteral("设置全局参数 需要超级管理员权限"));
            return;
        }
        break;
    case 40143:
        // These module commands need a specific right. When the right is missing, OnCommand
        // returns without showing a tip of its own.
        if (!ctx.HasRight(76, 4)) return;
        break;
    case 40059:
        if (!ctx.HasRight(3, 4)) return;
        break;
    case kShifts:
        if (!ctx.HasRight(24, 4)) return;
        break;
    case kReconnect: OnReconnect(); return;
    case kOutputWindow: output_->setVisible(!output_->isVisible()); return;
    case kClearOutput: clearOutputCommand(); return;
    case kSetHighlight: setHighlightText(); return;
    default: break;
    }
    // Ids that pass the switch are dispatched by kind. The Edit id matches neither branch and does
    // nothing.
    if (e->kind == Kind::View)
        openView(QString::fromLatin1(e->viewClass));
    else if (e->kind == Kind::Module)
        shell::runCommand(id, this);
}

ViewTab* MainWindow::openView(const QString& viewClass) {
    ViewTab* open = views_.value(viewClass);
    // A tab that is still open is reused and brought forward. A closing one is replaced, and the
    // new tab overwrites its entry in views_.
    if (open && !open->isClosing()) {
        open->show();
        mdi_->setActiveSubWindow(open);
        return open;
    }
    QWidget* view = shell::createView(viewClass, nullptr);
    // No registered view class gives nullptr, and no tab is made.
    if (!view) return nullptr;
    auto* child = new ViewTab(viewClass);
    child->setWidget(view);
    // Falls back to the table label, simplified, when the view has no title of its own.
    if (view->windowTitle().isEmpty()) {
        for (const Element& e : kElements)
            if (e.viewClass && viewClass == QLatin1String(e.viewClass))
                view->setWindowTitle(QString::fromUtf8(e.label).simplified());
    }
    child->setWindowTitle(view->windowTitle());
    // The tab title then follows later title changes of the view.
    connect(view, &QWidget::windowTitleChanged, child, &QWidget::setWindowTitle);
    mdi_->addSubWindow(child);
    views_.insert(viewClass, child);
    child->show();
    mdi_->setActiveSubWindow(child);
    return child;
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* w) {
    QWidget* view = w ? w->widget() : nullptr;
    // With no active tab w is null, and the title is just kAppTitle.
    setWindowTitle(w ? w->windowTitle() + QStringLiteral(" - ") + kAppTitle : kAppTitle);
    // The bus hears only real changes, so reactivating the same view emits nothing.
    if (view == currentView_) return;
    currentView_ = view;
    emit shell::Bus::instance().currentViewChanged(view);
}

void MainWindow::setHighlightText() {
    if (!currentView_) return;
    const QString text = ribbon_->edit(kHighlightText)->text().trimmed();
    // Every view has a highlight of its own: one opened after the last change has none yet.
    static const char* const kViewHighlight = "dozuvHighlightText";
    // The stored text is per view. For example, if view A holds "张" and the user switches to B and
    // presses Return with "张", B has none yet, so the text is broadcast again.
    if (currentView_->property(kViewHighlight).toString() == text) return;
    currentView_->setProperty(kViewHighlight, text);
    auto& ctx = core::clientContext();
    // Also kept in the client context for code that reads it there.
    ctx.highlightText = text.toStdString();
    emit shell::Bus::instance().highlightTextChanged(text);
    currentView_->update();
}

void MainWindow::clearOutputCommand() {
    output::ClearOutput();
    // The output is always cleared. The packet is sent only when the highlight edit holds text.
    if (ribbon_->edit(kHighlightText)->text().isEmpty()) return;
    net::NetPacket p(0x05, 0x1B);
    int status;
    {
        WaitCursor wait;
        // The wait cursor covers only the send.
        status = net::SendCommand(core::clientContext().conn, p, "清除输出窗内容", false);
    }
    // Only statuses 1 and 2 change the organization button's small image; any other status leaves
    // it as it was.
    if (status == 1) ribbon_->setSmallImage(kOrganization, 0);
    if (status == 2) ribbon_->setSmallImage(kOrganization, 35);
    update();
}

void MainWindow::closeSessionWindows() {
    // Every window of the session goes, whatever it would rather do: what it shows was fenced to
    // the previous user's rights.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        sub->close();
        // A ViewTab whose close took effect is left to that close. Any other subwindow is hidden
        // and deleted later, even if it refused to close.
        if (auto* child = qobject_cast<ViewTab*>(sub); !child || !child->isClosing()) {
            sub->hide();
            sub->deleteLater();
        }
    }
    // Emptied, so the next openView of any class builds a new tab.
    views_.clear();
    // Forms opened beside the frame (not modal, so they can be open now).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<QDialog*>(w)) w->close();
    // Cleared and broadcast, so the highlight command has no target until a tab is activated.
    currentView_ = nullptr;
    emit shell::Bus::instance().currentViewChanged(nullptr);
}

void MainWindow::reloadSessionWindows() {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* child = qobject_cast<ViewTab*>(sub);
        // Closing tabs and subwindows without a widget are skipped.
        if ((child && child->isClosing()) || !sub->widget()) continue;
        QWidget* view = sub->widget();
        // Only views that declare an invokable reloadAfterLogin() are reloaded; others are left
        // untouched.
        if (view->metaObject()->indexOfMethod("reloadAfterLogin()") >= 0)
            QMetaObject::invokeMethod(view, "reloadAfterLogin");
    }
}

void MainWindow::OnReconnect() {
    const QString op = QStringLiteral("重连服务器 ");
    auto& ctx = core::clientContext();
    // Read before userId is reset to -1 below, so the new login can be compared with it.
    const int previousUser = ctx.userId;
    ribbon_->setText(kUserManagement, QStringLiteral("用户管理"));
    output::ClearOutput();
    output::OutputMessage(net::MsgInfo, op + QStringLiteral("资源重置..."));
    ctx.userId = -1;
    // The tree and the filter pane drop what came from the old session.
    emit shell::Bus::instance().disconnected();
    ctx.rights.clear();
    ctx.conn.close();
    mdi_->viewport()->update();
    // On failure the session stays torn down: no user, no rights, the connection closed, while the
    // old windows remain.
    if (!ctx.conn.create()) {
        output::OutputMessage(net::MsgError, op + QStringLiteral("通讯模块初始化失败"));
        return;
    }
    // Whoever types in the login dialog does not yet see the windows behind it.
    mdi_->hide();
    const bool loggedIn = login_(this);
    mdi_->show();
    if (!loggedIn) {
        // Nobody logged in: keep no half-made socket around, so every request reports the loss.
        ctx.conn.close();
        return;
    }
    // Someone else at the keyboard must not meet the previous user's rows, forms or panels.
    const bool sameUser = previousUser > 0 && ctx.userId == previousUser;
    if (!sameUser) closeSessionWindows();
    // On a rights failure a different user's windows are already gone, and the same user's are
    // closed now, so nothing stays open under stale rights. loggedIn is not emitted.
    if (fetchRights() != 1) {
        if (sameUser) closeSessionWindows();
        return;
    }
    // Unlike initialize, page load failures are not checked here.
    loadPage(shell::OrganizationTab);
    loadPage(shell::FilterTab);
    emit shell::Bus::instance().loggedIn();
    // The same user finds the windows as they were, reloaded under the rights the server gives now.
    if (sameUser) reloadSessionWindows();
    reportRights();
    ribbon_->setText(kUserManagement, QString::fromStdString(ctx.userName));
    output::OutputMessage(net::MsgSuccess, op);
    afterLogin();
}

// Re-evaluates the buttons under the current rights, then opens each login view, reusing any tab
// already open.
void MainWindow::afterLogin() {
    refreshCommandStates();
    for (const QString& viewClass : shell::loginViews()) openView(viewClass);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // A notice only: the server sends nothing back. A lost connection is reported by the send.
    net::NetPacket p(0x01, 0x02);
    // The send's result is ignored, and the window always closes.
    net::SendPacket(core::clientContext().conn, p);
    e->accept();
}
