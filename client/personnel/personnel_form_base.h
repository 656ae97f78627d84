#pragma once
// What the four personnel forms share: the opening view and mode, the employee field with its
// chooser, date pickers in the wire's format, combo boxes from the dictionaries, and the way a
// problem is shown (the output pane, and the focus on the field at fault).
#include <QDate>
#include <QDialog>
#include <QMap>
#include <string>

#include "client/core/dates.h"
#include "client/core/personnel_form.h"

class RowListBase;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class PersonnelFormBase : public QDialog {
    Q_OBJECT
public:
    // mode 1 add, 3 modify; ids: the chosen records of the opening view when modifying.
    PersonnelFormBase(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent);

    bool opened() const { return m_opened; }
    bool modifying() const { return m_mode != 1; }
    // The employees the form writes for (add), or the records it rewrites (modify).
    std::string idList() const { return m_ids; }
    QLineEdit* employeeEdit() const { return m_employees; }
    QPushButton* chooseButton() const { return m_choose; }
    // Takes the ids and names as the employee chooser would hand them back.
    void setEmployees(const QString& ids, const QString& names);

    static core::Ymd toYmd(const QDate& d) { return {d.year(), d.month(), d.day()}; }
    static QDate toDate(const core::Ymd& d) { return QDate(d.y, d.m, d.d); }

protected:
    QDateEdit* dateEdit(const QString& objectName);
    // A drop-down of a dictionary; false (and the reason in the output pane) when the list could
    // not be read. The form still opens: the other fields stay usable.
    bool fillCombo(QComboBox* box, const char* key);
    static void selectText(QComboBox* box, const std::string& text);
    static std::string comboText(const QComboBox* box);
    // The employee line and its "选择员工" button (disabled when modifying: the records are given).
    QWidget* employeeRow();
    // Shows the problem and puts the focus on its field; true when there was one.
    bool report(const core::FormIssue& issue);
    void markField(int field, QWidget* w) { m_fields[field] = w; }
    // The first id of the records being modified.
    int32_t firstId() const;
    // Modify: the employees' names behind the record ids, into the employee line.
    void showRecordEmployees();
    // Applies a batch write's outcome to the view and closes when every record was saved.
    void finishBatch(const core::BatchResult& r);
    void refreshView();
    // Other open views that show what the form changed: rows of these employees in the staff
    // view, and a new record in a view of its type.
    void refreshEmployeeRows(const std::string& employeeIds);
    void appendToOpenViews(uint16_t viewType, int32_t id);

    RowListBase* m_viewList;
    uint16_t m_viewType;
    int m_mode;
    std::string m_ids;
    bool m_opened = true;

private:
    void chooseEmployees();
    QLineEdit* m_employees;
    QPushButton* m_choose;
    QMap<int, QWidget*> m_fields;
};
