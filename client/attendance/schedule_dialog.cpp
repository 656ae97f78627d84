/*
 * Builds the "排班" dialog with three tabs and opens it modally from a schedule view. The
 * constructor creates the manual, default and rest-days pages, and OpenScheduleEditor finds the
 * list the manual page works on and picks the record key. OnInitDialog must run before exec so the
 * manual and default pages load their data; the rest-days page gets no init call here.
 */
#include "client/attendance/schedule_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/manual_schedule_page.h"
#include "client/attendance/default_schedule_page.h"
#include "client/attendance/rest_days_page.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"
#include "net/message.h"

ScheduleDialog::ScheduleDialog(int recordType, const QString& keyText, RowListBase* list, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("排班"));
    m_manual = new ManualSchedulePage(recordType, keyText, list, m_tabs);
    m_default = new DefaultSchedulePage(m_tabs);
    m_rest = new RestDaysPage(m_tabs);
    m_tabs->addTab(m_manual, QStringLiteral("手动排班"));
    m_tabs->addTab(m_default, QStringLiteral("默认排班"));
    m_tabs->addTab(m_rest, QStringLiteral("设置员工休息日"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(960, 690);
    shell::addMessageLine(this);
}

bool ScheduleDialog::OnInitDialog() {
    m_manual->OnInitDialog();
    m_default->OnInitDialog();
    return true;
}

void OpenScheduleEditor(QWidget* view, int mode, const QString& ids) {
    RowListBase* list = qobject_cast<RowListBase*>(view);
    // When the view is not itself a RowListBase, its first descendant of that type is used; list
    // stays null when neither exists or view is null.
    if (!list && view) list = view->findChild<RowListBase*>();
    QString key;
    // Mode 1 adds, so the key stays empty; any other mode modifies and needs a selection, e.g. ids
    // " 12 " gives key "12", while "  " only shows a tip and opens nothing.
    if (mode != 1) {
        key = ids.trimmed();
        if (key.isEmpty()) {
            core::clientContext().OutputMessage(net::MsgTip, "请选择要修改的排班记录");
            return;
        }
    }
    ScheduleDialog dlg(9, key, list, view);
    if (dlg.OnInitDialog()) dlg.exec();
}
