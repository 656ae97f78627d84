#pragma once
// The MDI window around one record view.
#include <QMdiSubWindow>

class CHildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CHildFrame(const QString& viewClass, QWidget* parent = nullptr);
    QString viewClass() const { return viewClass_; }

protected:
    // Right clicks get no window menu.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString viewClass_;
};
