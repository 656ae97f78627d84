#pragma once
// "参数设置": the HR parameters and, when asked for, the extended parameters.
#include <QDialog>

class HrParametersPage;
class ExtendedParametersPage;
class QTabWidget;

class ParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParametersDialog(QWidget* parent = nullptr);
    // Set before OnInitDialog to add the extended parameters page.
    void setExtendedPage(bool on) { m_extended = on; }
    bool OnInitDialog();

    QTabWidget* tabs() const { return m_tabs; }
    HrParametersPage* hrPage() const { return m_hr; }
    ExtendedParametersPage* extendedPage() const { return m_b; }

private:
    bool m_extended = false;
    QTabWidget* m_tabs;
    HrParametersPage* m_hr;
    ExtendedParametersPage* m_b = nullptr;
};

void OpenParameters(QWidget* parent);
