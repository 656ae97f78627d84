#pragma once
// "设置视图属性": the view's display settings and its filter attributes.
#include <QDialog>
#include <QHash>
#include <QWidget>

class DListCtrl;
class QCheckBox;
class QLineEdit;
class QLabel;

class Page_ShowSet : public QWidget {
    Q_OBJECT
public:
    Page_ShowSet(uint16_t viewType, QWidget* parent = nullptr);
    DListCtrl* grid() const { return grid_; }
    QLineEdit* pageSizeBox() const { return pageSize_; }
    QLineEdit* targetBox() const { return target_; }
    bool Save();
    // Row commands: 0 up, 1 down, 2 top, 3 bottom, 4 jump to N, 5 checked up, 6 checked down,
    // 7 checked to N.
    void MoveCommand(int which);

private:
    void load();
    uint16_t type_;
    DListCtrl* grid_;
    QLabel* name_;
    QLineEdit* pageSize_;
    QLineEdit* target_;
    QLineEdit* highlight_;
    QCheckBox* follow_;
};

class Page_Property : public QWidget {
    Q_OBJECT
public:
    Page_Property(uint16_t viewType, QWidget* parent = nullptr);
    DListCtrl* grid() const { return grid_; }

private:
    uint16_t type_;
    DListCtrl* grid_;
    QLineEdit* highlight_;
    QHash<int32_t, QString> saved_; // the order the server holds, per attribute id
};

class Dlg_Tpl_Seting : public QDialog {
    Q_OBJECT
public:
    Dlg_Tpl_Seting(uint16_t viewType, QWidget* parent = nullptr);
    Page_ShowSet* showSet() const { return showSet_; }
    Page_Property* property() const { return property_; }

private:
    Page_ShowSet* showSet_;
    Page_Property* property_;
};
