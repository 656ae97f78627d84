#pragma once
// "设置组织架构": adds, removes, renames departments and sets their heads on the server, and
// writes each confirmed change through to the navigation pane's tree.
#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "client/core/organization_tree.h"

class OrganizationTreeWidget;
class QLineEdit;
class QPushButton;

class OrganizationSetupDialog : public QDialog {
    Q_OBJECT
public:
    // mainTree may be null (nothing to keep in step then).
    OrganizationSetupDialog(OrganizationTreeWidget* mainTree, QWidget* parent = nullptr);
    OrganizationTreeWidget* tree() const { return m_tree; }

    QLineEdit* siblingEdit() const { return m_sibling; }
    QLineEdit* childEdit() const { return m_child; }
    QLineEdit* selectedEdit() const { return m_selected; }
    QLineEdit* renameEdit() const { return m_rename; }
    QLineEdit* headEdit() const { return m_head; }

    // The buttons' actions; true when the server accepted the change.
    bool addSibling();
    bool addChild();
    bool deleteDepartment();
    bool renameDepartment();
    bool setHead();

    // Asked before a department is deleted; a message box unless a test replaces it.
    std::function<bool(const QString& question)> confirm;

private:
    bool addDepartment(bool child);
    // Sends a rename or head change and applies the text rule to both trees.
    bool changeText(core::TreeItem sel, uint16_t op, const char* opName, const std::string& arg,
                    std::string (*rule)(std::string_view, std::string_view));
    void showSelected();
    void changed();

    OrganizationTreeWidget* m_main;
    OrganizationTreeWidget* m_tree;
    QLineEdit* m_sibling;
    QLineEdit* m_child;
    QLineEdit* m_selected;
    QLineEdit* m_rename;
    QLineEdit* m_head;
};

// The ribbon command: level 0 users get a tip instead of the dialog.
void OpenOrganizationEditor(QWidget* frame);
