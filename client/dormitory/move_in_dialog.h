#pragma once
// "添加\修改宿舍入住记录": employees, a move-in date and a room chosen by building, floor and
// room, written with the batch record request.
#include "client/personnel/personnel_form_base.h"

class QComboBox;
class QDateEdit;

class MoveInDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    // selector: what the write carries (0xFFFF from the dormitory page, 77 from the view);
    // roomId presets the room (0: none).
    MoveInDialog(RowListBase* viewList, int mode, const QString& ids, uint16_t selector, int32_t roomId,
                QWidget* parent = nullptr);
    core::BatchResult save();
    // Chooses building, floor and room of a room id in the drop-downs; false when it is not there.
    bool presetRoom(int32_t roomId);
    int32_t chosenRoom() const;

    QComboBox* buildingBox() const { return m_building; }
    QComboBox* floorBox() const { return m_floor; }
    QComboBox* roomBox() const { return m_room; }
    QDateEdit* dateBox() const { return m_date; }

private:
    void fill(QComboBox* box, uint16_t op, int32_t argument);
    uint16_t m_selector;
    QComboBox *m_building, *m_floor, *m_room;
    QDateEdit* m_date;
};

// From the dormitory page, for the selected room.
void OpenMoveInForm(QWidget* parent, int32_t roomId);
// The move-in view's add (mode 1) and change (mode 3) of the chosen records.
void OpenMoveInEditor(QWidget* view, int mode, const QString& ids);
