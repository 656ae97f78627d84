/*
 * Edits one resignation record and sends it for every chosen employee as a batch. The constructor
 * builds a ResignationPage around the base form's employee row and a date editor, ties the page's
 * widgets to record fields and fills the combos. In modify mode it then loads the first id's
 * record into them; a failed load clears m_opened so OpenLeaveEditor never shows the dialog.
 * save() gathers the page into a ResignationInput, stops when the check fails, and otherwise sends
 * one record for all ids before finishBatch handles the result.
 */
#include "client/personnel/resignation_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/personnel/resignation_page.h"
#include "client/shell/form_message.h"

ResignationDialog::ResignationDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("添加\\修改离职记录"));
    // The form's message line goes below everything else however the constructor ends: add
    // mode and a record that cannot be read leave it early.
    const auto messageLine = qScopeGuard([this] { shell::addMessageLine(this); });
    auto* tabs = new QTabWidget(this);
    // The page is given the base's employee row and a date editor made here, so both are laid out
    // in its grid.
    m_page = new ResignationPage(employeeRow(), dateEdit(QStringLiteral("生效日期")), tabs);
    tabs->addTab(m_page, QStringLiteral("离职信息"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    markField(core::LF_Employees, chooseButton());
    markField(core::LF_Date, m_page->date);
    markField(core::LF_Type, m_page->type);
    markField(core::LF_Reason, m_page->reason);
    markField(core::LF_PositionJZ, m_page->positionJZ);
    markField(core::LF_Remark, m_page->remark);
    markField(core::LF_Evaluation, m_page->evaluation);
    connect(m_page->saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_page->closeButton, &QPushButton::clicked, this, &QDialog::reject);

    fillCombo(m_page->type, "Lea_Type");
    fillCombo(m_page->reason, "Lea_Because");
    fillCombo(m_page->positionJZ, "Lea_PositionJZ");
    if (!modifying()) return;
    net::ResignationRecord r;
    // Only the first id's record is read to fill the form, copied into r by its size.
    m_opened = core::FetchBatchRecord(core::clientContext(), m_viewType, core::FetchOpName(m_viewType), firstId(), &r, sizeof r);
    if (!m_opened) return;
    core::ResignationInput in;
    core::ReadResignationRecord(r, in);
    if (core::IsRealDate(in.date)) m_page->date->setDate(toDate(in.date));
    selectText(m_page->type, in.type);
    selectText(m_page->reason, in.reason);
    selectText(m_page->positionJZ, in.positionJZ);
    m_page->handover->setChecked(in.handover);
    m_page->credit->setChecked(in.credit);
    m_page->advance->setChecked(in.advance);
    m_page->remark->setText(QString::fromStdString(in.remark));
    m_page->evaluation->setText(QString::fromStdString(in.evaluation));
    showRecordEmployees();
}

core::BatchResult ResignationDialog::save() {
    core::BatchResult none;
    // Returned, marked stopped, when the check fails before anything is sent.
    none.stopped = true;
    core::ResignationInput in;
    // With no ids the employee text is not taken and the employees stay empty.
    in.employees = m_ids.empty() ? std::string() : employeeEdit()->text().toStdString();
    in.date = toYmd(m_page->date->date());
    in.type = comboText(m_page->type);
    in.reason = comboText(m_page->reason);
    in.positionJZ = comboText(m_page->positionJZ);
    in.remark = m_page->remark->text().toStdString();
    in.evaluation = m_page->evaluation->text().toStdString();
    in.handover = m_page->handover->isChecked();
    in.credit = m_page->credit->isChecked();
    in.advance = m_page->advance->isChecked();
    net::ResignationRecord r;
    if (report(core::FillResignationRecord(in, r))) return none;
    // The view's table goes with the batch when there is a view list, and null otherwise.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode, core::BatchOpName(m_viewType, m_mode), m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenLeaveEditor(QWidget* view, int mode, const QString& ids) {
    ResignationDialog dlg(qobject_cast<RowListBase*>(view), 11, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
