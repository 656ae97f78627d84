#pragma once
// "添加\修改宿舍搬离记录": a room's residents, the leaving list with move-out dates, and the
// save of that list one move-out at a time.
#include <QDialog>
#include <string>

#include "client/core/record_requests.h"

class RowListBase;
class EditableGrid;
class QComboBox;
class QDateEdit;

class MoveOutDialog : public QDialog {
    Q_OBJECT
public:
    // mode 1: new move-outs from a room (roomId, or one chosen in the drop-downs); 3: the move-outs
    // of the chosen records (move-in ids), whose dates are changed.
    MoveOutDialog(RowListBase* viewList, int mode, const QString& ids, int32_t roomId, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    bool modifying() const { return m_mode != 1; }

    // The buttons.
    void moveChosen(); // "搬离宿舍"
    void changeDate(); // "修改搬离时间"
    core::BatchResult save();

    void showRoom(int32_t roomId);
    EditableGrid* residents() const { return m_residents; }
    EditableGrid* leaving() const { return m_leaving; }
    QDateEdit* dateBox() const { return m_date; }
    QComboBox* roomBox() const { return m_room; }

private:
    void fill(QComboBox* box, uint16_t op, int32_t argument);
    std::string dateText() const;

    RowListBase* m_viewList;
    int m_mode;
    bool m_opened = true;
    int32_t m_roomId = 0;
    QComboBox *m_building, *m_floor, *m_room;
    EditableGrid *m_residents, *m_leaving;
    QDateEdit* m_date;
};

void OpenMoveOutForm(QWidget* parent, int32_t roomId);
void OpenMoveOutEditor(QWidget* view, int mode, const QString& ids);
