#pragma once
// "默认排班": the shift or group that applies to chosen employees when no month schedule says
// otherwise, and lists of who has one.
#include <QWidget>
#include <functional>

class EditableGrid;
class QComboBox;
class QLineEdit;

class DefaultSchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit DefaultSchedulePage(QWidget* parent = nullptr);
    bool OnInitDialog();

    EditableGrid* list() const { return m_list; }
    QComboBox* paletteCombo() const { return m_palette; }
    QLineEdit* employeeEdit() const { return m_employees; }
    void setEmployees(const QString& ids, const QString& names);

    void chooseEmployees();
    void save();
    void clearDefault();
    void refreshList();
    void listWithout();
    void listWith();

    std::function<bool(const QString&)> confirm; // asks before defaults are cleared

private:
    QString m_ids;
    QLineEdit* m_employees;
    QComboBox* m_palette;
    EditableGrid* m_list;
};
