/*
 * Hosts three scheduling pages as tabs and opens them from the schedule view. Only the manual page
 * receives the record type, key and view list. OnInitDialog loads the manual and default pages;
 * the rest-day page is not initialised here.
 */
#include "client/attendance/dlg_tpl_paiban.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/page_paiban.h"
#include "client/attendance/page_paiban_default.h"
#include "client/attendance/page_paiban_lestday.h"
#include "client/controls/dlistbase.h"
#include "client/core/context.h"
#include "client/shell/formmessage.h"
#include "net/message.h"

Dlg_Tpl_Paiban::Dlg_Tpl_Paiban(int recordType, const QString& keyText, DListBase* list, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("排班"));
    m_paiban = new Page_Paiban(recordType, keyText, list, m_tabs);
    m_default = new Page_Paiban_default(m_tabs);
    m_rest = new Page_Paiban_Lestday(m_tabs);
    m_tabs->addTab(m_paiban, QStringLiteral("手动排班"));
    m_tabs->addTab(m_default, QStringLiteral("默认排班"));
    m_tabs->addTab(m_rest, QStringLiteral("设置员工休息日"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(960, 690);
    shell::addMessageLine(this);
}

bool Dlg_Tpl_Paiban::OnInitDialog() {
    m_paiban->OnInitDialog();
    m_default->OnInitDialog();
    // The pages' results are ignored, so the dialog always opens.
    return true;
}

void OpenScheduleEditor(QWidget* view, int mode, const QString& ids) {
    // The list is either the view itself or the first list widget found inside it; it stays null
    // when neither exists.
    DListBase* list = qobject_cast<DListBase*>(view);
    if (!list && view) list = view->findChild<DListBase*>();
    QString key;
    // Mode 1 opens with an empty key. Any other mode needs a selected key and stops with a tip if
    // the trimmed ids are empty.
    if (mode != 1) {
        key = ids.trimmed();
        if (key.isEmpty()) {
            core::clientContext().OutputMessage(net::MsgTip, "请选择要修改的排班记录");
            return;
        }
    }
    Dlg_Tpl_Paiban dlg(9, key, list, view);
    if (dlg.OnInitDialog()) dlg.exec();
}
