#pragma once
// The dockable output pane: one tab, "信息提示", holding the log list.
#include <QDockWidget>

class QTabWidget;
class DOutPutListbox;

class COutPutWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutPutWnd(const QString& caption, QWidget* parent = nullptr);
    DOutPutListbox* listBox() const { return list_; }

private:
    QTabWidget* tabs_;
    DOutPutListbox* list_;
};
