/*
 * Lets a user choose employees, a move-in date and a room, then sends them with SendMoveIn. The
 * room drop-downs cascade: a building choice fills the floors, and a floor choice fills the rooms,
 * each through fillRoomChoice. For a change, the constructor first reads the record and presets
 * its employee, date and room. If that read fails, m_opened is false and the open functions don't
 * show the dialog.
 */
#include "client/dormitory/move_in_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/dormitory.h"
#include "client/dormitory/dormitory_lists.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }
} // namespace

MoveInDialog::MoveInDialog(RowListBase* viewList, int mode, const QString& ids, uint16_t selector, int32_t roomId,
                         QWidget* parent)
    : PersonnelFormBase(viewList, 77, mode, ids, parent), m_selector(selector), m_building(new QComboBox(this)),
      m_floor(new QComboBox(this)), m_room(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("添加\\修改宿舍入住记录"));
    m_date = dateEdit(QStringLiteral("入住日期"));
    m_building->setObjectName(QStringLiteral("宿舍楼"));
    m_floor->setObjectName(QStringLiteral("楼层"));
    m_room->setObjectName(QStringLiteral("房间"));
    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("入住日期"), this), 1, 0);
    g->addWidget(m_date, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("宿舍楼"), this), 2, 0);
    g->addWidget(m_building, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("楼层"), this), 2, 2);
    g->addWidget(m_floor, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("房间(在住/容量)"), this), 3, 0);
    g->addWidget(m_room, 3, 1, 1, 3);
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    g->addWidget(saveBtn, 4, 2);
    g->addWidget(closeBtn, 4, 3);
    resize(480, 200);

    // Filled before the connects, so this first fill loads no floors by itself.
    fill(m_building, 0x05, 0);
    connect(m_building, &QComboBox::currentIndexChanged, this, [this] {
        fill(m_floor, 0x06, m_building->currentData().toInt());
        m_room->clear();
    });
    connect(m_floor, &QComboBox::currentIndexChanged, this,
            [this] { fill(m_room, 0x07, m_floor->currentData().toInt()); });
    if (modifying()) {
        core::MoveInRecord r;
        m_opened = core::FetchMoveIn(ctx(), firstId(), r);
        if (!m_opened) return;
        employeeEdit()->setText(QString::fromStdString(r.name));
        m_date->setDate(QDate::fromString(QString::fromStdString(r.date), QStringLiteral("yyyy-MM-dd")));
        // The record's room replaces the roomId argument, so presetRoom selects the record's room.
        roomId = r.roomId;
    }
    if (roomId) presetRoom(roomId);
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    shell::addMessageLine(this);
    shell::markField(chooseButton(), QStringLiteral("员工"));
    shell::markField(m_room, QStringLiteral("房间"));
    shell::markField(m_date, QStringLiteral("入住日期"));
}

void MoveInDialog::fill(QComboBox* box, uint16_t op, int32_t argument) { fillRoomChoice(box, op, argument); }

bool MoveInDialog::presetRoom(int32_t roomId) { return chooseRoom(m_building, m_floor, m_room, roomId); }

// 0 stands for no room, and save treats it as unchosen.
int32_t MoveInDialog::chosenRoom() const { return m_room->currentIndex() >= 0 ? m_room->currentData().toInt() : 0; }

// A failed check returns a result marked stopped, with nothing sent.
core::BatchResult MoveInDialog::save() {
    core::BatchResult none;
    none.stopped = true;
    const std::string op = modifying() ? "修改员工入住记录 " : "添加员工入住记录 ";
    if (m_ids.empty()) {
        ctx().OutputMessage(net::MsgTip, op + " 请选择员工");
        shell::focusField(chooseButton());
        return none;
    }
    if (!chosenRoom()) {
        ctx().OutputMessage(net::MsgTip, "请选择入住房间");
        shell::focusField(m_room);
        return none;
    }
    // SendMoveIn gets the view's table when the form was opened from a view; from the dormitory
    // page it gets null.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendMoveIn(ctx(), m_mode, m_selector, m_ids, m_date->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                                chosenRoom(), table);
    // The room's drop-down shows how full it is now.
    const int32_t room = chosenRoom();
    // This runs whatever SendMoveIn returned. The same room id is chosen again if the refill still
    // lists it.
    fill(m_room, 0x07, m_floor->currentData().toInt());
    if (const int i = m_room->findData(room); i >= 0) m_room->setCurrentIndex(i);
    finishBatch(res);
    return res;
}

void OpenMoveInForm(QWidget* parent, int32_t roomId) {
    // No view list and no ids; selector 0xFFFF, with the room preset from the page.
    MoveInDialog dlg(nullptr, 1, QString(), 0xFFFF, roomId, parent);
    if (dlg.opened()) dlg.exec();
}

void OpenMoveInEditor(QWidget* view, int mode, const QString& ids) {
    // A view that isn't a RowListBase gives a null list, so SendMoveIn gets no view table.
    MoveInDialog dlg(qobject_cast<RowListBase*>(view), mode, ids, 77, 0, view);
    if (dlg.opened()) dlg.exec();
}
