/*
 * Builds the extension dialog for a record view's type, with a tab for native field extension, one
 * for computed fields and, when hasFormulas accepts the type, one for the stored formulas.
 */
#include "client/payroll/dlg_tpl_column_extend.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/payroll/page_calformula.h"
#include "client/payroll/page_extend_cal_column.h"
#include "client/shell/formmessage.h"
#include "client/views/page_basecolumn.h"
#include "client/views/qxbastview.h"

Dlg_Tpl_Column_Extend::Dlg_Tpl_Column_Extend(uint16_t type, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("扩展"));
    m_tabs = new QTabWidget(this);
    auto* native = new Page_BaseColumn(type, m_tabs);
    // Qt::Widget turns the page into an ordinary child, so it sits inside its tab instead of
    // opening as its own window.
    native->setWindowFlags(Qt::Widget);
    m_tabs->addTab(native, QStringLiteral("原生字段扩展"));
    m_computed = new Page_Extend_cal_column(type, m_tabs);
    m_tabs->addTab(m_computed, QStringLiteral("扩展计算字段"));
    if (hasFormulas(type)) {
        m_formulas = new Page_CalFormula(type, m_tabs);
        m_tabs->addTab(m_formulas, QStringLiteral("物理字段计算公式"));
    }
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    shell::addMessageLine(this);
    resize(1000, 660);
}

void OpenColumnExtend(QWidget* view) {
    auto* v = qobject_cast<QXBastView*>(view);
    // Only QXBastView views supply a type, so other widgets get no dialog.
    if (!v) return;
    Dlg_Tpl_Column_Extend dlg(v->viewType(), view);
    dlg.exec();
}
