/*
 * Builds the two tabs of the trip dialog and moves their contents between the widgets and the core
 * record calls. TripDialog creates both pages and fills the report's appraisal choices. For an
 * existing trip it then loads the application and the report, and any failure leaves it unopened,
 * so OpenTripEditor shows nothing. Saving the application stores the returned id in the dialog,
 * where the report page reads it when it saves, and refreshes the row of the list the dialog came
 * from. Both pages check their input through the core builders and, on a refusal, focus the first
 * blank required field.
 */
#include "client/attendance/trip_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/attendance/attendance_ui.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "net/gbk.h"
#include "client/core/record_requests.h"
#include "client/core/field_check.h"
#include "client/shell/form_message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

// Turns a fixed-size record field into text, passing the buffer's size along with it.
QString field(const char* f, size_t n) { return QString::fromStdString(net::fieldText(f, n)); }

// Makes a button whose click runs fn; the connection is tied to parent, so it ends when parent is
// destroyed.
QPushButton* button(QWidget* parent, const char* text, std::function<void()> fn) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    QObject::connect(b, &QPushButton::clicked, parent, [fn] { fn(); });
    return b;
}

} // namespace

TripPage::TripPage(TripDialog* dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    auto edit = [this] { return new QLineEdit(this); };
    m_names = edit(), m_count = edit(), m_days = edit(), m_minutes = edit(), m_advance = edit();
    m_contact = edit(), m_phone = edit(), m_from = edit(), m_to = edit();
    m_task = new QTextEdit(this), m_purpose = new QTextEdit(this), m_remark = new QTextEdit(this);
    m_start = new QDateTimeEdit(this), m_end = new QDateTimeEdit(this);
    m_names->setReadOnly(true);
    m_count->setReadOnly(true);
    m_count->setText(QStringLiteral("0"));
    m_advance->setText(QStringLiteral("0"));
    // Both times start at today's midnight, so the first duration comes from two equal times;
    // every later change of either time recomputes days and minutes.
    for (auto* e : {m_start, m_end}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        e->setCalendarPopup(true);
        e->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { updateDuration(); });
    }
    // Run once by hand because each initial setDateTime above happened before its change signal
    // was connected.
    updateDuration();
    m_choose = button(this, "员工选择", [this] { chooseTravellers(); });
    m_choose->setAutoDefault(false); // Enter in a field opens no chooser
    auto* g = new QGridLayout;
    int row = 0;
    g->addWidget(m_choose, row, 0);
    g->addWidget(m_names, row++, 1, 1, 3);
    // Places two labelled fields on one grid row, labels in columns 0 and 2 and widgets in 1 and
    // 3, then moves to the next row.
    auto pair = [&](const char* a, QWidget* wa, const char* b, QWidget* wb) {
        g->addWidget(new QLabel(QString::fromUtf8(a), this), row, 0);
        g->addWidget(wa, row, 1);
        g->addWidget(new QLabel(QString::fromUtf8(b), this), row, 2);
        g->addWidget(wb, row++, 3);
    };
    pair("出差人数", m_count, "出差预支费用", m_advance);
    pair("开始时间*", m_start, "结束时间*", m_end);
    pair("时长(天)", m_days, "时长(分)", m_minutes);
    pair("出发地*", m_from, "目的地*", m_to);
    pair("联系人*", m_contact, "联系人电话*", m_phone);
    // Multi-line fields get a row of their own, spanning columns 1 to 3 at a fixed 48-pixel
    // height.
    auto text = [&](const char* label, QTextEdit* e) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        e->setFixedHeight(48);
        g->addWidget(e, row++, 1, 1, 3);
    };
    text("出差任务*", m_task);
    text("费用用途说明", m_purpose);
    text("备注", m_remark);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(g);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(button(this, "保存", [this] { save(); }));
    lay->addLayout(b);
}

void TripPage::updateDuration() {
    int days = 0, minutes = 0;
    // AbsenceDuration fills days and minutes from the two times given as seconds since the epoch.
    core::AbsenceDuration(m_start->dateTime().toSecsSinceEpoch(), m_end->dateTime().toSecsSinceEpoch(), days, minutes);
    m_days->setText(QString::number(days));
    m_minutes->setText(QString::number(minutes));
}

void TripPage::chooseTravellers() {
    EmployeeChooserDialog dlg(this);
    // A cancelled chooser leaves the current travellers untouched.
    if (dlg.exec() == QDialog::Accepted) setTravellers(dlg.chosenIds(), dlg.chosenNames());
}

void TripPage::setTravellers(const QString& ids, const QString& names) {
    m_ids = ids;
    m_names->setText(names);
    // The count is derived from the id list, not from the names text.
    m_count->setText(QString::number(core::CountItems(ids.toStdString())));
}

// Collects the form for the core checks; numeric fields go over as their typed text and the times
// as seconds since the epoch.
core::TripInput TripPage::input() const {
    core::TripInput in;
    in.travellerIds = m_ids.toStdString();
    in.travellerNames = m_names->text().toStdString();
    in.travellers = m_count->text().toStdString();
    in.days = m_days->text().toStdString();
    in.minutes = m_minutes->text().toStdString();
    in.advance = m_advance->text().toStdString();
    in.contact = m_contact->text().toStdString();
    in.phone = m_phone->text().toStdString();
    in.from = m_from->text().toStdString();
    in.to = m_to->text().toStdString();
    in.task = m_task->toPlainText().toStdString();
    in.purpose = m_purpose->toPlainText().toStdString();
    in.remark = m_remark->toPlainText().toStdString();
    in.start = m_start->dateTime().toSecsSinceEpoch();
    in.end = m_end->dateTime().toSecsSinceEpoch();
    return in;
}

// Returns false on a failed fetch before any field is touched, so the page then keeps its
// defaults.
bool TripPage::load(int32_t tripId) {
    net::TripRecord r;
    if (!core::FetchTrip(ctx(), tripId, r)) return false;
    std::string names;
    m_count->setText(QString::number(r.travellers));
    m_days->setText(QString::number(r.days));
    m_minutes->setText(QString::number(r.minutes));
    m_advance->setText(QString::number(r.advance));
    m_contact->setText(field(r.contact, sizeof r.contact));
    m_phone->setText(field(r.phone, sizeof r.phone));
    m_from->setText(field(r.from, sizeof r.from));
    m_to->setText(field(r.to, sizeof r.to));
    m_task->setPlainText(field(r.task, sizeof r.task));
    m_purpose->setPlainText(field(r.purpose, sizeof r.purpose));
    m_remark->setPlainText(field(r.remark, sizeof r.remark));
    m_names->setText(field(r.names, sizeof r.names));
    // Change signals are blocked while the times are set, so the stored days and minutes filled
    // above are not replaced by a recomputed duration; the blockers release on return.
    const QSignalBlocker b1(m_start), b2(m_end);
    m_start->setDateTime(QDateTime::fromSecsSinceEpoch(core::RecordTimeSecs(net::fieldText(r.begin, sizeof r.begin))));
    m_end->setDateTime(QDateTime::fromSecsSinceEpoch(core::RecordTimeSecs(net::fieldText(r.end, sizeof r.end))));
    return true;
}

// On success the dialog takes the returned id, which turns later saves into changes and gives the
// report page its trip.
bool TripPage::save() {
    core::TripInput in = input();
    // A trip opened for a change sends no ids and keeps its travellers unless new ones are chosen.
    net::TripRecord rec;
    if (!core::BuildTrip(ctx(), in, rec)) {
        // On a refusal the first of these texts that is blank after trimming gets the focus, e.g.
        // filled travellers and departure with an empty destination focuses m_to; with none blank
        // the days field is focused.
        QWidget* order[] = {m_choose, m_from, m_to, m_contact, m_phone, m_task};
        const std::string* texts[] = {&in.travellerNames, &in.from, &in.to, &in.contact, &in.phone, &in.task};
        QWidget* faulty = m_days;
        for (int i = 0; i < 6; ++i)
            if (core::Trim(*texts[i]).empty()) {
                faulty = order[i];
                break;
            }
        attendance_ui::focusFault(faulty);
        return false;
    }
    // Read before the save replaces the id: -1 here means a new trip.
    const bool add = m_dlg->tripId() < 0;
    int32_t id = core::SaveTrip(ctx(), m_dlg->tripId(), in.travellerIds, rec);
    // A negative id is a failed save; the dialog keeps its previous id.
    if (id < 0) return false;
    m_dlg->setTripId(id);
    // The list is refreshed only when the dialog was opened from one; an add passes row -1 and a
    // change the row holding this id, with the model's change bracket around the update.
    if (RowListBase* v = m_dlg->viewList()) {
        v->listModel()->beginChange();
        int row = add ? -1 : v->FindRowById(id);
        core::ReportRowItemUOI(ctx(), id, 34, v->table(), row);
        v->listModel()->endChange();
    }
    return true;
}

// Lays out a route builder for one leg at a time above the accumulated route, the evaluations and
// the total; total and cost start at 0.
TripReportPage::TripReportPage(TripDialog* dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    auto edit = [this] { return new QLineEdit(this); };
    m_total = edit(), m_from = edit(), m_to = edit(), m_transport = edit(), m_cost = edit(), m_note = edit();
    m_total->setText(QStringLiteral("0"));
    m_cost->setText(QStringLiteral("0"));
    m_appraise = new QComboBox(this);
    m_completion = new QTextEdit(this), m_route = new QTextEdit(this), m_leader = new QTextEdit(this),
    m_other = new QTextEdit(this);
    auto* g = new QGridLayout;
    int row = 0;
    // Puts a label in column col and its widget in col+1 over span columns; callers advance row
    // themselves, so two calls can share a row.
    auto add = [&](const char* label, QWidget* w, int col, int span = 1) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), row, col);
        g->addWidget(w, row, col + 1, 1, span);
    };
    add("出发地*", m_from, 0);
    add("到达地*", m_to, 2);
    ++row;
    add("交通工具*", m_transport, 0);
    add("费用", m_cost, 2);
    ++row;
    add("费用说明", m_note, 0, 3);
    ++row;
    auto* legs = new QHBoxLayout;
    legs->addStretch(1);
    legs->addWidget(button(this, "添加路线", [this] { addLeg(); }));
    legs->addWidget(button(this, "清除路线", [this] { clearRoute(); }));
    g->addLayout(legs, row++, 0, 1, 4);
    // The four multi-line fields each take a full row.
    for (auto [label, e] : {std::pair<const char*, QTextEdit*>{"总 路 线*", m_route}, {"出差任务完成情况*", m_completion},
                            {"我方相关领导评价", m_leader}, {"对方公司评价备注", m_other}}) {
        e->setFixedHeight(48);
        add(label, e, 0, 3);
        ++row;
    }
    add("总费用", m_total, 0);
    add("对方公司评价*", m_appraise, 2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(g);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(button(this, "保存", [this] { save(); }));
    lay->addLayout(b);
}

// Each appraisal item's data holds its id; any result but 1 from LoadComboPairs is a failure. No
// item is preselected, so save can tell that none was chosen.
bool TripReportPage::init() {
    std::vector<std::pair<int32_t, std::string>> pairs;
    if (core::LoadComboPairs(ctx(), "Eve_AppraiseA", pairs, 1, 34) != 1) return false;
    for (const auto& [id, text] : pairs) m_appraise->addItem(QString::fromStdString(text), id);
    m_appraise->setCurrentIndex(-1);
    return true;
}

// An appraisal id not among the choices leaves the box with no selection, since findData then
// gives -1. The route builder fields are not loaded.
bool TripReportPage::load(int32_t tripId) {
    net::TripReportRecord r;
    if (!core::FetchTripReport(ctx(), tripId, r)) return false;
    m_total->setText(QString::number(r.totalCost));
    m_appraise->setCurrentIndex(m_appraise->findData(r.appraise));
    m_completion->setPlainText(field(r.completion, sizeof r.completion));
    m_route->setPlainText(field(r.route, sizeof r.route));
    m_leader->setPlainText(field(r.leaderEval, sizeof r.leaderEval));
    m_other->setPlainText(field(r.otherEval, sizeof r.otherEval));
    return true;
}

// AddRouteLeg extends route and total in place; on success the leg fields are reset for the next
// leg, except the transport, which is kept.
void TripReportPage::addLeg() {
    core::RouteLeg leg{m_from->text().toStdString(), m_to->text().toStdString(), m_transport->text().toStdString(),
                       m_cost->text().toStdString(), m_note->text().toStdString()};
    std::string route = m_route->toPlainText().toStdString(), total = m_total->text().toStdString();
    if (!core::AddRouteLeg(ctx(), leg, route, total)) {
        // On a refusal the focus goes to the departure if empty, else the arrival if empty, else
        // the transport.
        attendance_ui::focusFault(leg.from.empty() ? m_from : leg.to.empty() ? m_to : m_transport);
        return;
    }
    m_route->setPlainText(QString::fromStdString(route));
    m_total->setText(QString::fromStdString(total));
    m_from->clear();
    m_to->clear();
    m_note->clear();
    m_cost->setText(QStringLiteral("0"));
}

// Clears only the route text; the total stays as it is.
void TripReportPage::clearRoute() { m_route->clear(); }

// Sends under the dialog's current trip id, which is -1 until the application has been saved or a
// trip loaded.
bool TripReportPage::save() {
    core::TripReportInput in;
    in.total = m_total->text().toStdString();
    in.appraiseChosen = m_appraise->currentIndex() >= 0;
    // 0 goes out as the appraisal when none is chosen, with appraiseChosen telling the builder so.
    in.appraise = in.appraiseChosen ? m_appraise->currentData().toInt() : 0;
    in.completion = m_completion->toPlainText().toStdString();
    in.route = m_route->toPlainText().toStdString();
    in.leaderEval = m_leader->toPlainText().toStdString();
    in.otherEval = m_other->toPlainText().toStdString();
    net::TripReportRecord rec;
    if (!core::BuildTripReport(ctx(), m_dlg->tripId(), in, rec)) {
        // Focus order on a refusal: the appraisal if none is chosen, else the route if blank after
        // trimming, else the completion text.
        attendance_ui::focusFault(!in.appraiseChosen ? static_cast<QWidget*>(m_appraise)
                                  : core::Trim(in.route).empty() ? m_route : m_completion);
        return false;
    }
    return core::SaveTripReport(ctx(), m_dlg->tripId(), rec);
}

TripDialog::TripDialog(RowListBase* viewList, int32_t tripId, QWidget* parent)
    : QDialog(parent), m_view(viewList), m_tripId(tripId), m_app(new TripPage(this)),
      m_report(new TripReportPage(this)) {
    setWindowTitle(tripId < 0 ? QStringLiteral("新增出差记录") : QStringLiteral("修改出差记录"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_app, QStringLiteral("出差申请"));
    tabs->addTab(m_report, QStringLiteral("出差报告"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    // The appraisal choices are loaded before the report so that load can select the stored
    // appraisal among them.
    m_opened = m_report->init();
    // Loads stop at the first failure, and a new trip (-1) loads nothing; opened() reports the
    // outcome.
    if (m_opened && tripId >= 0) m_opened = m_app->load(tripId) && m_report->load(tripId);
    shell::addMessageLine(this);
}

// Mode 3 edits the first id of a comma-separated list, e.g. " 12,15" opens trip 12; any other mode
// opens an empty application. The list to refresh is the view itself if it is a RowListBase, else
// its first such child, else none.
void OpenTripEditor(QWidget* view, int mode, const QString& ids) {
    RowListBase* list = qobject_cast<RowListBase*>(view);
    if (!list && view) list = view->findChild<RowListBase*>();
    int32_t id = -1;
    if (mode == 3) {
        id = ids.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        // A first item that is not a positive number, including non-digits for which toInt gives
        // 0, opens nothing.
        if (id <= 0) return;
    }
    TripDialog dlg(list, id, view);
    // The dialog is shown only when its data loaded; a failed load returns silently.
    if (dlg.opened()) dlg.exec();
}
