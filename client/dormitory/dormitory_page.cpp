/*
 * Builds the dormitory management page: building, floor and room lists, each row keyed by its id
 * in item data, with forms and buttons to add, change and delete buildings, floor ranges and room
 * ranges and to start move-in and move-out. Selecting a building reloads its floors, selecting a
 * floor reloads its rooms, and each selection fills the matching form fields. m_lastBuilding,
 * m_lastFloor and m_lastRoom hold the selected ids so a repeated click does nothing, and the
 * reload and delete methods reset them. Each action first checks a right of 76, 77 or 78. The
 * confirm, openMoveIn and openMoveOut callbacks are set in the constructor.
 */
#include "client/dormitory/dormitory_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/dormitory/move_in_dialog.h"
#include "client/dormitory/move_out_dialog.h"
#include "client/dormitory/dormitory_lists.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

// With digits set, only ASCII digits can be typed; maxLength limits the number of characters, not
// bytes.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength, bool digits = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    if (digits) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QLineEdit* price(QWidget* parent, const char* name) {
    auto* e = edit(parent, name, 12);
    // Accepts digits with at most one decimal point. An empty text or a lone "." also matches the
    // pattern.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
    return e;
}

QPushButton* button(QWidget* parent, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(caption));
    // With auto-default off, pressing Enter in a field does not click this button.
    b->setAutoDefault(false);
    return b;
}

struct Column {
    const char* title;
    int width;
};
// Titles and widths of the room list's twelve columns, in order. The constructor's loop bound of
// 12 must stay equal to this array's length.
const Column kRoomColumns[] = {{"宿舍", 120},        {"容量", 40},         {"面积", 50},          {"空调|数量", 50},
                               {"风扇|数量", 50},    {"热水器|数量", 60},  {"房费/天", 64},       {"电|费用单价", 60},
                               {"水|费用单价", 60},  {"热水|费用单价", 60}, {"类型", 60},          {"描述", 150}};

std::string text(const QLineEdit* e) { return e->text().toStdString(); }

} // namespace

DormitoryPage::DormitoryPage(QWidget* parent)
    : QWidget(parent), m_buildings(new EditableGrid(this)), m_floors(new EditableGrid(this)), m_rooms(new EditableGrid(this)) {
    setUpDormList(m_buildings, "buildings");
    setUpDormList(m_floors, "floors");
    setUpDormList(m_rooms, "rooms");
    insertBuildingColumns(m_buildings, m_floors);
    for (int i = 0; i < 12; ++i)
        m_rooms->InsertColumn(i, QString::fromUtf8(kRoomColumns[i].title), core::AlignLeft, kRoomColumns[i].width);

    Fields& f = m_f;
    f.name = edit(this, "宿舍楼简称*", 39);
    f.description = edit(this, "描述", 59);
    f.address = edit(this, "地址", 59);
    // Floor numbers take up to two digits, room numbers and capacity up to three.
    f.floorFrom = edit(this, "楼层开始", 2, true);
    f.floorTo = edit(this, "楼层结束", 2, true);
    f.capacity = edit(this, "最大容纳", 3, true);
    f.area = edit(this, "面积(平方米)", 5, true);
    f.aircon = edit(this, "空调数量", 2, true);
    f.fans = edit(this, "风扇数量", 2, true);
    f.heaters = edit(this, "热水器数量", 2, true);
    f.elec = price(this, "电费单价");
    f.water = price(this, "水费单价");
    f.hot = price(this, "热水单价");
    f.fee = price(this, "房费/日");
    // The room type box is filled in OnInitDialog, not here.
    f.type = new QComboBox(this);
    f.type->setObjectName(QStringLiteral("房间类型"));
    f.roomDescription = edit(this, "房间描述", 79);
    f.roomFrom = edit(this, "房间开始", 3, true);
    f.roomTo = edit(this, "房间结束", 3, true);

    auto* buildingBox = new QGroupBox(QStringLiteral("宿舍楼"), this);
    auto* bl = new QGridLayout(buildingBox);
    bl->addWidget(new QLabel(QStringLiteral("宿舍楼简称*"), buildingBox), 0, 0);
    bl->addWidget(f.name, 0, 1);
    bl->addWidget(new QLabel(QStringLiteral("地址"), buildingBox), 1, 0);
    bl->addWidget(f.address, 1, 1);
    bl->addWidget(new QLabel(QStringLiteral("描述"), buildingBox), 2, 0);
    bl->addWidget(f.description, 2, 1);
    auto* addB = button(buildingBox, "添加宿舍楼");
    auto* modB = button(buildingBox, "修改宿舍楼信息");
    auto* delB = button(buildingBox, "删除宿舍楼");
    auto* bButtons = new QHBoxLayout;
    bButtons->addWidget(addB);
    bButtons->addWidget(modB);
    bButtons->addWidget(delB);
    bl->addLayout(bButtons, 3, 0, 1, 2);

    auto* floorBox = new QGroupBox(QStringLiteral("楼层"), this);
    auto* fl = new QGridLayout(floorBox);
    fl->addWidget(new QLabel(QStringLiteral("楼层开始"), floorBox), 0, 0);
    fl->addWidget(f.floorFrom, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("楼层结束"), floorBox), 1, 0);
    fl->addWidget(f.floorTo, 1, 1);
    auto* addF = button(floorBox, "添加楼层");
    auto* delF = button(floorBox, "删除楼层");
    fl->addWidget(addF, 2, 0);
    fl->addWidget(delF, 2, 1);

    auto* roomBox = new QGroupBox(QStringLiteral("宿舍房间"), this);
    auto* rl = new QGridLayout(roomBox);
    struct Labelled {
        const char* label;
        QWidget* w;
    };
    // Twelve fields in a grid four pairs wide: field i goes to row i/4, its label to column
    // (i%4)*2 and its editor next to it. For example, i = 5 (电费单价) lands in row 1, columns 2 and
    // 3.
    const Labelled roomFields[] = {{"最大容纳", f.capacity}, {"面积(平方米)", f.area}, {"空调数量", f.aircon},
                                   {"风扇数量", f.fans},     {"热水器数量", f.heaters}, {"电费单价", f.elec},
                                   {"水费单价", f.water},    {"热水单价", f.hot},       {"房费/日", f.fee},
                                   {"房间类型", f.type},     {"房间开始", f.roomFrom},  {"房间结束", f.roomTo}};
    int i = 0;
    for (const auto& l : roomFields) {
        rl->addWidget(new QLabel(QString::fromUtf8(l.label), roomBox), i / 4, (i % 4) * 2);
        rl->addWidget(l.w, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // The twelve fields fill rows 0 to 2, so the description takes row 3, spanning columns 1 to 7.
    rl->addWidget(new QLabel(QStringLiteral("房间描述"), roomBox), 3, 0);
    rl->addWidget(f.roomDescription, 3, 1, 1, 7);
    auto* addR = button(roomBox, "添加宿舍");
    auto* modR = button(roomBox, "修改宿舍信息");
    auto* delR = button(roomBox, "删除宿舍");
    auto* inR = button(roomBox, "入住");
    auto* outR = button(roomBox, "搬离");
    auto* rButtons = new QHBoxLayout;
    rButtons->addStretch();
    for (auto* b : {addR, modR, delR, inR, outR}) rButtons->addWidget(b);
    rl->addLayout(rButtons, 4, 0, 1, 8);

    auto* top = new QHBoxLayout;
    // Buildings, floors and the side forms share the top row 3:2:3, and the room list gets twice
    // the top row's height.
    top->addWidget(m_buildings, 3);
    top->addWidget(m_floors, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(buildingBox);
    side->addWidget(floorBox);
    side->addStretch();
    top->addLayout(side, 3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 2);
    lay->addWidget(m_rooms, 4);
    lay->addWidget(roomBox);

    connect(addB, &QPushButton::clicked, this, &DormitoryPage::addBuilding);
    connect(modB, &QPushButton::clicked, this, &DormitoryPage::modifyBuilding);
    connect(delB, &QPushButton::clicked, this, &DormitoryPage::deleteBuilding);
    connect(addF, &QPushButton::clicked, this, &DormitoryPage::addFloors);
    connect(delF, &QPushButton::clicked, this, &DormitoryPage::deleteFloors);
    connect(addR, &QPushButton::clicked, this, [this] { saveRooms(false); });
    connect(modR, &QPushButton::clicked, this, [this] { saveRooms(true); });
    connect(delR, &QPushButton::clicked, this, &DormitoryPage::deleteRooms);
    connect(inR, &QPushButton::clicked, this, &DormitoryPage::moveIn);
    connect(outR, &QPushButton::clicked, this, &DormitoryPage::moveOut);
    // Only the clicked row is used; the column is ignored.
    connect(m_buildings, &RowListBase::rowClicked, this, [this](int row, int) { selectBuilding(row); });
    connect(m_floors, &RowListBase::rowClicked, this, [this](int row, int) { selectFloor(row); });
    connect(m_rooms, &RowListBase::rowClicked, this, [this](int row, int) { selectRoom(row); });

    // Each action asks and opens forms through these members. By default they show a modal
    // OK/Cancel box, and the move-in or move-out form for a room id.
    confirm = [this](const QString& title, const QString& question) {
        return QMessageBox::question(this, title, question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    openMoveIn = [this](int32_t room) { OpenMoveInForm(this, room); };
    openMoveOut = [this](int32_t room) { OpenMoveOutForm(this, room); };
}

void DormitoryPage::markFields() {
    // Marks each form field with a label. floorFrom and roomFrom stand for their ranges; address,
    // description, floorTo and roomTo get no mark.
    const std::pair<QWidget*, const char*> marks[] = {
        {m_f.name, "名称"},          {m_f.floorFrom, "楼层"},     {m_f.capacity, "最大容纳"}, {m_f.area, "面积"},
        {m_f.aircon, "空调数量"},    {m_f.fans, "风扇数量"},      {m_f.heaters, "热水器数量"}, {m_f.elec, "电费单价"},
        {m_f.water, "水费单价"},     {m_f.hot, "热水单价"},       {m_f.fee, "房费/日"},       {m_f.type, "房间类型"},
        {m_f.roomDescription, "房间描述"}, {m_f.roomFrom, "房间"}};
    for (auto [w, label] : marks) shell::markField(w, QString::fromUtf8(label));
}

bool DormitoryPage::OnInitDialog() {
    std::vector<std::pair<int32_t, std::string>> types;
    m_f.type->clear();
    // The blank first entry lets a room have no type; dictionary types follow with their ids as
    // item data.
    m_f.type->addItem(QString());
    // Type names are added only when LoadComboPairs returns 1; any other result leaves just the
    // blank entry.
    if (core::LoadComboPairs(ctx(), "roo_type", types, 1, 76) == 1)
        for (const auto& [id, name] : types) m_f.type->addItem(QString::fromStdString(name), id);
    m_buildings->DeleteAllItems();
    // The return value reports only whether the building list loaded, not the type dictionary.
    const bool ok = core::LoadBuildings(ctx(), m_buildings->table()) == 1;
    m_buildings->refresh();
    return ok;
}

int32_t DormitoryPage::selectedId(EditableGrid* list) const {
    const int r = list->GetSelectionMark();
    // Returns 0 when the mark is out of range, and every caller treats 0 as nothing selected.
    return r >= 0 && r < list->GetItemCount() ? list->GetItemData(r) : 0;
}

std::string DormitoryPage::buildingName() const {
    const int r = m_buildings->GetSelectionMark();
    return r >= 0 && r < m_buildings->GetItemCount() ? m_buildings->table().text(r, 0) : std::string();
}

void DormitoryPage::selectBuilding(int row) {
    if (row < 0 || row >= m_buildings->GetItemCount()) return;
    m_buildings->SetSelectionMark(row);
    const int32_t id = m_buildings->GetItemData(row);
    // A click on the building already shown stops here, so the form keeps its edits and the floors
    // are not fetched again.
    if (id == m_lastBuilding) return;
    m_lastBuilding = id;
    m_lastFloor = 0;
    // reloadFloors finds the building through selectedId, so the selection mark must be set before
    // this call.
    reloadFloors();
    m_f.name->setText(m_buildings->GetItemText(row, 0));
    m_f.address->setText(m_buildings->GetItemText(row, 1));
    m_f.description->setText(m_buildings->GetItemText(row, 2));
}

void DormitoryPage::selectFloor(int row) {
    if (row < 0 || row >= m_floors->GetItemCount()) return;
    m_floors->SetSelectionMark(row);
    const int32_t id = m_floors->GetItemData(row);
    if (id == m_lastFloor) return;
    m_lastFloor = id;
    m_lastRoom = 0;
    reloadRooms();
    // Both floor fields get the same number, so add or delete then acts on that single floor.
    const QString n = QString::number(net::dorm::floorNumber(id));
    m_f.floorFrom->setText(n);
    m_f.floorTo->setText(n);
}

void DormitoryPage::selectRoom(int row) {
    if (row < 0 || row >= m_rooms->GetItemCount()) return;
    m_rooms->SetSelectionMark(row);
    const int32_t id = m_rooms->GetItemData(row);
    if (id == m_lastRoom) return;
    m_lastRoom = id;
    const core::RoomForm r = core::RoomFormFromRow(m_rooms->table().row(row).texts);
    // Counts pass through atoi: a cell like "4.0" shows as 4 and a non-numeric cell as 0. Prices
    // keep their text unchanged.
    auto whole = [](const std::string& t) { return QString::number(std::atoi(t.c_str())); };
    m_f.capacity->setText(whole(r.capacity));
    m_f.area->setText(whole(r.area));
    m_f.aircon->setText(whole(r.aircon));
    m_f.fans->setText(whole(r.fans));
    m_f.heaters->setText(whole(r.heaters));
    m_f.fee->setText(QString::fromStdString(r.fee));
    m_f.elec->setText(QString::fromStdString(r.elec));
    m_f.water->setText(QString::fromStdString(r.water));
    m_f.hot->setText(QString::fromStdString(r.hot));
    // Types are matched by their shown name. A blank type selects the empty first entry.
    const int t = m_f.type->findText(QString::fromStdString(r.type));
    if (t >= 0) m_f.type->setCurrentIndex(t);
    else if (!r.type.empty()) {
        // A type since removed from the dictionary still shows what the room has.
        m_f.type->addItem(QString::fromStdString(r.type));
        m_f.type->setCurrentIndex(m_f.type->count() - 1);
    } else m_f.type->setCurrentIndex(0);
    m_f.roomDescription->setText(QString::fromStdString(r.description));
    // As with floors, both room fields get the same number, making a one-room range.
    const QString n = QString::number(net::dorm::roomNumber(id));
    m_f.roomFrom->setText(n);
    m_f.roomTo->setText(n);
}

// Clears both lower lists and their remembered ids before loading, so no floor or room id survives
// a change of building. With no building selected, both lists stay empty.
void DormitoryPage::reloadFloors() {
    m_floors->DeleteAllItems();
    m_rooms->DeleteAllItems();
    m_floors->SetSelectionMark(-1);
    m_rooms->SetSelectionMark(-1);
    m_lastFloor = m_lastRoom = 0;
    if (const int32_t b = selectedId(m_buildings)) core::LoadFloors(ctx(), b, m_floors->table());
    m_floors->refresh();
    m_rooms->refresh();
}

void DormitoryPage::reloadRooms() {
    m_rooms->DeleteAllItems();
    m_rooms->SetSelectionMark(-1);
    // Resetting m_lastRoom makes the next click on any room fill the form again.
    m_lastRoom = 0;
    if (const int32_t f = selectedId(m_floors)) core::LoadRooms(ctx(), f, m_rooms->table());
    m_rooms->refresh();
}

void DormitoryPage::addBuilding() {
    if (!ctx().HasRight(76, 1)) return;
    core::BuildingForm form{text(m_f.name), text(m_f.address), text(m_f.description)};
    net::BuildingRecord r;
    std::string why;
    // When FillBuildingRecord refuses the form, the error is shown with its reason and nothing is
    // sent.
    if (!core::FillBuildingRecord(form, r, why)) return ctx().OutputMessage(net::MsgError, "添加宿舍楼 " + why);
    const int id = core::SaveBuilding(ctx(), false, 0, r);
    // A negative result means the save failed. Otherwise the result is the new id, and the row is
    // appended locally instead of reloading the list.
    if (id < 0) return;
    m_buildings->table().appendRow(id, {form.name, form.address, form.description});
    m_buildings->refresh();
}

void DormitoryPage::modifyBuilding() {
    if (!ctx().HasRight(76, 3)) return;
    const int row = m_buildings->GetSelectionMark();
    if (row < 0 || row >= m_buildings->GetItemCount())
        return ctx().OutputMessage(net::MsgError, "修改宿舍楼信息 请选择要修改的宿舍楼");
    core::BuildingForm form{text(m_f.name), text(m_f.address), text(m_f.description)};
    net::BuildingRecord r;
    std::string why;
    if (!core::FillBuildingRecord(form, r, why)) return ctx().OutputMessage(net::MsgError, "修改宿舍楼信息 " + why);
    // The list texts change only after SaveBuilding reports success with a non-negative result.
    if (core::SaveBuilding(ctx(), true, m_buildings->GetItemData(row), r) < 0) return;
    m_buildings->SetItemText(row, 0, QString::fromStdString(form.name));
    m_buildings->SetItemText(row, 1, QString::fromStdString(form.address));
    m_buildings->SetItemText(row, 2, QString::fromStdString(form.description));
    // The floor list shows the building's name too.
    for (int i = 0; i < m_floors->GetItemCount(); ++i) m_floors->SetItemText(i, 0, QString::fromStdString(form.name));
}

void DormitoryPage::deleteBuilding() {
    if (!ctx().HasRight(76, 2)) return;
    const int32_t id = selectedId(m_buildings);
    if (!id) return ctx().OutputMessage(net::MsgError, "删除宿舍楼 请选择要删除的宿舍楼");
    if (!confirm(QStringLiteral("数据无价"),
                 QStringLiteral("确定删除宿舍楼：%1? 它的楼层和宿舍会同时被删除").arg(QString::fromStdString(buildingName()))))
        return;
    // A positive result means the building is gone, so its floors and rooms are cleared too. The
    // building list refreshes in every case, to show whatever DeleteBuilding left in its table.
    if (core::DeleteBuilding(ctx(), id, m_buildings->table()) > 0) {
        m_buildings->SetSelectionMark(-1);
        m_lastBuilding = 0;
        m_floors->DeleteAllItems();
        m_rooms->DeleteAllItems();
        m_floors->refresh();
        m_rooms->refresh();
    }
    m_buildings->refresh();
}

void DormitoryPage::addFloors() {
    if (!ctx().HasRight(76, 1)) return;
    const int32_t b = selectedId(m_buildings);
    if (!b) return ctx().OutputMessage(net::MsgError, "添加楼层 请选择所属宿舍楼");
    auto range = core::ParseRange(text(m_f.floorFrom), text(m_f.floorTo));
    if (!range) return ctx().OutputMessage(net::MsgTip, "添加楼层 楼层开始和楼层结束须为大于0的整数");
    // On success the floor list reloads, which also empties the room list and its remembered ids.
    if (core::AddFloors(ctx(), b, *range) < 0) return;
    reloadFloors();
}

void DormitoryPage::deleteFloors() {
    if (!ctx().HasRight(76, 2)) return;
    const int32_t b = selectedId(m_buildings);
    if (!b) return ctx().OutputMessage(net::MsgTip, "删除楼层 请选择楼层所属宿舍楼");
    auto range = core::ParseRange(text(m_f.floorFrom), text(m_f.floorTo));
    if (!range) return ctx().OutputMessage(net::MsgTip, "删除楼层 楼层开始和楼层结束须为大于0的整数");
    // The confirmation names a single floor as "3楼" and a range as "3-5楼".
    const QString floors = range->start == range->end ? QStringLiteral("%1楼").arg(range->start)
                                                       : QStringLiteral("%1-%2楼").arg(range->start).arg(range->end);
    if (!confirm(QStringLiteral("提示"), QStringLiteral("删除楼层 %1 %2 会导致所属宿舍同时会被删除,确定继续?")
                                            .arg(QString::fromStdString(buildingName()), floors)))
        return;
    // The result is not checked; the floor list shows whatever DeleteFloors left in its table.
    core::DeleteFloors(ctx(), b, *range, m_floors->table());
    m_floors->refresh();
    // The room list's floor is taken from its first room's id. If that floor is no longer listed,
    // the rooms and the remembered floor and room are dropped.
    if (m_rooms->GetItemCount() > 0 &&
        m_floors->FindRowById(static_cast<int32_t>(net::dorm::floorOfRoom(m_rooms->GetItemData(0)))) < 0) {
        m_rooms->DeleteAllItems();
        m_rooms->refresh();
        m_lastFloor = m_lastRoom = 0;
    }
}

void DormitoryPage::saveRooms(bool modify) {
    // Adding needs right 1 of 76 and changing needs right 3; the message prefix names which action
    // failed.
    if (!ctx().HasRight(76, modify ? 3 : 1)) return;
    const std::string op = modify ? "修改宿舍房间信息 " : "添加宿舍 ";
    const int32_t floor = selectedId(m_floors);
    if (!floor) return ctx().OutputMessage(net::MsgTip, op + "请选择宿舍所属楼层");
    auto range = core::ParseRange(text(m_f.roomFrom), text(m_f.roomTo));
    if (!range) return ctx().OutputMessage(net::MsgTip, op + "房间开始和房间结束须为大于0的整数");
    core::RoomForm form{text(m_f.capacity), text(m_f.area),  text(m_f.aircon),
                        text(m_f.fans),     text(m_f.heaters), text(m_f.fee),
                        text(m_f.elec),     text(m_f.water), text(m_f.hot),
                        m_f.type->currentText().toStdString(), text(m_f.roomDescription)};
    net::RoomRecord r;
    std::string why;
    if (!core::FillRoomRecord(form, floor, r, why)) return ctx().OutputMessage(net::MsgTip, op + why);
    // Rooms reload only when SaveRooms reports that the request was sent.
    if (core::SaveRooms(ctx(), modify, buildingName(), floor, *range, r).sent) reloadRooms();
}

void DormitoryPage::deleteRooms() {
    if (!ctx().HasRight(76, 2)) return;
    const int32_t floor = selectedId(m_floors);
    if (!floor) return ctx().OutputMessage(net::MsgTip, "删除宿舍 请选择宿舍所属楼层");
    auto range = core::ParseRange(text(m_f.roomFrom), text(m_f.roomTo));
    if (!range) return ctx().OutputMessage(net::MsgTip, "删除宿舍 房间开始和房间结束须为大于0的整数");
    // Door numbers as people say them: floor 3, rooms 15 to 18 are 315-318.
    const int fl = net::dorm::floorNumber(floor);
    const QString rooms = range->start == range->end
                              ? QStringLiteral("%1%2").arg(fl).arg(range->start, 2, 10, QLatin1Char('0'))
                              : QStringLiteral("%1%2-%1%3").arg(fl).arg(range->start, 2, 10, QLatin1Char('0'))
                                    .arg(range->end, 2, 10, QLatin1Char('0'));
    if (!confirm(QStringLiteral("数据无价"), QStringLiteral("确定删除宿舍：%1 %2楼 %3?")
                                               .arg(QString::fromStdString(buildingName()))
                                               .arg(fl)
                                               .arg(rooms)))
        return;
    // The room list refreshes from whatever DeleteRooms left in its table, and any room selection
    // is dropped.
    core::DeleteRooms(ctx(), floor, *range, m_rooms->table());
    m_rooms->SetSelectionMark(-1);
    m_lastRoom = 0;
    m_rooms->refresh();
}

void DormitoryPage::moveIn() {
    // Move-in needs right 1 of 77 and move-out right 1 of 78. The form receives the selected
    // room's id.
    if (!ctx().HasRight(77, 1)) return;
    const int32_t room = selectedId(m_rooms);
    if (!room) return ctx().OutputMessage(net::MsgError, "请选择宿舍");
    openMoveIn(room);
}

void DormitoryPage::moveOut() {
    if (!ctx().HasRight(78, 1)) return;
    const int32_t room = selectedId(m_rooms);
    if (!room) return ctx().OutputMessage(net::MsgError, "请选择宿舍");
    openMoveOut(room);
}
