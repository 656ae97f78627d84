#pragma once
// "设置视图属性": the view's display settings and its filter attributes.
#include <QDialog>
#include <QHash>
#include <QWidget>

class EditableGrid;
class QCheckBox;
class QLineEdit;
class QLabel;

class DisplaySettingsPage : public QWidget {
    Q_OBJECT
public:
    DisplaySettingsPage(uint16_t viewType, QWidget* parent = nullptr);
    EditableGrid* grid() const { return grid_; }
    QLineEdit* pageSizeBox() const { return pageSize_; }
    QLineEdit* targetBox() const { return target_; }
    bool Save();
    // Row commands: 0 up, 1 down, 2 top, 3 bottom, 4 jump to N, 5 checked up, 6 checked down,
    // 7 checked to N.
    void MoveCommand(int which);

private:
    void load();
    uint16_t type_;
    EditableGrid* grid_;
    QLabel* name_;
    QLineEdit* pageSize_;
    QLineEdit* target_;
    QLineEdit* highlight_;
    QCheckBox* follow_;
};

class FilterSettingsPage : public QWidget {
    Q_OBJECT
public:
    FilterSettingsPage(uint16_t viewType, QWidget* parent = nullptr);
    EditableGrid* grid() const { return grid_; }

private:
    uint16_t type_;
    EditableGrid* grid_;
    QLineEdit* highlight_;
    QHash<int32_t, QString> saved_; // the order the server holds, per attribute id
};

class ViewSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ViewSettingsDialog(uint16_t viewType, QWidget* parent = nullptr);
    DisplaySettingsPage* showSet() const { return showSet_; }
    FilterSettingsPage* property() const { return property_; }

private:
    DisplaySettingsPage* showSet_;
    FilterSettingsPage* property_;
};
