/*
 * A modal picker for one department. It fills its own tree with a copy of the main organization
 * tree, taken from that tree's first root. OK and a double-click on a node both go through
 * accept(), which stores the chosen node's id and dash-joined path before closing. The getters and
 * name() only read those stored values, so they mean something only after the dialog was accepted.
 * choose() wraps this whole cycle in a single call.
 */
#include "client/admin/chool_department.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/dtreectrl.h"
#include "client/admin/organizationpage.h"
#include "client/shell/formmessage.h"

Chool_Department::Chool_Department(QWidget* parent) : QDialog(parent), m_tree(new DTreeCtrl(this)) {
    setWindowTitle(QStringLiteral("选择部门"));
    resize(320, 420);
    // When no main tree is returned, the copy is skipped and the list opens empty.
    if (DTreeCtrl* main = mainOrganizationTree()) core::CopyTree(*main, main->firstRoot(), *m_tree, nullptr);
    m_tree->expandAll();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &Chool_Department::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Chool_Department::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &Chool_Department::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tree);
    lay->addWidget(buttons);
    shell::addMessageLine(this);
}

QString Chool_Department::name() const { return m_path.section(QLatin1Char('-'), -1); }

void Chool_Department::accept() {
    core::TreeItem sel = m_tree->selectedNode();
    // With nothing selected the dialog stays open, so OK or a stray double-click does nothing.
    if (!sel) return;
    m_id = m_tree->itemId(sel);
    m_path = QString::fromStdString(core::DepartmentPath(*m_tree, sel));
    QDialog::accept();
}

bool Chool_Department::choose(QWidget* parent, int32_t& id, QString& path) {
    Chool_Department dlg(parent);
    // The dialog lives on the stack, and on cancel id and path are left untouched.
    if (dlg.exec() != QDialog::Accepted) return false;
    id = dlg.departmentId();
    path = dlg.path();
    return true;
}
