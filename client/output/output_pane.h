#pragma once
// The dockable output pane: one tab, "信息提示", holding the log list.
#include <QDockWidget>

class QTabWidget;
class OutputList;

class OutputPane : public QDockWidget {
    Q_OBJECT
public:
    explicit OutputPane(const QString& caption, QWidget* parent = nullptr);
    OutputList* listBox() const { return list_; }

private:
    QTabWidget* tabs_;
    OutputList* list_;
};
