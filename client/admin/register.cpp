#include "client/admin/register.h"

#include "client/admin/dlg_tpl_dict.h"
#include "client/admin/dlg_usermanager.h"
#include "client/admin/history_window.h"
#include "client/admin/man_department.h"
#include "client/admin/organizationpage.h"
#include "client/admin/view_homepage.h"
#include "client/shell/registry.h"

void registerAdminWindows() {
    shell::registerNavigationPage(shell::OrganizationTab, [](QWidget* parent) { return new OrganizationPage(parent); });
    shell::registerCommand(40013, [](QWidget* frame) { OpenOrganizationEditor(frame); });
    shell::registerCommand(40157, [](QWidget* frame) { OpenDictionaryDialog(frame); });
    shell::registerCommand(40041, [](QWidget* frame) { OpenUserManager(frame); });
    shell::registerCommand(40210, [](QWidget* frame) { OpenHistoryWindow(frame); });
    shell::registerView(QStringLiteral("View_HomePage"), [](QWidget* parent) { return new View_HomePage(parent); });
    // Users with home-page panels find them open after login.
    shell::registerLoginView(QStringLiteral("View_HomePage"), [] { return HomePageHasPanels(); });
}
