/*
 * Holds the logic all personnel forms share. The constructor keeps the opening list, view type,
 * mode and record ids, and builds the employee line and its chooser button. Helpers make date
 * pickers and fill or read dictionary drop-downs. report shows a problem and focuses the field
 * registered with markField. After a batch write, finishBatch refreshes the form's own list,
 * updates the matching rows in other open staff views when adding, and closes the form only when
 * every record was saved.
 */
#include "client/personnel/personnel_form_base.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "client/admin/employee_chooser_dialog.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/field_check.h"
#include "client/views/record_view.h"

#include <QApplication>

PersonnelFormBase::PersonnelFormBase(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids,
                                     QWidget* parent)
    : QDialog(parent), m_viewList(viewList), m_viewType(viewType), m_mode(mode),
      m_ids(mode == 1 ? std::string() : ids.toStdString()), m_employees(new QLineEdit(this)),
      m_choose(new QPushButton(QStringLiteral("选择员工"), this)) {
    m_employees->setReadOnly(true);
    m_employees->setObjectName(QStringLiteral("员工"));
    connect(m_choose, &QPushButton::clicked, this, &PersonnelFormBase::chooseEmployees);
    // Enter in a field must not open another window: the button is pressed by its own keys only.
    m_choose->setAutoDefault(false);
    if (modifying()) {
        m_choose->setEnabled(false);
        m_choose->setToolTip(QStringLiteral("修改时员工由所选记录决定"));
    }
}

QWidget* PersonnelFormBase::employeeRow() {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_choose);
    h->addWidget(m_employees, 1);
    return w;
}

void PersonnelFormBase::setEmployees(const QString& ids, const QString& names) {
    m_ids = ids.toStdString();
    m_employees->setText(names);
}

void PersonnelFormBase::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    // Cancelling, or choosing nobody, keeps the current employees.
    if (dlg.exec() != QDialog::Accepted || dlg.chosenIds().isEmpty()) return;
    setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

QDateEdit* PersonnelFormBase::dateEdit(const QString& objectName) {
    auto* d = new QDateEdit(QDate::currentDate(), this);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setObjectName(objectName);
    return d;
}

bool PersonnelFormBase::fillCombo(QComboBox* box, const char* key) {
    std::vector<std::pair<int32_t, std::string>> pairs;
    int rc = core::LoadComboPairs(core::clientContext(), key, pairs, 1, m_viewType);
    for (const auto& [id, text] : pairs) box->addItem(QString::fromStdString(text), id);
    // Index -1 leaves nothing selected, so comboText returns an empty string for a non-editable
    // box the user never touched.
    box->setCurrentIndex(-1);
    return rc == 1;
}

void PersonnelFormBase::selectText(QComboBox* box, const std::string& text) {
    QString t = QString::fromStdString(text);
    int i = box->findText(t);
    // Empty text with no match keeps index -1, which clears the selection.
    if (i < 0 && !t.isEmpty()) {
        // A value the dictionary no longer offers stays what the record says.
        box->addItem(t, 0);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

std::string PersonnelFormBase::comboText(const QComboBox* box) {
    // An editable list takes what was typed, whether or not the list holds it.
    if (box->isEditable()) return box->currentText().trimmed().toStdString();
    return box->currentIndex() >= 0 ? box->currentText().toStdString() : std::string();
}

bool PersonnelFormBase::report(const core::FormIssue& issue) {
    if (!issue) return false;
    core::clientContext().OutputMessage(issue.level, issue.text);
    // A field with no marked widget gets a null pointer from value(), and the focus stays where it
    // is.
    if (QWidget* w = m_fields.value(issue.field)) w->setFocus(Qt::OtherFocusReason);
    return true;
}

int32_t PersonnelFormBase::firstId() const {
    std::string rest = m_ids, first;
    // The copy keeps m_ids intact. A blank or non-numeric first item gives 0 through strtol.
    core::TakeFirstItem(rest, first, false);
    return static_cast<int32_t>(std::strtol(first.c_str(), nullptr, 10));
}

void PersonnelFormBase::showRecordEmployees() {
    std::string names;
    if (core::GetEmpNameList(core::clientContext(), names, m_ids, m_viewType))
        m_employees->setText(QString::fromStdString(names));
}

void PersonnelFormBase::refreshView() {
    if (m_viewList) m_viewList->refresh();
}

namespace {
template <class F> void forOpenViews(uint16_t viewType, const RowListBase* except, F&& f) {
    // Every widget of the application is scanned; the form's own list is skipped because
    // refreshView already refreshes it.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<RecordView*>(w); v && v != except && v->viewType() == viewType) f(*v);
}
} // namespace

void PersonnelFormBase::refreshEmployeeRows(const std::string& employeeIds) {
    auto& ctx = core::clientContext();
    // 8 is the view type the employee editor is registered for.
    forOpenViews(8, m_viewList, [&](RecordView& v) {
        std::string rest = employeeIds, item;
        while (!rest.empty()) {
            core::TakeFirstItem(rest, item, true);
            int32_t id = static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 10));
            int row = v.table().FindRowById(id);
            // Ids with no row in a view are skipped. The first failed row update stops the
            // remaining ids for that view, but the view is still refreshed.
            if (row >= 0 && !core::ReportRowItemUOI(ctx, id, 8, v.table(), row)) break;
        }
        v.refresh();
    });
}

void PersonnelFormBase::appendToOpenViews(uint16_t viewType, int32_t id) {
    forOpenViews(viewType, m_viewList, [&](RecordView& v) {
        // A view is refreshed only when the record was not yet in it and the row report succeeded.
        if (v.table().FindRowById(id) < 0 && core::ReportRowItemUOI(core::clientContext(), id, viewType, v.table(), -1))
            v.refresh();
    });
}

void PersonnelFormBase::finishBatch(const core::BatchResult& r) {
    refreshView();
    // Only in add mode, where m_ids holds employee ids; in modify mode it holds record ids.
    if (!modifying() && r.succeeded > 0) refreshEmployeeRows(m_ids);
    // A partial success keeps the form open: 3 expected with 2 saved leaves the dialog showing,
    // and so does 0 expected.
    if (!r.stopped && r.expected > 0 && r.succeeded == r.expected) accept();
}
