#pragma once
// "基础信息": one employee's personal and work data, emergency contact, salary card and photo,
// exchanged with the server as one fixed record.
#include <QImage>
#include <QTemporaryFile>
#include <QWidget>
#include <map>
#include <memory>

#include "client/core/employee_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RowListBase;

class EmployeeBasicsPage : public QWidget {
    Q_OBJECT
public:
    // view: the employee view whose list shows the saved row (may be null).
    EmployeeBasicsPage(RowListBase* viewList, QWidget* parent = nullptr);

    // Fills the drop-downs and, for id > 0, the employee; false when the first drop-down failed.
    bool open(int32_t employeeId);
    // "保存": true when the server took the record.
    bool save();
    // "清空页面数据".
    void clearPage();
    // The part of a photo choice after the file dialog: the size limit and the preview.
    bool choosePhotoFile(const QString& path);

    int32_t employeeId() const { return m_id; }
    QWidget* control(core::EmpText f) const { return m_controls.at(f); }
    void setControlText(core::EmpText f, const QString& text);
    QString controlText(core::EmpText f) const;
    QComboBox* scheduleCombo() const { return m_schedule; }
    QLineEdit* dormitoryEdit() const { return m_dorm; }
    QPushButton* departmentButton() const { return m_chooseDepartment; }
    QLabel* photoFrame() const { return m_photo; }
    bool hasPhoto() const { return !m_photoImage.isNull(); }
    QString photoPath() const { return m_photoPath; }
    // Birthday, sex and age the user left empty, from an 18-digit ID card number.
    void fillFromIdCard();
    void setDepartment(int32_t id, const QString& path);

    // The Qt form of the open-file filter the photo frame uses.
    static QString photoFilter();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    core::EmployeeData collect() const;
    void show(const core::EmployeeData& d);
    void showPhoto(const QByteArray& bytes);
    void clearPhoto();
    void proposeJobNumber();
    void choosePhoto();
    void chooseDepartment();

    RowListBase* m_viewList;
    int32_t m_id = 0;
    int32_t m_departmentId = 0;
    std::map<core::EmpText, QWidget*> m_controls;
    QComboBox* m_schedule = nullptr;
    QLineEdit *m_idEdit = nullptr, *m_dorm = nullptr;
    QLineEdit *m_age = nullptr, *m_annualLeave = nullptr, *m_ecAge = nullptr, *m_height = nullptr,
              *m_weight = nullptr;
    QCheckBox *m_noPunch = nullptr, *m_meals = nullptr;
    QPushButton* m_chooseDepartment = nullptr;
    QLabel* m_photo = nullptr;
    QImage m_photoImage;
    QString m_photoPath;
    // A chosen photo too large for the server, scaled down and written here until it is saved.
    std::unique_ptr<QTemporaryFile> m_scaledPhoto;
};
