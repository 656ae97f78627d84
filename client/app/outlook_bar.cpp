#include "client/app/outlook_bar.h"

#include <QTabWidget>

COutlookBar::COutlookBar(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    setObjectName(QStringLiteral("navigationPane"));
    tabs_ = new QTabWidget(this);
    // Like an outlook bar, the page buttons sit below the page.
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    setWidget(tabs_);
}

void COutlookBar::addTab(QWidget* page, const QString& title) { tabs_->addTab(page, title); }
