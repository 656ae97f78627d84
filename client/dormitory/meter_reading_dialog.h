#pragma once
// "添加\修改宿舍月水电表读数记录": the rooms of a floor with a month's meter readings and costs,
// the save of one room's three readings, and the month's fee computation.
#include <QDialog>
#include <string>

class EditableGrid;
class QComboBox;
class QLineEdit;

class MeterReadingDialog : public QDialog {
    Q_OBJECT
public:
    explicit MeterReadingDialog(QWidget* parent = nullptr);
    bool OnInitDialog();

    void selectBuilding(int row);
    void selectFloor(int row);
    void selectRoom(int row);
    void monthChanged();
    int save();
    // Shows the room and month of a stored reading, the room chosen: "修改" of the readings view.
    bool openReading(int32_t roomId, const std::string& month);
    int computeFees();
    // "2025-07" as the combos give it ("%s-%s"); empty while either is unchosen.
    std::string month() const;

    EditableGrid* buildings() const { return m_buildings; }
    EditableGrid* floors() const { return m_floors; }
    EditableGrid* rooms() const { return m_rooms; }
    QComboBox* yearBox() const { return m_year; }
    QComboBox* monthBox() const { return m_month; }
    QLineEdit* waterEdit() const { return m_water; }
    QLineEdit* electricityEdit() const { return m_elec; }
    QLineEdit* hotWaterEdit() const { return m_hot; }

private:
    void reloadRooms();
    EditableGrid *m_buildings, *m_floors, *m_rooms;
    QComboBox *m_year, *m_month;
    QLineEdit *m_water, *m_elec, *m_hot;
};

// The meter-readings view's add and change (mode 3 with the chosen reading's id); the view shows
// what was saved when the form closes.
void OpenMeterReadings(QWidget* view, int mode = 1, const QString& ids = {});
