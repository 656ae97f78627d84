/*
 * Wraps one record view in an MDI window that deletes itself on close, ignores right clicks and
 * marks itself closing once a close is accepted.
 */
#include "client/app/view_tab.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

ViewTab::ViewTab(const QString& viewClass, QWidget* parent) : QMdiSubWindow(parent), viewClass_(viewClass) {
    setObjectName(viewClass);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ViewTab::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void ViewTab::closeEvent(QCloseEvent* e) {
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted()) closing_ = true;
}
