/*
 * Builds the employee editor as a tab widget: the basics page always, plus a change-history tab
 * when an existing employee is edited. The history is fetched only when that tab is first
 * selected. OpenEmployeeEditor finds the list to update, takes the first chosen id in modify mode,
 * and runs the dialog only if the page could open.
 */
#include "client/personnel/employee_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/personnel/employee_basics_page.h"
#include "client/shell/form_message.h"
#include "client/views/record_history_panel.h"

EmployeeDialog::EmployeeDialog(RowListBase* viewList, int32_t employeeId, QWidget* parent)
    : QDialog(parent), m_base(new EmployeeBasicsPage(viewList, this)) {
    setWindowTitle(employeeId > 0 ? QStringLiteral("修改员工信息") : QStringLiteral("人事信息"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_base, QStringLiteral("基础信息"));
    if (employeeId > 0) {
        // The employee's history is asked for when the tab is first shown, not with every edit.
        m_history = new RecordHistoryPanel(this);
        tabs->addTab(m_history, QStringLiteral("修改记录"));
        // m_historyLoaded stays false when load fails, so selecting the tab again retries the
        // request.
        connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, employeeId](int index) {
            if (tabs->widget(index) != m_history || m_historyLoaded) return;
            m_historyLoaded = m_history->load(kEmployeeView, employeeId);
        });
    }
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    shell::addMessageLine(this);
    // OpenEmployeeEditor reads m_opened and runs the dialog only when it is true.
    m_opened = m_base->open(employeeId);
}

void OpenEmployeeEditor(QWidget* view, int mode, const QString& ids) {
    // The view is the list itself or holds it.
    RowListBase* list = qobject_cast<RowListBase*>(view);
    // The list can stay null; the basics page accepts a null view list.
    if (!list && view) list = view->findChild<RowListBase*>();
    int32_t id = 0;
    if (mode != 1) {
        // Only the first chosen id is edited: "12,15" gives 12. A blank or non-numeric first item
        // gives 0, which shows the tip instead.
        id = ids.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        if (id <= 0) {
            core::clientContext().OutputMessage(net::MsgTip, "请选择职员");
            return;
        }
    }
    EmployeeDialog dlg(list, id, view);
    if (dlg.opened()) dlg.exec();
}
