#pragma once
// The "属性筛选" tab: the attribute filter grid above the view function pane.
#include <QDialog>
#include <QWidget>

class DPropertyGrid;
class Pan_ViewFunction;
class QDateEdit;
class QRadioButton;

class FilterPane : public QWidget {
    Q_OBJECT
public:
    explicit FilterPane(QWidget* parent = nullptr);
    DPropertyGrid* grid() const { return grid_; }
    Pan_ViewFunction* functions() const { return functions_; }
    // Empties the grid and the attributes, asks the server for them again and fills the grid.
    bool InitFilterGrid();
    void ClearFilterGrid();

private:
    void chooseDate(int property);
    DPropertyGrid* grid_;
    Pan_ViewFunction* functions_;
};

// The date chooser behind a date attribute's "..." button.
class Dlg_DateChoose : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_DateChoose(bool yearMonth, QWidget* parent = nullptr);
    QString value() const { return value_; }
    // The chosen value as it goes into the cell; false (with a tip) when the range is reversed.
    bool compose();

private:
    bool yearMonth_;
    QRadioButton* kinds_[5];
    QDateEdit* start_;
    QDateEdit* end_;
    QString value_;
};
