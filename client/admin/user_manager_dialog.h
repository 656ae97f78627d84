#pragma once
// "用户管理": the users, and their rights as four check trees (functions, departments, home-page
// panels, reports). Every check is sent at once; a refused one goes back to what it was.
#include <QDialog>
#include <functional>

#include "client/core/user_manager.h"

class EditableGrid;
class OrganizationTreeWidget;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

class UserManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserManagerDialog(QWidget* parent = nullptr);

    // The requests of opening: users, the four trees, the level's button states.
    void open();
    void selectUser(int row);

    bool addUser();
    bool renameUser();
    bool deleteUser();
    bool setAdministrator(bool grant);
    bool selectAll(core::RightsTree tree, bool on);
    // A click on a node's check box: true when the server took the change.
    bool clickNode(core::RightsTree tree, QTreeWidgetItem* item);
    void chooseEmployee();
    void toggleExpansion(core::RightsTree tree);

    EditableGrid* userList() const { return m_users; }
    OrganizationTreeWidget* tree(core::RightsTree t) const { return m_trees[static_cast<int>(t)]; }
    QLineEdit* idEdit() const { return m_id; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* button(const QString& caption) const;
    QTabWidget* tabs() const { return m_tabs; }
    int selectedRow() const { return m_lastRow; }

    // Asked before a user is deleted; a message box unless a test replaces it.
    std::function<bool(const QString& question)> confirm;
    // Runs the employee chooser; returns its id and name lists, empty when cancelled.
    std::function<std::pair<QString, QString>()> chooser;

private:
    void applyButtons();
    void setChecksActive(bool on);
    int32_t selectedUserId() const;
    bool ownRow(int row) const;

    EditableGrid* m_users;
    QLineEdit* m_id;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QTabWidget* m_tabs;
    OrganizationTreeWidget* m_trees[4];
    core::UserButtons m_buttons;
    int m_lastRow = -1;
};

void OpenUserManager(QWidget* parent);
