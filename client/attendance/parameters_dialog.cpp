#include "client/attendance/parameters_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/hr_parameters_page.h"
#include "client/attendance/extended_parameters_page.h"
#include "client/shell/form_message.h"

ParametersDialog::ParametersDialog(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("参数设置"));
    m_hr = new HrParametersPage(m_tabs);
    m_tabs->addTab(m_hr, QStringLiteral("EHR参数设置"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1000, 700);
    shell::addMessageLine(this);
}

bool ParametersDialog::OnInitDialog() {
    if (m_extended && !m_b) {
        m_b = new ExtendedParametersPage(m_tabs);
        m_tabs->addTab(m_b, QStringLiteral("系统扩展参数"));
        m_b->OnInitDialog();
    }
    m_hr->OnInitDialog();
    return true;
}

void OpenParameters(QWidget* parent) {
    ParametersDialog dlg(parent);
    // Only the super administrator reaches this dialog (the frame checks), and the extended
    // parameters are theirs too: the page is always offered.
    dlg.setExtendedPage(true);
    if (dlg.OnInitDialog()) dlg.exec();
}
