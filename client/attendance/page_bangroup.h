/*
 * Declares a page with three list controls, one for available shifts, one for groups and one for a
 * group's members, plus a name edit. Its public actions copy shifts, select, add, rename and
 * delete groups, and add or remove members. It keeps the shift page handed to its constructor, and
 * confirm is a replaceable question callback. m_shownGroup starts at -1.
 */
#pragma once
// "班组设置": shift groups and the shifts that belong to each.
#include <QWidget>
#include <functional>

class DListCtrl;
class Page_Ban;
class QLineEdit;

class Page_BanGroup : public QWidget {
    Q_OBJECT
public:
    Page_BanGroup(Page_Ban* shifts, QWidget* parent = nullptr);
    bool OnInitDialog();

    DListCtrl* availableList() const { return m_available; }
    DListCtrl* groupList() const { return m_groups; }
    DListCtrl* memberList() const { return m_members; }
    QLineEdit* nameEdit() const { return m_name; }

    void copyShifts();
    void selectGroup(int row);
    void addGroup();
    void addMember();
    void deleteGroup();
    void removeMember();
    void renameGroup();
    void refreshShifts();

    std::function<bool(const QString&)> confirm; // asks before a group or a member goes

protected:
    void showEvent(QShowEvent* e) override;

private:
    Page_Ban* m_shiftPage;
    DListCtrl* m_available;
    DListCtrl* m_groups;
    DListCtrl* m_members;
    QLineEdit* m_name;
    int m_shownGroup = -1;
};
