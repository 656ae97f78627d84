#pragma once
// The organization tree control: department nodes carrying their ids, optional check boxes
// drawn as boxes with "★", greyed while checks are refused or the tree is disabled.
#include <QTreeWidget>

#include "client/core/organization_tree.h"

class OrganizationTreeWidget : public QTreeWidget, public core::TreeAccess {
    Q_OBJECT
public:
    explicit OrganizationTreeWidget(QWidget* parent = nullptr);

    void setShowChecks(bool on);
    bool showChecks() const { return m_showChecks; }
    // Cleared by dialogs that show checks but must not let the user change them.
    void setChecksActive(bool on);
    bool checksActive() const { return m_checksActive; }
    void setItemHeight(int px);
    int itemHeight() const { return m_itemHeight; }

    QTreeWidgetItem* itemOf(core::TreeItem i) const { return static_cast<QTreeWidgetItem*>(i); }
    core::TreeItem selectedNode() const;
    void selectNode(core::TreeItem i);

    // core::TreeAccess
    core::TreeItem firstRoot() const override;
    core::TreeItem firstChild(core::TreeItem item) const override;
    core::TreeItem nextSibling(core::TreeItem item) const override;
    core::TreeItem parentOf(core::TreeItem item) const override;
    int32_t itemId(core::TreeItem item) const override;
    std::string itemText(core::TreeItem item) const override;
    void setItemText(core::TreeItem item, const std::string& text) override;
    core::TreeItem appendItem(core::TreeItem parent, const std::string& text, int32_t id) override;
    void removeItem(core::TreeItem item) override;
    bool isChecked(core::TreeItem item) const override;
    void setChecked(core::TreeItem item, bool on) override;
    void removeAll() override { clear(); }

    // Where the check box of an item is drawn (empty when checks are not shown).
    QRect checkBoxRect(const QRect& itemRect) const;

signals:
    void checkToggled(QTreeWidgetItem* item, bool checked);
    // A click on a check box while checks are refused; the check stays as it was.
    void checkRefused(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool m_showChecks = false;
    bool m_checksActive = true;
    int m_itemHeight = 18;
};
