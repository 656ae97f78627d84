/*
 * An MDI subwindow for one record view: it is named after its view class, deleted when closed,
 * ignores right clicks, and is flagged as closing once a close is accepted.
 */
#include "client/app/child_frame.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

CHildFrame::CHildFrame(const QString& viewClass, QWidget* parent) : QMdiSubWindow(parent), viewClass_(viewClass) {
    setObjectName(viewClass);
    setAttribute(Qt::WA_DeleteOnClose);
}

void CHildFrame::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void CHildFrame::closeEvent(QCloseEvent* e) {
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted()) closing_ = true;
}
