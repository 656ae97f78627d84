#pragma once
// "数据源设置": registers database objects as data sources, edits descriptions, attaches one
// data source to the open template and defines its parameters and sort rules.
#include <QDialog>
#include <vector>

#include "client/core/report_model.h"
#include "client/core/report_requests.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class DataSourceDialog : public QDialog {
    Q_OBJECT
public:
    DataSourceDialog(report::Template& tpl, QWidget* parent = nullptr);

    void load();
    bool templateChanged() const { return changed_; }
    QTreeWidget* catalogue() const { return catalogue_; }
    QTreeWidget* fields() const { return fields_; }
    QTreeWidget* parameters() const { return params_; }
    QTreeWidget* orders() const { return orders_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* typeEdit() const { return type_; }
    QLineEdit* descriptionEdit() const { return desc_; }
    QLineEdit* parameterDescriptionEdit() const { return paramDesc_; }

    void OnCheck();                   // "检测数据源"
    void OnRegister();                // "添加数据源"
    void OnDescribeSource();          // "修改描述"
    void OnDeleteSource();            // "删除数据源"
    bool Attach(int catalogueRow);    // double-click in the catalogue
    void ShowFields(int catalogueRow);
    bool AddParameter(int fieldRow);  // double-click on a field
    void OnDeleteParameter();
    void OnDescribeField();
    void OnDescribeParameter();
    bool AddOrder(int fieldRow);
    void SetOrderDirection(bool descending);
    void OnDeleteOrder();
    bool OnDetach();                  // "移除数据源"
    void OnSqlEditor();               // "SQL编辑器", super administrators only
    QPushButton* sqlEditorButton() const { return sql_; }
    QLabel* attachedLabel() const { return attached_; }
    void done(int r) override;        // a parameter without description keeps it open

    std::function<bool(const QString&)> ask;
    std::function<void()> openSqlEditor;

private:
    void refreshTemplateLists();
    const report::CatalogueEntry* attachedEntry() const;
    bool procedureAttached(bool& known) const;
    report::Template& t_;
    std::vector<report::CatalogueEntry> entries_;
    std::vector<report::FieldEntry> shownFields_;
    int shownSource_ = -1;
    bool changed_ = false;
    QTreeWidget* catalogue_;
    QTreeWidget* fields_;
    QTreeWidget* params_;
    QTreeWidget* orders_;
    QLineEdit* name_;
    QLineEdit* type_;
    QLineEdit* desc_;
    QLineEdit* fieldDesc_;
    QLineEdit* paramDesc_;
    QLabel* attached_;
    QPushButton* sql_;
};
