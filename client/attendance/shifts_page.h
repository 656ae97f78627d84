#pragma once
// "班次设置": the shifts, their night flag and their one to four segments.
#include <QWidget>

#include "client/core/shift_form.h"

class EditableGrid;
class QCheckBox;
class QLineEdit;

class ShiftsPage : public QWidget {
    Q_OBJECT
public:
    explicit ShiftsPage(QWidget* parent = nullptr);
    bool OnInitDialog();

    EditableGrid* shiftList() const { return m_shifts; }
    EditableGrid* segmentList() const { return m_segments; }
    QLineEdit* nameEdit() const { return m_name; }
    QCheckBox* nightBox() const { return m_night; }

    // The segment form's controls, by their captions' roles.
    struct Form {
        QLineEdit *sHour, *sMinute, *sBefore, *sAfter, *xHour, *xMinute, *xBefore, *xAfter;
        QCheckBox *sFree, *sTomorrow, *sFloat, *xFree, *xTomorrow, *xFloat, *overtime;
        QLineEdit *early, *late, *leaveEarly, *leaveLate;
    };
    const Form& form() const { return m_form; }
    core::SegmentForm readForm() const;
    void fillForm(const core::SegmentForm& f);

    // The user's actions.
    void selectShift(int row);
    void selectSegment(int row);
    void addShift();
    void renameShift();
    void nightClicked();
    void addSegment();
    void changeSegment();
    void deleteShift();
    void deleteSegment();

private:
    int32_t currentShiftId() const;
    void reloadSegments();
    void showDeleteMenu(EditableGrid* list, const QPoint& at, bool shift);

    EditableGrid* m_shifts;
    EditableGrid* m_segments;
    QLineEdit* m_name;
    QCheckBox* m_night;
    Form m_form{};
    int m_segmentRow = -1;
    int32_t m_shownShift = 0; // the shift whose segments the segment list shows
};
