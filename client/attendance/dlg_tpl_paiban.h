#pragma once
// "排班": manual month schedules, default schedules and employees' rest days.
#include <QDialog>

class DListBase;
class Page_Paiban;
class Page_Paiban_default;
class Page_Paiban_Lestday;
class QTabWidget;

class Dlg_Tpl_Paiban : public QDialog {
    Q_OBJECT
public:
    // keyText empty to add, the selected record's key to modify.
    Dlg_Tpl_Paiban(int recordType, const QString& keyText, DListBase* list, QWidget* parent = nullptr);
    bool OnInitDialog();

    QTabWidget* tabs() const { return m_tabs; }
    Page_Paiban* paibanPage() const { return m_paiban; }
    Page_Paiban_default* defaultPage() const { return m_default; }
    Page_Paiban_Lestday* restPage() const { return m_rest; }

private:
    QTabWidget* m_tabs;
    Page_Paiban* m_paiban;
    Page_Paiban_default* m_default;
    Page_Paiban_Lestday* m_rest;
};

// The schedule view's add (mode 1) and modify (mode 3) commands.
void OpenScheduleEditor(QWidget* view, int mode, const QString& ids);
