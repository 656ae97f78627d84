/*
 * Registers the admin windows with the shell registry: the organization navigation page, four
 * numbered commands that open the organization editor, the dictionary, the user manager and the
 * history window, and the home-page view, both as a view and as one opened after login when
 * HomePageHasPanels says so.
 */
#include "client/admin/register.h"

#include "client/admin/dictionary_dialog.h"
#include "client/admin/user_manager_dialog.h"
#include "client/admin/history_window.h"
#include "client/admin/organization_setup_dialog.h"
#include "client/admin/organization_page.h"
#include "client/admin/home_page_view.h"
#include "client/shell/registry.h"

void registerAdminWindows() {
    shell::registerNavigationPage(shell::OrganizationTab, [](QWidget* parent) { return new OrganizationPage(parent); });
    shell::registerCommand(40013, [](QWidget* frame) { OpenOrganizationEditor(frame); });
    shell::registerCommand(40157, [](QWidget* frame) { OpenDictionaryDialog(frame); });
    shell::registerCommand(40041, [](QWidget* frame) { OpenUserManager(frame); });
    shell::registerCommand(40210, [](QWidget* frame) { OpenHistoryWindow(frame); });
    shell::registerView(QStringLiteral("HomePageView"), [](QWidget* parent) { return new HomePageView(parent); });
    // Users with home-page panels find them open after login.
    shell::registerLoginView(QStringLiteral("HomePageView"), [] { return HomePageHasPanels(); });
}
