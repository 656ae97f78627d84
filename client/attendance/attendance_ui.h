#pragma once
// Looks and habits the attendance forms share.
class DListBase;
class QWidget;

namespace attendance_ui {

// The small lists of the forms: row height 20, header height 25, the blue header.
void styleSmallList(DListBase* list);
// Puts the focus on the field a refused save names.
void focusFault(QWidget* field);

} // namespace attendance_ui
