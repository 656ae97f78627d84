#include "client/app/navigation_pane.h"

#include <QTabWidget>

NavigationPane::NavigationPane(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    setObjectName(QStringLiteral("navigationPane"));
    tabs_ = new QTabWidget(this);
    // Like an outlook bar, the page buttons sit below the page.
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    setWidget(tabs_);
}

void NavigationPane::addTab(QWidget* page, const QString& title) { tabs_->addTab(page, title); }
