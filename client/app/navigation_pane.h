#pragma once
// The navigation pane on the left: a dock with one page per tab.
#include <QDockWidget>

class QTabWidget;

class NavigationPane : public QDockWidget {
    Q_OBJECT
public:
    explicit NavigationPane(const QString& caption, QWidget* parent = nullptr);
    void addTab(QWidget* page, const QString& title);
    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_;
};
