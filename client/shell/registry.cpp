/*
 * Keeps module registrations in tables keyed by view class, tab, command id or view type, and
 * looks them up for the frame. Each table is a function-local static built on first use, so
 * registering from any module's start-up code does not depend on the order static objects are
 * initialised. Registering a key again replaces its entry, except for login views, which are
 * appended.
 */
#include "client/shell/registry.h"

#include <QHash>
#include <QMap>

namespace shell {
namespace {
QHash<QString, WidgetFactory>& views() {
    static QHash<QString, WidgetFactory> m;
    return m;
}
QMap<int, WidgetFactory>& pages() {
    static QMap<int, WidgetFactory> m;
    return m;
}
QHash<int, CommandHandler>& commands() {
    static QHash<int, CommandHandler> m;
    return m;
}
QHash<int, RecordEditor>& editors() {
    static QHash<int, RecordEditor> m;
    return m;
}
} // namespace

void registerRecordEditor(int t, RecordEditor open) { editors().insert(t, std::move(open)); }
bool hasRecordEditor(int t) { return editors().contains(t); }
// A type with no editor returns false and calls nothing.
bool openRecordEditor(int t, QWidget* view, int mode, const QString& ids) {
    auto it = editors().find(t);
    if (it == editors().end()) return false;
    (*it)(view, mode, ids);
    return true;
}

void registerView(const QString& c, WidgetFactory f) { views().insert(c, std::move(f)); }
bool hasView(const QString& c) { return views().contains(c); }
QWidget* createView(const QString& c, QWidget* parent) {
    auto it = views().find(c);
    return it == views().end() ? nullptr : (*it)(parent);
}

void registerNavigationPage(NavigationTab t, WidgetFactory f) { pages().insert(t, std::move(f)); }
QWidget* createNavigationPage(NavigationTab t, QWidget* parent) {
    auto it = pages().find(t);
    return it == pages().end() ? nullptr : (*it)(parent);
}

void registerCommand(int id, CommandHandler run) { commands().insert(id, std::move(run)); }
bool hasCommand(int id) { return commands().contains(id); }
bool runCommand(int id, QWidget* frame) {
    auto it = commands().find(id);
    if (it == commands().end()) return false;
    (*it)(frame);
    return true;
}

namespace {
QList<QPair<QString, LoginViewWanted>>& loginViewList() {
    static QList<QPair<QString, LoginViewWanted>> l;
    return l;
}
QHash<QString, QPair<int, int>>& viewRights() {
    static QHash<QString, QPair<int, int>> m;
    return m;
}
} // namespace

void registerLoginView(const QString& c, LoginViewWanted wanted) { loginViewList().append({c, std::move(wanted)}); }
// Entries with an empty predicate are skipped, and predicates run on every call in registration
// order. A class registered twice can be listed twice.
QStringList loginViews() {
    QStringList out;
    for (const auto& [c, wanted] : loginViewList())
        if (wanted && wanted()) out << c;
    return out;
}

void registerViewRight(const QString& c, int group, int function) { viewRights().insert(c, {group, function}); }
// On false, group and function are left as they were.
bool viewRight(const QString& c, int& group, int& function) {
    auto it = viewRights().find(c);
    if (it == viewRights().end()) return false;
    group = it->first;
    function = it->second;
    return true;
}

// One bus for the whole process, made on first use.
Bus& Bus::instance() {
    static Bus b;
    return b;
}

} // namespace shell
