/*
 * Lets a user pick a building, then a floor, and see each room's readings and costs for the month
 * chosen in the year and month combos. Clicking a room copies its three readings into the edits,
 * and save sends them for that room and month. OnInitDialog loads the buildings and selectBuilding
 * loads the floors. reloadRooms loads the rooms, and both a floor click and a combo change run it.
 * openReading drives the same steps from a stored reading's room and month, and OpenMeterReadings
 * runs the dialog modally for a record view.
 */
#include "client/dormitory/meter_reading_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/dormitory.h"
#include "client/dormitory/dormitory_lists.h"
#include "client/shell/form_message.h"
#include "client/views/record_view.h"
#include "net/message.h"
#include "net/records/dormitory.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

QLineEdit* reading(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(12);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
    return e;
}

// Twelve columns: 0 is the room and 1 the month. Columns 2 to 4 are the water, electricity and
// hot-water readings that selectRoom reads and save writes back.
const char* const kRoomColumns[] = {"宿舍",       "年月",       "水|计数表",  "电|计数表", "热水|计数表", "水|费用",
                                    "电|费用",    "热水|费用",  "总数|费用",  "水|单价",   "电|单价",     "热水|单价"};

} // namespace

MeterReadingDialog::MeterReadingDialog(QWidget* parent)
    : QDialog(parent), m_buildings(new EditableGrid(this)), m_floors(new EditableGrid(this)), m_rooms(new EditableGrid(this)),
      m_year(new QComboBox(this)), m_month(new QComboBox(this)), m_water(reading(this, "水表读数")),
      m_elec(reading(this, "电表读数")), m_hot(reading(this, "热水表读数")) {
    setWindowTitle(QStringLiteral("添加\\修改宿舍月水电表读数记录"));
    setUpDormList(m_buildings, "buildings");
    setUpDormList(m_floors, "floors");
    setUpDormList(m_rooms, "rooms");
    insertBuildingColumns(m_buildings, m_floors);
    // The first two columns are left-aligned and the rest right-aligned; only the room column is
    // 80 wide, the others 66.
    for (int i = 0; i < 12; ++i)
        m_rooms->InsertColumn(i, QString::fromUtf8(kRoomColumns[i]), i < 2 ? core::AlignLeft : core::AlignRight,
                              i == 0 ? 80 : 66);
    m_year->setObjectName(QStringLiteral("年"));
    m_month->setObjectName(QStringLiteral("月"));
    // Readings are entered for the months just past, and sometimes a little ahead.
    const QDate today = QDate::currentDate();
    for (int y = today.year() - 5; y <= today.year() + 1; ++y) m_year->addItem(QString::asprintf("%04d", y));
    for (int m = 1; m <= 12; ++m) m_month->addItem(QString::asprintf("%02d", m));
    // These are set before the combos are connected, so they don't run monthChanged and its floor
    // tip while the dialog is built.
    m_year->setCurrentText(QString::asprintf("%04d", today.year()));
    m_month->setCurrentIndex(today.month() - 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_buildings, 3);
    top->addWidget(m_floors, 2);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("年"), this), 0, 0);
    form->addWidget(m_year, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("月"), this), 0, 2);
    form->addWidget(m_month, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("水表读数"), this), 1, 0);
    form->addWidget(m_water, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("电表读数"), this), 2, 0);
    form->addWidget(m_elec, 2, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("热水表读数"), this), 3, 0);
    form->addWidget(m_hot, 3, 1, 1, 3);
    auto* saveB = new QPushButton(QStringLiteral("保存宿舍月水、电、热水记录"), this);
    auto* feeB = new QPushButton(QStringLiteral("计算宿舍水电房费费用"), this);
    form->addWidget(saveB, 4, 0, 1, 4);
    form->addWidget(feeB, 5, 0, 1, 4);
    top->addLayout(form, 2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 2);
    lay->addWidget(m_rooms, 3);
    resize(1000, 620);

    connect(m_buildings, &RowListBase::rowClicked, this, [this](int row, int) { selectBuilding(row); });
    connect(m_floors, &RowListBase::rowClicked, this, [this](int row, int) { selectFloor(row); });
    connect(m_rooms, &RowListBase::rowClicked, this, [this](int row, int) { selectRoom(row); });
    connect(m_year, &QComboBox::currentIndexChanged, this, &MeterReadingDialog::monthChanged);
    connect(m_month, &QComboBox::currentIndexChanged, this, &MeterReadingDialog::monthChanged);
    connect(saveB, &QPushButton::clicked, this, [this] { save(); });
    connect(feeB, &QPushButton::clicked, this, [this] { computeFees(); });
    shell::addMessageLine(this);
    shell::markField(m_year, QStringLiteral("年份"));
    shell::markField(m_month, QStringLiteral("月份"));
    shell::markField(m_rooms, QStringLiteral("宿舍"));
}

bool MeterReadingDialog::OnInitDialog() {
    m_buildings->DeleteAllItems();
    // Ok only when LoadBuildings returns 1; the list is refreshed whatever it returned.
    const bool ok = core::LoadBuildings(ctx(), m_buildings->table()) == 1;
    m_buildings->refresh();
    return ok;
}

std::string MeterReadingDialog::month() const {
    // A combo with no current index yields an empty string, which reloadRooms and computeFees take
    // as no month chosen.
    if (m_year->currentIndex() < 0 || m_month->currentIndex() < 0) return {};
    return (m_year->currentText() + QLatin1Char('-') + m_month->currentText()).toStdString();
}

void MeterReadingDialog::selectBuilding(int row) {
    // Rows outside the list are ignored. Floors and rooms are emptied and the floor selection
    // dropped, so nothing of the previous building stays chosen; the rooms wait for a floor click.
    if (row < 0 || row >= m_buildings->GetItemCount()) return;
    m_buildings->SetSelectionMark(row);
    m_floors->DeleteAllItems();
    m_floors->SetSelectionMark(-1);
    core::LoadFloors(ctx(), m_buildings->GetItemData(row), m_floors->table());
    m_floors->refresh();
    m_rooms->DeleteAllItems();
    m_rooms->refresh();
}

void MeterReadingDialog::selectFloor(int row) {
    if (row < 0 || row >= m_floors->GetItemCount()) return;
    m_floors->SetSelectionMark(row);
    reloadRooms();
}

void MeterReadingDialog::reloadRooms() {
    m_rooms->DeleteAllItems();
    // Clearing the room selection makes save ask for a room again after each reload. Rooms are
    // loaded only with a valid floor selection and a month; otherwise the list stays empty.
    m_rooms->SetSelectionMark(-1);
    const int row = m_floors->GetSelectionMark();
    if (row >= 0 && row < m_floors->GetItemCount() && !month().empty())
        core::LoadMonthReadings(ctx(), m_floors->GetItemData(row), month(), m_rooms->table());
    m_rooms->refresh();
}

void MeterReadingDialog::monthChanged() {
    const int row = m_floors->GetSelectionMark();
    // Without a chosen floor, a combo change only shows a tip and the room list keeps what it
    // showed.
    if (row < 0 || row >= m_floors->GetItemCount()) return ctx().OutputMessage(net::MsgTip, "请选择楼层");
    reloadRooms();
}

void MeterReadingDialog::selectRoom(int row) {
    if (row < 0 || row >= m_rooms->GetItemCount()) return;
    m_rooms->SetSelectionMark(row);
    m_water->setText(m_rooms->GetItemText(row, 2));
    m_elec->setText(m_rooms->GetItemText(row, 3));
    m_hot->setText(m_rooms->GetItemText(row, 4));
}

// Returns 0 when a check fails, else SaveReadings' status. The year and month are checked by
// index, so month() is never empty at the call.
int MeterReadingDialog::save() {
    const std::string op = "保存宿舍月水、电、热水记录 ";
    if (m_year->currentIndex() < 0) return ctx().OutputMessage(net::MsgTip, "请选择年份"), 0;
    if (m_month->currentIndex() < 0) return ctx().OutputMessage(net::MsgTip, "请选择月份"), 0;
    const int row = m_rooms->GetSelectionMark();
    if (row < 0 || row >= m_rooms->GetItemCount()) return ctx().OutputMessage(net::MsgTip, "请选择宿舍"), 0;
    double v[3];
    QLineEdit* edits[] = {m_water, m_elec, m_hot};
    const char* names[] = {"水表读数", "电表读数", "热水表读数"};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Each reading is trimmed and parsed. The first one that fails or is negative is named in
        // a tip and focused, and nothing is sent.
        v[i] = edits[i]->text().trimmed().toDouble(&ok);
        if (!ok || v[i] < 0) {
            ctx().OutputMessage(net::MsgTip, op + names[i] + "须为不小于0的数");
            shell::focusField(edits[i]);
            return 0;
        }
    }
    const int st = core::SaveReadings(ctx(), m_rooms->GetItemData(row), month(), v[0], v[1], v[2]);
    // Only on a status of 0 or more are the reading cells rewritten, with two decimals: 12.5 shows
    // as "12.50". The cost columns are not recomputed here.
    if (st >= 0) {
        for (int i = 0; i < 3; ++i) m_rooms->SetItemText(row, 2 + i, QString::asprintf("%.2f", v[i]));
        m_rooms->refresh();
    }
    return st;
}

int MeterReadingDialog::computeFees() {
    // Returns -1 without a request when HasRight(80, 5) fails or no month is chosen; otherwise it
    // returns ComputeDormitoryFees' result for the month.
    if (!ctx().HasRight(80, 5)) return -1;
    if (month().empty()) return ctx().OutputMessage(net::MsgTip, "请选择年份和月份"), -1;
    return core::ComputeDormitoryFees(ctx(), month(), "计算宿舍水电房费费用 ");
}

bool MeterReadingDialog::openReading(int32_t roomId, const std::string& month) {
    // The building row is looked up by floorId / 100, so floor id 1203 finds building id 12. A
    // building, floor or room missing from the lists returns false and leaves the selection made
    // so far.
    const int32_t floorId = static_cast<int32_t>(net::dorm::floorOfRoom(roomId));
    const int building = m_buildings->FindRowById(floorId / 100);
    if (building < 0) return false;
    selectBuilding(building);
    const int floor = m_floors->FindRowById(floorId);
    if (floor < 0) return false;
    // The floor is marked directly rather than through selectFloor, so the rooms load only once,
    // after the month is set.
    m_floors->SetSelectionMark(floor);
    {
        // One reload for the month, not one per combo.
        QSignalBlocker y(m_year), m(m_month);
        const QString year = QString::fromStdString(month.substr(0, 4));
        // A year outside the combo's range is added so that it can be selected. A month text
        // shorter than seven characters, or a month not in the list, leaves the month combo as it
        // was. A non-editable combo's setCurrentText only selects a matching entry.
        if (m_year->findText(year) < 0) m_year->addItem(year);
        m_year->setCurrentText(year);
        m_month->setCurrentText(QString::fromStdString(month.size() >= 7 ? month.substr(5, 2) : std::string()));
    }
    reloadRooms();
    const int room = m_rooms->FindRowById(roomId);
    if (room < 0) return false;
    selectRoom(room);
    m_rooms->scrollTo(m_rooms->model()->index(room, 0));
    m_water->setFocus();
    return true;
}

void OpenMeterReadings(QWidget* view, int mode, const QString& ids) {
    MeterReadingDialog dlg(view);
    dlg.OnInitDialog();
    // Only the first of the comma-separated ids is opened. A failed fetch leaves the dialog with
    // nothing selected.
    if (mode == 3) {
        const QString first = ids.section(QLatin1Char(','), 0, 0).trimmed();
        int32_t room = 0;
        std::string month;
        if (!first.isEmpty() && core::FetchMeterReading(ctx(), first.toInt(), room, month)) dlg.openReading(room, month);
    }
    dlg.exec();
    // The view is refreshed whenever the dialog closes, whether or not anything was saved.
    if (auto* v = qobject_cast<RecordView*>(view)) v->RunCommand(CMD_REFRESH);
}
