#include "client/attendance/dlg_tpl_afleave.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/page_afleave_add.h"
#include "client/controls/dlistbase.h"
#include "client/shell/formmessage.h"

Dlg_Tpl_Afleave::Dlg_Tpl_Afleave(DListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent)
    : QDialog(parent), m_page(new Page_Afleave_add(viewList, viewType, mode, keyText, this)) {
    setWindowTitle(m_page->title());
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, QStringLiteral("基础信息"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    shell::addMessageLine(this);
    // 640 x 480 cut the end-time picker and the member columns; the layout's own size fits them
    // and still fits a 1366 x 768 screen.
    resize(sizeHint().expandedTo(QSize(760, 520)));
}

void OpenAbsenceEditor(int viewType, QWidget* view, int mode, const QString& ids) {
    DListBase* list = qobject_cast<DListBase*>(view);
    if (!list && view) list = view->findChild<DListBase*>();
    Dlg_Tpl_Afleave dlg(list, viewType, mode, ids, view);
    if (dlg.page()->initialised()) dlg.exec();
}
