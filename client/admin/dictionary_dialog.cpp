/*
 * Puts the dictionary page as the single tab of a modal dialog. OpenDictionaryDialog clears the
 * output panel when a clear callback is set, then loads the index list before exec(), so the
 * dialog opens already filled.
 */
#include "client/admin/dictionary_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/admin/dictionary_page.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"

DictionaryDialog::DictionaryDialog(QWidget* parent) : QDialog(parent), m_page(nullptr) {
    setWindowTitle(QStringLiteral("字典设置"));
    resize(960, 560);
    auto* tabs = new QTabWidget(this);
    m_page = new DictionaryPage(tabs);
    tabs->addTab(m_page, QStringLiteral("字典管理"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(tabs);
    shell::addMessageLine(this);
}

void OpenDictionaryDialog(QWidget* parent) {
    auto& ctx = core::clientContext();
    if (ctx.clearOutput) ctx.clearOutput();
    DictionaryDialog dlg(parent);
    dlg.page()->loadIndexes();
    dlg.exec();
}
