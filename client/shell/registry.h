#pragma once
// How the main frame finds windows that other modules build, without linking to them directly:
// each module registers its record views and navigation pages once at start-up, and the
// frame asks for them by the view class name of its document templates.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace shell {

// What a command says while the window or form it opens is not built yet: the ribbon shows it as
// the tooltip of its disabled button, the record views' commands write it as a tip. Whether a
// command is built is decided by what is registered below, so registering is all it takes.
inline constexpr const char* kNotYetProvided = "此功能尚未提供，将在后续版本中开放";

using WidgetFactory = std::function<QWidget*(QWidget* parent)>;

// Record views and other MDI windows, by class name ("EmployeeView", "HomePageView", ...).
void registerView(const QString& viewClass, WidgetFactory create);
bool hasView(const QString& viewClass);
QWidget* createView(const QString& viewClass, QWidget* parent); // nullptr when not registered

// The three tabs of the navigation pane.
enum NavigationTab { OrganizationTab = 0, FilterTab = 1, ReportTab = 2 };
// A navigation page whose contents come from the server. It does not load itself: the frame
// loads it once at start-up and once after each reconnect, in the order those define (tree,
// rights, filter), so nothing is asked for twice and a failure is reported where it happens.
class ServerPage {
public:
    virtual ~ServerPage() = default;
    // Empties the page and fills it from the server; false once the failure has been reported.
    virtual bool loadFromServer() = 0;
};
void registerNavigationPage(NavigationTab tab, WidgetFactory create);
QWidget* createNavigationPage(NavigationTab tab, QWidget* parent); // nullptr when not registered

// Ribbon commands that open dialogs owned by other modules, by command id (40013, 40056, ...).
using CommandHandler = std::function<void(QWidget* frame)>;
void registerCommand(int commandId, CommandHandler run);
bool hasCommand(int commandId);
bool runCommand(int commandId, QWidget* frame); // false when nobody registered it

// The add/modify forms of a view type, opened by the record views' "添加"/"修改" commands.
// mode 1 = add, 3 = modify; ids = the chosen record ids joined by "," (empty for an add).
// A view type without an editor says kNotYetProvided instead. Calculating views (mode 5) open
// their calculation page through the same editor; "复职" opens view type 16's editor in mode 1.
using RecordEditor = std::function<void(QWidget* view, int mode, const QString& ids)>;
void registerRecordEditor(int viewType, RecordEditor open);
bool hasRecordEditor(int viewType);
bool openRecordEditor(int viewType, QWidget* view, int mode, const QString& ids);

// Views that open by themselves after login when their predicate says so (it may ask the server).
using LoginViewWanted = std::function<bool()>;
void registerLoginView(const QString& viewClass, LoginViewWanted wanted);
QStringList loginViews(); // the classes whose predicate holds now, in registration order

// The right a record view's ribbon command needs (the view type and its query function). The
// frame disables commands whose right the logged-in user lacks.
void registerViewRight(const QString& viewClass, int group, int function);
bool viewRight(const QString& viewClass, int& group, int& function);

// Frame-wide notifications between modules that do not know each other.
class Bus : public QObject {
    Q_OBJECT
public:
    static Bus& instance();
signals:
    void currentViewChanged(QWidget* view); // the active record view (or nullptr)
    void highlightTextChanged(const QString& text);
    void loggedIn();       // after login or reconnect, once rights and the navigation pages are loaded
    void disconnected();   // reconnect started: drop everything that came from the server
    void organizationChanged(); // a department was added, renamed or removed
};

} // namespace shell
