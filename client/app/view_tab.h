#pragma once
// The MDI window around one record view.
#include <QMdiSubWindow>

class ViewTab : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit ViewTab(const QString& viewClass, QWidget* parent = nullptr);
    QString viewClass() const { return viewClass_; }
    // Closed and waiting to be deleted: no longer the window of its view.
    bool isClosing() const { return closing_; }

protected:
    // Right clicks get no window menu.
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString viewClass_;
    bool closing_ = false;
};
