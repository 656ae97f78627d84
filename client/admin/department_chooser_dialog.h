#pragma once
// "选择部门": picks one department from a copy of the company tree.
#include <QDialog>

class OrganizationTreeWidget;

class DepartmentChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit DepartmentChooserDialog(QWidget* parent = nullptr);
    OrganizationTreeWidget* tree() const { return m_tree; }
    int32_t departmentId() const { return m_id; }
    QString path() const { return m_path; }   // "总部-财务部-会计组"
    QString name() const;                      // the last piece of the path

    // Runs the dialog; true with the id and path when a department was chosen.
    static bool choose(QWidget* parent, int32_t& id, QString& path);

public slots:
    void accept() override; // stays open without a selection

private:
    OrganizationTreeWidget* m_tree;
    int32_t m_id = 0;
    QString m_path;
};
