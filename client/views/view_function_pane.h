#pragma once
// Buttons for the active record view's commands, shown by its mask, and its page statistics.
#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class RecordView;

class ViewFunctionPane : public QWidget {
    Q_OBJECT
public:
    explicit ViewFunctionPane(QWidget* parent = nullptr);
    QPushButton* button(int id) const { return buttons_.value(id); }
    QString statText(int which) const; // 0 数据量, 1 总页数, 2 页面显示, 3 当前页
    // Shows the buttons and numbers of a view, or hides the view buttons without one.
    void setView(RecordView* view);
    void refresh();

private:
    void press(int id);
    QPointer<RecordView> view_;
    QMap<int, QPushButton*> buttons_;
    QLabel* stats_[4];
    QWidget* packed_;
};
