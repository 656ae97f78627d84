/*
 * Lets the user pick one department from a copy of the main organization tree and returns its id
 * and path. The constructor copies the tree from its first root and expands every node. OK and a
 * double-click on a node are both routed to accept(). accept() refuses to close without a
 * selection, and otherwise records the node's id and its path from core::DepartmentPath. choose()
 * runs the dialog modally and copies those two values out only when it was accepted.
 */
#include "client/admin/department_chooser_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/shell/form_message.h"

DepartmentChooserDialog::DepartmentChooserDialog(QWidget* parent) : QDialog(parent), m_tree(new OrganizationTreeWidget(this)) {
    setWindowTitle(QStringLiteral("选择部门"));
    resize(320, 420);
    if (OrganizationTreeWidget* main = mainOrganizationTree()) core::CopyTree(*main, main->firstRoot(), *m_tree, nullptr);
    m_tree->expandAll();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &DepartmentChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DepartmentChooserDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &DepartmentChooserDialog::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tree);
    lay->addWidget(buttons);
    shell::addMessageLine(this);
}

// section with -1 takes the text after the last dash, so "A-B-C" gives "C". A path with no dash
// comes back whole, and an empty path gives an empty name.
QString DepartmentChooserDialog::name() const { return m_path.section(QLatin1Char('-'), -1); }

void DepartmentChooserDialog::accept() {
    core::TreeItem sel = m_tree->selectedNode();
    if (!sel) return;
    m_id = m_tree->itemId(sel);
    m_path = QString::fromStdString(core::DepartmentPath(*m_tree, sel));
    QDialog::accept();
}

bool DepartmentChooserDialog::choose(QWidget* parent, int32_t& id, QString& path) {
    DepartmentChooserDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    // These reads come from the members that accept() filled just before the dialog closed.
    id = dlg.departmentId();
    path = dlg.path();
    return true;
}
