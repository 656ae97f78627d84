#pragma once
// Looks and habits the attendance forms share.
class RowListBase;
class QString;
class QWidget;

namespace attendance_ui {

// The small lists of the forms: row height 20, header height 25, the blue header.
void styleSmallList(RowListBase* list);
// Puts the focus on the field a refused save names.
void focusFault(QWidget* field);
// Who a question is about, from the chooser's ids and names (both ","-separated): "N 名员工",
// with the names when there are three or fewer.
QString whoText(const QString& ids, const QString& names);

} // namespace attendance_ui
