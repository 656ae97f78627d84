#include "client/attendance/attendance_ui.h"

#include <QWidget>

#include "client/controls/dlistbase.h"

namespace attendance_ui {

void styleSmallList(DListBase* list) {
    list->SetRowHeight(20);
    list->SetFullRowSelect(true);
    list->headerCtrl()->SetHeight(25);
    list->headerCtrl()->SetBkColor(QColor(100, 170, 250));
}

void focusFault(QWidget* field) {
    if (field && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
}

} // namespace attendance_ui
