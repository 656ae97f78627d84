/*
 * Builds a three-tab dialog for a record view: export, fetching an import template, and import,
 * each given the view's type (0 without a view). The export page loads here, and the template page
 * loads the first time its tab is chosen. OpenExcelDialog falls back to the hub's current view and
 * runs the dialog modally over that view's window.
 */
#include "client/sheets/dlg_tpl_excel.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/shell/formmessage.h"
#include "client/sheets/page_export.h"
#include "client/sheets/page_getimporttemplate.h"
#include "client/sheets/page_import.h"
#include "client/views/qxbastview.h"
#include "client/views/viewhub.h"

Dlg_Tpl_Excel::Dlg_Tpl_Excel(QXBastView* view, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)),
      m_export(new Page_Export(view, view ? view->viewType() : 0, this)),
      m_template(new Page_GetImportTemplate(view ? view->viewType() : 0, this)),
      m_import(new Page_Import(view ? view->viewType() : 0, this)) {
    setWindowTitle(QStringLiteral("导出Execl"));
    m_tabs->addTab(m_export, QStringLiteral("导出\\打印报表"));
    m_tabs->addTab(m_template, QStringLiteral("获取数据导入模板"));
    m_tabs->addTab(m_import, QStringLiteral("导入数据"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    // The dialog's tips and errors show inside it too, and a named box takes the focus.
    shell::addMessageLine(this);
    shell::markField(m_export->nameEdit(), QStringLiteral("模板名"));
    shell::markField(m_import->pathEdit(), QStringLiteral("文件路径"));
    resize(900, 560);
    // The template page asks for its captions when it is first shown, not before.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, loaded = false](int index) mutable {
        if (index == 1 && !loaded) {
            loaded = true;
            m_template->load();
        }
    });
    m_export->load();
}

void OpenExcelDialog(QWidget* view) {
    auto* v = qobject_cast<QXBastView*>(view);
    // A widget that is not a QXBastView, or null, falls back to the current view. With no view at
    // all, no dialog opens.
    if (!v) v = ViewHub::instance().current();
    if (!v) return;
    Dlg_Tpl_Excel dlg(v, v->window());
    dlg.exec();
}
