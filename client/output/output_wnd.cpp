/*
 * Builds the dockable output pane with a DOutPutListbox as its single tab, under the same object
 * name as OutputPane, and makes that list the active one.
 */
#include "client/output/output_wnd.h"

#include <QTabWidget>

#include "client/output/output_listbox.h"

COutPutWnd::COutPutWnd(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    setObjectName(QStringLiteral("outputPane"));
    tabs_ = new QTabWidget(this);
    tabs_->setTabPosition(QTabWidget::North);
    tabs_->setTabsClosable(false);
    tabs_->setDocumentMode(false);
    list_ = new DOutPutListbox(tabs_);
    tabs_->addTab(list_, QStringLiteral("信息提示"));
    setWidget(tabs_);
    list_->makeActive();
}
