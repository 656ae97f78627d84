/*
 * Builds the piece-rate form for record type 71 on top of the shared employee row of
 * PersonnelFormBase. When modifying, the first chosen record fills the form. save collects the
 * inputs and lets core::FillPieceRecord check and pack them, then sends one record for each chosen
 * employee through core::SendBatchRecord.
 */
#include "client/payroll/piece_rate_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/payroll_forms.h"
#include "client/shell/form_message.h"

namespace {
constexpr uint16_t kType = 71;

// Quantities and prices keep only digits and the point, as they are typed.
void numbersOnly(QLineEdit* e) {
    // textEdited fires for the user's typing only, not for setText, so writing back the filtered
    // text does not re-enter this handler.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        QString kept = QString::fromStdString(core::NumberChars(t.toStdString()));
        // Setting the text only when characters were dropped leaves ordinary typing, and its
        // cursor position, untouched.
        if (kept != t) e->setText(kept);
    });
}
} // namespace

PieceRateDialog::PieceRateDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("添加\\保存计件薪资"));
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("数量*"));
    m_quantity->setMaxLength(10);
    numbersOnly(m_quantity);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("单价*"));
    m_price->setMaxLength(10);
    numbersOnly(m_price);
    m_item = new QComboBox(this);
    // Editable, so an item or unit that is not among the loaded choices can still be typed.
    m_item->setEditable(true);
    m_item->setObjectName(QStringLiteral("计件项目*"));
    m_unit = new QComboBox(this);
    m_unit->setEditable(true);
    m_unit->setObjectName(QStringLiteral("单位*"));
    m_date = dateEdit(QStringLiteral("日期*"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("备注"));

    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("计件项目*"), this), 1, 0);
    g->addWidget(m_item, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("日期*"), this), 1, 2);
    g->addWidget(m_date, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("数量*"), this), 2, 0);
    g->addWidget(m_quantity, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("单位*"), this), 2, 2);
    g->addWidget(m_unit, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("单价*"), this), 3, 0);
    g->addWidget(m_price, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 4, 0);
    g->addWidget(m_remark, 4, 1, 1, 3);
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    g->addWidget(saveBtn, 5, 2);
    g->addWidget(closeBtn, 5, 3);
    // Pairs each core field id with its widget; issues reported with an id, such as the employee
    // check in save, refer to one of these.
    markField(core::PY_Employees, chooseButton());
    markField(core::PY_Quantity, m_quantity);
    markField(core::PY_Price, m_price);
    markField(core::PY_Item, m_item);
    markField(core::PY_Unit, m_unit);
    markField(core::PY_Remark, m_remark);

    fillCombo(m_item, "Sap_Type");
    fillCombo(m_unit, "Sap_Unit");
    if (modifying()) {
        // Runs only in modify mode: the record behind the first id fills the form, and the
        // record's employees are shown.
        net::PieceRateRecord r;
        // A record that cannot be fetched leaves the form empty for input; the reason is shown.
        if (core::FetchBatchRecord(core::clientContext(), kType, " 获取计件信息", firstId(), &r, sizeof r)) {
            core::PieceInput in;
            core::ReadPieceRecord(r, in);
            m_quantity->setText(QString::fromStdString(in.quantity));
            m_price->setText(QString::fromStdString(in.price));
            selectText(m_item, in.item);
            selectText(m_unit, in.unit);
            // A zero year means the record holds no date, so the date edit keeps the default that
            // dateEdit gave it.
            if (in.date.y) m_date->setDate(toDate(in.date));
            m_remark->setText(QString::fromStdString(in.remark));
            showRecordEmployees();
        }
    }
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    shell::addMessageLine(this);
}

// Returns a result with stopped set whenever no request was sent; otherwise it returns the batch
// result, after finishBatch has handled it.
core::BatchResult PieceRateDialog::save() {
    core::BatchResult none;
    none.stopped = true;
    if (m_ids.empty()) {
        report({net::MsgTip, "请选择员工", core::PY_Employees});
        return none;
    }
    core::PieceInput in;
    in.quantity = m_quantity->text().toStdString();
    in.price = m_price->text().toStdString();
    in.item = comboText(m_item);
    in.unit = comboText(m_unit);
    in.remark = m_remark->text().toStdString();
    in.date = toYmd(m_date->date());
    net::PieceRateRecord r;
    // A truthy report means FillPieceRecord found a problem with the input and it was shown, so
    // nothing is sent.
    if (report(core::FillPieceRecord(in, r))) return none;
    // A form opened from a widget that is not a RowListBase has no view list and passes a null
    // table.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    // Mode 1 is labelled as adding; every other mode is labelled as a modification.
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode,
                                     m_mode == 1 ? "添加计件记录 " : "修改计件记录 ", m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenSapEditor(QWidget* view, int mode, const QString& ids) {
    // qobject_cast gives null for a view that is not a RowListBase, and the form then works
    // without a view list; it is shown only if opened() reports success.
    PieceRateDialog dlg(qobject_cast<RowListBase*>(view), kType, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
