/*
 * Small helpers shared by the attendance forms: a common style for small lists, moving the focus
 * to a faulty field only if it is enabled, and a short count of the chosen employees for
 * questions.
 */
#include "client/attendance/attendance_ui.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include "client/controls/row_list_base.h"

namespace attendance_ui {

void styleSmallList(RowListBase* list) {
    list->SetRowHeight(20);
    list->SetFullRowSelect(true);
    list->headerCtrl()->SetHeight(25);
    list->headerCtrl()->SetBkColor(QColor(100, 170, 250));
}

void focusFault(QWidget* field) {
    if (field && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
}

// Counts non-empty ids. The names are appended only when there are at most three ids and just as
// many names; for example "1,2" and "甲,乙" give " 2 名员工(甲、乙)".
QString whoText(const QString& ids, const QString& names) {
    const int n = static_cast<int>(ids.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const QStringList list = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString t = QStringLiteral(" %1 名员工").arg(n);
    if (n <= 3 && list.size() == n) t += QStringLiteral("(") + list.join(QStringLiteral("、")) + QStringLiteral(")");
    return t;
}

} // namespace attendance_ui
