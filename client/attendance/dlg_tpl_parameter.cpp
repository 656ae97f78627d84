#include "client/attendance/dlg_tpl_parameter.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/page_parameterhr.h"
#include "client/attendance/page_paramterb.h"
#include "client/shell/formmessage.h"

Dlg_Tpl_Parameter::Dlg_Tpl_Parameter(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("参数设置"));
    m_hr = new Page_ParameterHR(m_tabs);
    m_tabs->addTab(m_hr, QStringLiteral("EHR参数设置"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1000, 700);
    shell::addMessageLine(this);
}

bool Dlg_Tpl_Parameter::OnInitDialog() {
    if (m_extended && !m_b) {
        m_b = new Page_ParamterB(m_tabs);
        m_tabs->addTab(m_b, QStringLiteral("系统扩展参数"));
        m_b->OnInitDialog();
    }
    m_hr->OnInitDialog();
    return true;
}

void OpenParameters(QWidget* parent) {
    Dlg_Tpl_Parameter dlg(parent);
    // Only the super administrator reaches this dialog (the frame checks), and the extended
    // parameters are theirs too: the page is always offered.
    dlg.setExtendedPage(true);
    if (dlg.OnInitDialog()) dlg.exec();
}
