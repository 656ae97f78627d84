#pragma once
// "参数设置": the HR parameters and, when asked for, the extended parameters.
#include <QDialog>

class Page_ParameterHR;
class Page_ParamterB;
class QTabWidget;

class Dlg_Tpl_Parameter : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_Tpl_Parameter(QWidget* parent = nullptr);
    // Set before OnInitDialog to add the extended parameters page.
    void setExtendedPage(bool on) { m_extended = on; }
    bool OnInitDialog();

    QTabWidget* tabs() const { return m_tabs; }
    Page_ParameterHR* hrPage() const { return m_hr; }
    Page_ParamterB* extendedPage() const { return m_b; }

private:
    bool m_extended = false;
    QTabWidget* m_tabs;
    Page_ParameterHR* m_hr;
    Page_ParamterB* m_b = nullptr;
};

void OpenParameters(QWidget* parent);
