/*
 * Edits personnel change records: a new department picked through the chooser, an effective date,
 * a type and a position from dictionaries, and a remark. In modify mode it reads the first chosen
 * record and shows its values. save packs the fields into one PersonChangeRecord and sends it for
 * every id in m_ids; finishBatch then refreshes the views and closes the dialog on full success.
 */
#include "client/personnel/personnel_change_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "client/admin/department_chooser_dialog.h"
#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/organization_tree.h"
#include "client/shell/form_message.h"

PersonnelChangeDialog::PersonnelChangeDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("添加、修改异动记录"));
    // The form's message line goes below everything else however the constructor ends: add
    // mode and a record that cannot be read leave it early.
    const auto messageLine = qScopeGuard([this] { shell::addMessageLine(this); });
    // The field is read-only, so the department changes only through setDepartment, which keeps
    // m_depId and the shown text together.
    m_department = new QLineEdit(this);
    m_department->setReadOnly(true);
    m_department->setObjectName(QStringLiteral("新部门"));
    m_chooseDep = new QPushButton(QStringLiteral("..."), this);
    m_chooseDep->setMaximumWidth(32);
    m_date = PersonnelFormBase::dateEdit(QStringLiteral("生效日期"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("调动类型"));
    m_position = new QComboBox(this);
    m_position->setObjectName(QStringLiteral("新职位"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("备注"));

    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("新部门"), this), 1, 0);
    auto* dep = new QHBoxLayout;
    dep->addWidget(m_department, 1);
    dep->addWidget(m_chooseDep);
    g->addLayout(dep, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("生效日期"), this), 2, 0);
    g->addWidget(m_date, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("调动类型"), this), 3, 0);
    g->addWidget(m_type, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("新职位"), this), 4, 0);
    g->addWidget(m_position, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 5, 0);
    g->addWidget(m_remark, 5, 1);
    auto* buttons = new QHBoxLayout;
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addStretch(1);
    buttons->addWidget(saveBtn);
    buttons->addWidget(closeBtn);
    g->addLayout(buttons, 6, 0, 1, 2);
    // These links let report() move the focus to the widget of the field a FormIssue names.
    markField(core::PF_Employees, chooseButton());
    markField(core::PF_Department, m_chooseDep);
    markField(core::PF_Date, m_date);
    markField(core::PF_Type, m_type);
    markField(core::PF_Position, m_position);
    markField(core::PF_Remark, m_remark);
    connect(m_chooseDep, &QPushButton::clicked, this, [this] {
        int32_t id = 0;
        QString path;
        if (DepartmentChooserDialog::choose(this, id, path)) setDepartment(id, path);
    });
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The drop-downs are filled before the record is read, so selectText finds entries that
    // already exist. A failed fill still leaves the form open.
    fillCombo(m_type, "Pec_type");
    fillCombo(m_position, "Pec_PositionNew");
    // Add mode stops here: the fields are empty and the date is today.
    if (!modifying()) return;
    net::PersonChangeRecord r;
    // Only the first id's record is read, but save rewrites every chosen record with these values.
    // On failure m_opened is false, so OpenPersonnelChangeEditor skips exec.
    m_opened = core::FetchBatchRecord(core::clientContext(), m_viewType, core::FetchOpName(m_viewType), firstId(), &r, sizeof r);
    if (!m_opened) return;
    core::ChangeInput in;
    core::ReadChangeRecord(r, in);
    QString path;
    // Without the main organization tree, or without a match in it, the bare id is shown: 17
    // becomes "17".
    if (OrganizationTreeWidget* tree = mainOrganizationTree())
        if (core::TreeItem item = core::FindById(*tree, tree->firstRoot(), in.depId))
            path = QString::fromStdString(core::DepartmentPath(*tree, item));
    setDepartment(in.depId, path.isEmpty() ? QString::number(in.depId) : path);
    // The date stays at today unless the record holds a real date.
    if (core::IsRealDate(in.date)) m_date->setDate(toDate(in.date));
    selectText(m_type, in.type);
    selectText(m_position, in.position);
    m_remark->setText(QString::fromStdString(in.remark));
    showRecordEmployees();
}

void PersonnelChangeDialog::setDepartment(int32_t id, const QString& path) {
    m_depId = id;
    m_department->setText(path);
}

core::BatchResult PersonnelChangeDialog::save() {
    // stopped=true tells the caller that nothing was sent; finishBatch is not called on this path.
    core::BatchResult none;
    none.stopped = true;
    core::ChangeInput in;
    in.haveEmployees = !m_ids.empty();
    in.depId = m_depId;
    in.date = toYmd(m_date->date());
    in.type = comboText(m_type);
    in.position = comboText(m_position);
    in.remark = m_remark->text().toStdString();
    net::PersonChangeRecord r;
    // report is true when FillChangeRecord found a problem. The message is already shown and the
    // field focused, so nothing is sent.
    if (report(core::FillChangeRecord(in, r))) return none;
    // table is null when the dialog has no list.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode, core::BatchOpName(m_viewType, m_mode), m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenPersonnelChangeEditor(QWidget* view, int mode, const QString& ids) {
    // Unlike the employee editor, only a view that is itself the list is used; otherwise
    // qobject_cast gives null. 82 is the view type this editor is registered for in
    // registerPersonnelWindows.
    PersonnelChangeDialog dlg(qobject_cast<RowListBase*>(view), 82, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
