#pragma once
// The "组织架构" page of the navigation pane: the company tree, loaded by the frame after every
// login and emptied when the connection is dropped. The editor and the choosers copy it.
#include <QWidget>
#include <string>

#include "client/shell/registry.h"
#include "net/message.h"

class OrganizationTreeWidget;

class OrganizationPage : public QWidget, public shell::ServerPage {
    Q_OBJECT
public:
    explicit OrganizationPage(QWidget* parent = nullptr);
    ~OrganizationPage() override;
    OrganizationTreeWidget* tree() const { return m_tree; }
    // Empties the tree and loads the departments again; the chain's result (1 ok).
    int reload();
    bool loadFromServer() override { return reload() == 1; }

signals:
    // A department clicked in the tree: its id, name and the ids of it and everything below.
    void departmentClicked(int id, const QString& name, const QList<int>& subtree);

private:
    OrganizationTreeWidget* m_tree;
};

// The navigation pane's tree, or nullptr while there is none.
OrganizationTreeWidget* mainOrganizationTree();

namespace admin {
// Every message of these windows goes to the output pane of the one client.
void output(int level, const std::string& text);
net::MessageSink outputSink();
} // namespace admin
