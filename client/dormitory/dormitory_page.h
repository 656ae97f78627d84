#pragma once
// The dormitory page: buildings, their floors and the rooms of a floor, each list with the fields
// and range buttons that add, change and delete them, and move-in and move-out of a room.
#include <QWidget>
#include <functional>

#include "client/core/dormitory.h"

class EditableGrid;
class QComboBox;
class QLineEdit;

class DormitoryPage : public QWidget {
    Q_OBJECT
public:
    explicit DormitoryPage(QWidget* parent = nullptr);
    bool OnInitDialog();
    // Names the fields for the dialog's message line (once it has one).
    void markFields();

    // The buttons.
    void addBuilding();
    void modifyBuilding();
    void deleteBuilding();
    void addFloors();
    void deleteFloors();
    void saveRooms(bool modify);
    void deleteRooms();
    void moveIn();
    void moveOut();

    // Row selection as a click on the list makes it.
    void selectBuilding(int row);
    void selectFloor(int row);
    void selectRoom(int row);

    EditableGrid* buildings() const { return m_buildings; }
    EditableGrid* floors() const { return m_floors; }
    EditableGrid* rooms() const { return m_rooms; }
    struct Fields {
        QLineEdit *name, *address, *description;
        QLineEdit *floorFrom, *floorTo;
        QLineEdit *capacity, *area, *aircon, *fans, *heaters, *fee, *elec, *water, *hot, *roomDescription;
        QComboBox* type;
        QLineEdit *roomFrom, *roomTo;
    };
    const Fields& fields() const { return m_f; }

    // Questions and the move-in/move-out forms; tests answer them without a window.
    std::function<bool(const QString& title, const QString& question)> confirm;
    std::function<void(int32_t roomId)> openMoveIn, openMoveOut;

private:
    int32_t selectedId(EditableGrid* list) const;
    std::string buildingName() const;
    void reloadFloors();
    void reloadRooms();

    EditableGrid *m_buildings, *m_floors, *m_rooms;
    Fields m_f{};
    int32_t m_lastBuilding = 0, m_lastFloor = 0, m_lastRoom = 0;
};
