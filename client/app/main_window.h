#pragma once
// The main window: the ribbon and its commands, the navigation pane, the output pane and the
// tabbed work area with one window per record view.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class RibbonBar;
class NavigationPane;
class OutputPane;
class ViewTab;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Runs the login dialog for a reconnect; true when someone logged in.
    using LoginRunner = std::function<bool(QWidget* parent)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The part of creation that talks to the server: rights, then the panes reload.
    bool initialize();

    void OnCommand(int id);
    void OnReconnect();
    // Opens the window of a view class, or brings the open one forward.
    ViewTab* openView(const QString& viewClass);
    void refreshCommandStates();

    void setLoginRunner(LoginRunner run) { login_ = std::move(run); }

    RibbonBar* ribbon() const { return ribbon_; }
    NavigationPane* navigationPane() const { return navigation_; }
    OutputPane* outputPane() const { return output_; }
    QMdiArea* mdiArea() const { return mdi_; }
    QWidget* currentView() const { return currentView_; }

    // The view class a ribbon command opens, empty for other commands.
    static QString viewClassOf(int commandId);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void onSubWindowActivated(QMdiSubWindow* w);
    int fetchRights();
    // Loads a navigation page that comes from the server; true when it has nothing to load.
    bool loadPage(int tab);
    // The ribbon follows the new user's rights; views meant to greet them open.
    void afterLogin();
    void reportRights();
    void setHighlightText();
    void clearOutputCommand();
    // After a login as someone else: every record view, form and panel of the old session closes.
    void closeSessionWindows();
    // After a login as the same user: open windows ask the server again.
    void reloadSessionWindows();

    RibbonBar* ribbon_;
    NavigationPane* navigation_;
    OutputPane* output_;
    QMdiArea* mdi_;
    QHash<QString, QPointer<ViewTab>> views_;
    QPointer<QWidget> currentView_;
    LoginRunner login_;
};
