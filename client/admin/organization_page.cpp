/*
 * Builds the navigation pane's company tree page around one OrganizationTreeWidget. The page
 * records itself in a guarded global so mainOrganizationTree can hand its tree to other windows.
 * It clears the tree when the bus reports a disconnect. It turns each change of current item into
 * departmentClicked, carrying the id, the name without its head count, and the ids of the whole
 * subtree.
 */
#include "client/admin/organization_page.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "client/admin/organization_tree_widget.h"
#include "client/core/context.h"
#include "client/shell/registry.h"
#include "net/exchange.h"

namespace {
// QPointer resets itself to null when the page is destroyed, so mainOrganizationTree returns
// nullptr rather than a dangling tree.
QPointer<OrganizationPage> g_page;
}

namespace admin {
void output(int level, const std::string& text) { core::clientContext().OutputMessage(level, text); }
net::MessageSink outputSink() {
    return [](int l, const std::string& t) { output(l, t); };
}
} // namespace admin

OrganizationTreeWidget* mainOrganizationTree() { return g_page ? g_page->tree() : nullptr; }

OrganizationPage::OrganizationPage(QWidget* parent) : QWidget(parent), m_tree(new OrganizationTreeWidget(this)) {
    setObjectName(QStringLiteral("OrganizationPage"));
    m_tree->setItemHeight(16);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_tree);
    g_page = this;
    connect(&shell::Bus::instance(), &shell::Bus::disconnected, this, [this] { core::DeleteAll(*m_tree); });
    // Wherever the current department goes (a click, the arrow keys), the views follow it.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const core::TreeItem node = item;
        // currentItemChanged also fires with a null item once the current item is gone, as after
        // DeleteAll, and then nothing is emitted.
        if (!node) return;
        QList<int> ids;
        for (int32_t id : core::SubtreeIds(*m_tree, node)) ids << id;
        QString name = QString::fromStdString(core::SelectedDepartmentName(m_tree->itemText(node)));
        name.remove(QRegularExpression(QStringLiteral("\\(\\d+\\)$"))); // the head count
        emit departmentClicked(m_tree->itemId(node), name, ids);
    });
}

OrganizationPage::~OrganizationPage() = default;

int OrganizationPage::reload() {
    core::DeleteAll(*m_tree);
    net::NetPacket p(0x05, 0x19);
    // The lambda appends the rows carried by the reply payload. rc is passed back as is, and the
    // top level is opened even when rc is not 1.
    int rc = net::ExchangeRequest("被始化组织架构 ", core::clientContext().conn, p,
                                  [this](std::span<const char> payload) { core::AppendDepartmentRows(*m_tree, payload); });
    // The first level open shows the company at a glance.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) m_tree->topLevelItem(i)->setExpanded(true);
    return rc;
}
