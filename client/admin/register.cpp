#include "client/admin/register.h"

#include "client/admin/man_department.h"
#include "client/admin/organizationpage.h"
#include "client/shell/registry.h"

void registerAdminWindows() {
    shell::registerNavigationPage(shell::OrganizationTab, [](QWidget* parent) { return new OrganizationPage(parent); });
    shell::registerCommand(40013, [](QWidget* frame) { OpenOrganizationEditor(frame); });
}
