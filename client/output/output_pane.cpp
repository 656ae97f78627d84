/*
 * Builds the dockable output pane as a tab widget with a single log-list tab, and makes that list
 * the active one, so messages go there from now on.
 */
#include "client/output/output_pane.h"

#include <QTabWidget>

#include "client/output/output_list.h"

OutputPane::OutputPane(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    setObjectName(QStringLiteral("outputPane"));
    tabs_ = new QTabWidget(this);
    tabs_->setTabPosition(QTabWidget::North);
    tabs_->setTabsClosable(false);
    tabs_->setDocumentMode(false);
    list_ = new OutputList(tabs_);
    tabs_->addTab(list_, QStringLiteral("信息提示"));
    setWidget(tabs_);
    list_->makeActive();
}
