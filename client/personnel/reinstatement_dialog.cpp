/*
 * Shows an employee's state before a resignation beside editable reinstatement fields, and saves
 * them as the reinstatement of that resignation. The constructor reads the before-state, and in
 * modify mode also the saved reinstatement; a failed read clears m_opened and leaves the form
 * partly filled. OpenReleaseEditor checks the id first and runs the dialog only when opened()
 * holds. save() gathers the widgets into a ReinstatementInput, has it checked and filled into a
 * network record, sends it under the resignation's id, updates the open views and closes. The
 * department's id and displayed name change together, only through setDepartment.
 */
#include "client/personnel/reinstatement_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "client/admin/department_chooser_dialog.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"

// Only the first comma-separated id reaches the base and m_id, so "7,9" opens resignation 7 and
// the later ids are ignored.
ReinstatementDialog::ReinstatementDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids,
                                       QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids.section(QLatin1Char(','), 0, 0), parent) {
    setWindowTitle(modifying() ? QStringLiteral("复职信息修改") : QStringLiteral("员工复职申请"));
    // The form's message line goes below everything else however the constructor ends: add
    // mode and a record that cannot be read leave it early.
    const auto messageLine = qScopeGuard([this] { shell::addMessageLine(this); });
    m_id = ids.section(QLatin1Char(','), 0, 0).trimmed().toInt();

    auto* beforeBox = new QGroupBox(QStringLiteral("复职前"), this);
    auto* bg = new QGridLayout(beforeBox);
    const char* beforeLabels[] = {"ID号", "工号", "姓名", "部门", "职位"};
    // Three label and edit pairs fit on each grid row: i = 4 lands on row 1, with its label in
    // column 2 and its edit in column 3.
    for (int i = 0; i < 5; ++i) {
        m_before[i] = new QLineEdit(beforeBox);
        m_before[i]->setReadOnly(true);
        m_before[i]->setObjectName(QStringLiteral("复职前") + QString::fromUtf8(beforeLabels[i]));
        bg->addWidget(new QLabel(QString::fromUtf8(beforeLabels[i]), beforeBox), i / 3, (i % 3) * 2);
        bg->addWidget(m_before[i], i / 3, (i % 3) * 2 + 1);
    }

    auto* afterBox = new QGroupBox(QStringLiteral("复职后"), this);
    auto* ag = new QGridLayout(afterBox);
    m_jobNum = new QLineEdit(afterBox);
    m_jobNum->setObjectName(QStringLiteral("工号"));
    m_depName = new QLineEdit(afterBox);
    // The department text is read-only, so setDepartment is the only thing that changes it, from
    // the chooser or from the saved record, keeping m_depId in step with the name.
    m_depName->setReadOnly(true);
    m_depName->setObjectName(QStringLiteral("部门"));
    m_chooseDep = new QPushButton(QStringLiteral("选"), afterBox);
    m_chooseDep->setMaximumWidth(32);
    m_date = PersonnelFormBase::dateEdit(QStringLiteral("生效日期"));
    m_position = new QComboBox(afterBox);
    m_position->setObjectName(QStringLiteral("职位"));
    m_remark = new QLineEdit(afterBox);
    m_remark->setObjectName(QStringLiteral("备注"));
    ag->addWidget(new QLabel(QStringLiteral("工号*"), afterBox), 0, 0);
    ag->addWidget(m_jobNum, 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("部门*"), afterBox), 0, 2);
    auto* dep = new QHBoxLayout;
    dep->addWidget(m_depName, 1);
    dep->addWidget(m_chooseDep);
    ag->addLayout(dep, 0, 3);
    ag->addWidget(new QLabel(QStringLiteral("生效日期"), afterBox), 1, 0);
    ag->addWidget(m_date, 1, 1);
    ag->addWidget(new QLabel(QStringLiteral("职位"), afterBox), 1, 2);
    ag->addWidget(m_position, 1, 3);
    ag->addWidget(new QLabel(QStringLiteral("备注"), afterBox), 2, 0);
    ag->addWidget(m_remark, 2, 1, 1, 3);

    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveBtn);
    buttons->addWidget(closeBtn);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(beforeBox);
    lay->addWidget(afterBox);
    lay->addLayout(buttons);
    // One resignation, given by the view: the employee chooser has no part here.
    chooseButton()->hide();
    employeeEdit()->hide();
    // Each reinstatement field id is tied to the widget that holds it; the department goes with
    // the chooser button, not the read-only text.
    markField(core::RF_JobNum, m_jobNum);
    markField(core::RF_Department, m_chooseDep);
    markField(core::RF_Date, m_date);
    markField(core::RF_Position, m_position);
    markField(core::RF_Remark, m_remark);
    // The department changes only when the chooser is accepted; cancelling keeps the previous id
    // and name.
    connect(m_chooseDep, &QPushButton::clicked, this, [this] {
        DepartmentChooserDialog dlg(this);
        if (dlg.exec() == QDialog::Accepted) setDepartment(dlg.departmentId(), dlg.name());
    });
    // The returned status is dropped here; a successful save closes the dialog itself through
    // accept().
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto& ctx = core::clientContext();
    fillCombo(m_position, "Position");
    // Without its resignation there is nothing to reinstate: the reason is in the output pane.
    core::ReinstatementBefore before;
    // A failed read returns before any before-text is filled, and the cleared m_opened keeps
    // OpenReleaseEditor from showing the dialog.
    m_opened = core::FetchReinstatementBefore(ctx, m_id, before);
    if (!m_opened) return;
    const std::string* texts[] = {&before.id, &before.jobNum, &before.name, &before.department, &before.position};
    // A value of exactly "null" is shown as an empty field.
    for (int i = 0; i < 5; ++i) m_before[i]->setText(*texts[i] == "null" ? QString() : QString::fromStdString(*texts[i]));
    // The new job number starts as the old one; in modify mode the saved record overwrites it a
    // few lines below.
    if (!m_before[1]->text().isEmpty()) m_jobNum->setText(m_before[1]->text());
    if (!modifying()) return;
    net::ReinstatementRecord r;
    m_opened = core::FetchRelease(ctx, m_id, r);
    if (!m_opened) return;
    core::ReinstatementInput in;
    core::ReadReinstatementRecord(r, in);
    m_jobNum->setText(QString::fromStdString(in.jobNum));
    setDepartment(in.depId, QString::fromStdString(in.depName));
    // The date is set only when the record holds a real date; otherwise the editor keeps the value
    // it started with.
    if (core::IsRealDate(in.date)) m_date->setDate(toDate(in.date));
    selectText(m_position, in.position);
    m_remark->setText(QString::fromStdString(in.remark));
}

void ReinstatementDialog::setDepartment(int32_t id, const QString& name) {
    m_depId = id;
    m_depName->setText(name);
}

int ReinstatementDialog::save() {
    // Every field is read as shown, including the read-only department name;
    // FillReinstatementRecord decides what is acceptable.
    core::ReinstatementInput in;
    in.depId = m_depId;
    in.jobNum = m_jobNum->text().toStdString();
    in.depName = m_depName->text().toStdString();
    in.date = toYmd(m_date->date());
    in.position = comboText(m_position);
    in.remark = m_remark->text().toStdString();
    net::ReinstatementRecord r;
    // When report() flags a failed check, nothing is sent and 0 is returned, as the header
    // promises.
    if (report(core::FillReinstatementRecord(in, r))) return 0;
    auto& ctx = core::clientContext();
    int st = core::SaveRelease(ctx, m_mode, m_id, r);
    // A negative status leaves the dialog open with its fields intact, since accept() is never
    // reached.
    if (st < 0) return st;
    // Modify mode updates the existing row in place when the view list holds it (FindRowById gives
    // a negative row otherwise); add mode passes the returned id to appendToOpenViews under view
    // type 16, the type OpenReleaseEditor gives this dialog.
    if (modifying()) {
        if (m_viewList) {
            int row = m_viewList->table().FindRowById(m_id);
            if (row >= 0) core::ReportRowItemUOI(ctx, m_id, m_viewType, m_viewList->table(), row);
        }
        refreshView();
    } else {
        appendToOpenViews(16, st);
    }
    // Employee rows are refreshed by the before-state's id text, which still holds what the
    // constructor read.
    refreshEmployeeRows(m_before[0]->text().toStdString());
    accept();
    return st;
}

void OpenReleaseEditor(QWidget* view, int mode, const QString& ids) {
    // Added from a resignation row, modified from the reinstatement view: the id is the
    // resignation's either way.
    if (ids.section(QLatin1Char(','), 0, 0).trimmed().toInt() <= 0) {
        core::clientContext().OutputMessage(net::MsgTip, "请选择要复职的离职记录");
        return;
    }
    // qobject_cast gives null when the view is not a RowListBase, and save() then skips the
    // in-place row update.
    ReinstatementDialog dlg(qobject_cast<RowListBase*>(view), 16, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
