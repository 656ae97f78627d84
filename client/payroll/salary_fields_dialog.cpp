/*
 * Builds the extension dialog for a record view's type, with native field extension, computed
 * fields and, for types hasFormulas accepts, the salary formulas, one tab each. OpenColumnExtend
 * opens it from the view's extension command.
 */
#include "client/payroll/salary_fields_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/payroll/salary_formulas_page.h"
#include "client/payroll/computed_fields_page.h"
#include "client/shell/form_message.h"
#include "client/views/field_extension_dialog.h"
#include "client/views/record_view.h"

SalaryFieldsDialog::SalaryFieldsDialog(uint16_t type, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("扩展"));
    m_tabs = new QTabWidget(this);
    auto* native = new FieldExtensionDialog(type, m_tabs);
    // As a plain widget, the extension page embeds in its tab rather than opening as a separate
    // window.
    native->setWindowFlags(Qt::Widget);
    m_tabs->addTab(native, QStringLiteral("原生字段扩展"));
    m_computed = new ComputedFieldsPage(type, m_tabs);
    m_tabs->addTab(m_computed, QStringLiteral("扩展计算字段"));
    if (hasFormulas(type)) {
        m_formulas = new SalaryFormulasPage(type, m_tabs);
        m_tabs->addTab(m_formulas, QStringLiteral("物理字段计算公式"));
    }
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    shell::addMessageLine(this);
    resize(1000, 660);
}

void OpenColumnExtend(QWidget* view) {
    auto* v = qobject_cast<RecordView*>(view);
    // Views that are not RecordViews get no dialog.
    if (!v) return;
    SalaryFieldsDialog dlg(v->viewType(), view);
    dlg.exec();
}
