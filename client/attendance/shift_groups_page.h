/*
 * Declares the shift groups page: grids for available shifts, groups and members, the group name
 * edit, and the actions its buttons run. It keeps the ShiftsPage it copies shifts from, and
 * m_shownGroup, the group row whose members are loaded, -1 for none.
 */
#pragma once
// "班组设置": shift groups and the shifts that belong to each.
#include <QWidget>
#include <functional>

class EditableGrid;
class ShiftsPage;
class QLineEdit;

class ShiftGroupsPage : public QWidget {
    Q_OBJECT
public:
    ShiftGroupsPage(ShiftsPage* shifts, QWidget* parent = nullptr);
    bool OnInitDialog();

    EditableGrid* availableList() const { return m_available; }
    EditableGrid* groupList() const { return m_groups; }
    EditableGrid* memberList() const { return m_members; }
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
    ShiftsPage* m_shiftPage;
    EditableGrid* m_available;
    EditableGrid* m_groups;
    EditableGrid* m_members;
    QLineEdit* m_name;
    int m_shownGroup = -1;
};
