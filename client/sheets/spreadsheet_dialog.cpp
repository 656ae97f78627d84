/*
 * Builds the modal export and import dialog for one record view. The three tabs share the view's
 * type, or 0 when there is no view. The export page loads at once, while the template page loads
 * on its first display.
 */
#include "client/sheets/spreadsheet_dialog.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/shell/form_message.h"
#include "client/sheets/export_page.h"
#include "client/sheets/import_template_page.h"
#include "client/sheets/import_page.h"
#include "client/views/record_view.h"
#include "client/views/view_hub.h"

SpreadsheetDialog::SpreadsheetDialog(RecordView* view, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)),
      m_export(new ExportPage(view, view ? view->viewType() : 0, this)),
      m_template(new ImportTemplatePage(view ? view->viewType() : 0, this)),
      m_import(new ImportPage(view ? view->viewType() : 0, this)) {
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
    auto* v = qobject_cast<RecordView*>(view);
    // A widget that is not a record view falls back to the current view; with neither, no dialog
    // opens.
    if (!v) v = ViewHub::instance().current();
    if (!v) return;
    SpreadsheetDialog dlg(v, v->window());
    dlg.exec();
}
