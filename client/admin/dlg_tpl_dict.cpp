/*
 * Builds the 字典设置 dialog around a single Page_Dict tab, and opens it modally with the indexes
 * already requested, so the page does not start empty.
 */
#include "client/admin/dlg_tpl_dict.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/admin/page_dict.h"
#include "client/core/context.h"
#include "client/shell/formmessage.h"

Dlg_Tpl_Dict::Dlg_Tpl_Dict(QWidget* parent) : QDialog(parent), m_page(nullptr) {
    setWindowTitle(QStringLiteral("字典设置"));
    resize(960, 560);
    auto* tabs = new QTabWidget(this);
    m_page = new Page_Dict(tabs);
    tabs->addTab(m_page, QStringLiteral("字典管理"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(tabs);
    shell::addMessageLine(this);
}

void OpenDictionaryDialog(QWidget* parent) {
    auto& ctx = core::clientContext();
    if (ctx.clearOutput) ctx.clearOutput();
    Dlg_Tpl_Dict dlg(parent);
    // The dialog is built before loadIndexes runs so the page exists to receive the list; a failed
    // load is not checked, and the dialog still opens.
    dlg.page()->loadIndexes();
    dlg.exec();
}
