#pragma once
// The "属性筛选" tab: the attribute filter grid. The frame loads it after the rights.
#include <QDialog>
#include <QWidget>

#include "client/shell/registry.h"

class PropertyGrid;
class QDateEdit;
class QRadioButton;

class FilterPane : public QWidget, public shell::ServerPage {
    Q_OBJECT
public:
    explicit FilterPane(QWidget* parent = nullptr);
    PropertyGrid* grid() const { return grid_; }
    // Empties the grid and the attributes, asks the server for them again and fills the grid.
    bool InitFilterGrid();
    void ClearFilterGrid();
    bool loadFromServer() override { return InitFilterGrid(); }

public slots:
    // The organization tree's click, connected by the frame (the two pages do not know each other).
    void setDepartment(int id, const QString& name, const QList<int>& subtree);

private:
    void chooseDate(int property);
    PropertyGrid* grid_;
};

// The date chooser behind a date attribute's "..." button.
class DateChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateChooserDialog(bool yearMonth, QWidget* parent = nullptr);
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
