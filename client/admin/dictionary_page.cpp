/*
 * Edits a two-level dictionary held on the server: an index list on the left, where each item
 * keeps its server id under Qt::UserRole, and a grid of the chosen index's detail items. Picking
 * an index fetches its details, and picking a detail row copies its name and sort number into the
 * edit fields that the buttons read. Each change sends one packet, waits for the reply, reports it
 * through the client output and, on success, patches the list or grid in place instead of
 * reloading. Nothing in the page fills the list until loadIndexes() is called.
 */
#include "client/admin/dictionary_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/wait_cursor.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/dictionary_rules.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace {

// Prefix of the dictionary messages, where the trailing space separates it from the text that
// follows.
const std::string kDict = "字典管理 ";

// Routes the check and reply helpers' messages into the client output panel, at their own level.
net::MessageSink sink() {
    return [](int level, const std::string& text) { core::clientContext().OutputMessage(level, text); };
}

void tip(const std::string& text) { core::clientContext().OutputMessage(net::MsgTip, text); }

// One packet out, one back; false when the connection was lost (already reported).
bool exchange(net::NetPacket& p) { return net::RoundTrip(core::clientContext().conn, p); }

// The name into the payload field, at most 200 bytes with its NUL.
void putName(net::NetPacket& p, const QString& name) {
    // The cut counts GBK bytes after conversion: a name of 250 encoded bytes keeps 199, and length
    // becomes 200 to count the NUL.
    std::string g = net::toGbk(name.toStdString());
    if (g.size() > 199) g.resize(199);
    net::putField(p.payload, sizeof p.payload, g);
    p.length = static_cast<uint32_t>(g.size() + 1);
}

} // namespace

DictionaryPage::DictionaryPage(QWidget* parent)
    : QWidget(parent), m_indexes(new QListWidget(this)), m_details(new EditableGrid(this)),
      m_indexEdit(new QLineEdit(this)), m_detailEdit(new QLineEdit(this)), m_sortEdit(new QLineEdit(this)) {
    m_indexes->setStyleSheet(QStringLiteral("QListWidget::item { height: 18px; }"));
    m_indexes->setFixedWidth(200);
    m_details->SetFullRowSelect(true);
    m_details->SetRowHeight(20);
    m_details->InsertColumn(0, QStringLiteral("名称"), core::AlignLeft, 120);
    m_details->InsertColumn(1, QStringLiteral("字典索引"), core::AlignCenter, 105);
    m_details->InsertColumn(2, QStringLiteral("明细代码"), core::AlignCenter, 105);
    m_details->InsertColumn(3, QStringLiteral("排序"), core::AlignCenter, 105);
    m_details->InsertColumn(4, QStringLiteral("系统内定"), core::AlignCenter, 105);
    // With no validator any text can be typed, and ReadDictSortNumber judges it when a detail is
    // added or modified.
    m_sortEdit->setValidator(nullptr);
    // Prompt used by both delete actions, where only the Ok button counts as yes.
    confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("信息提示"), question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };

    // The slots take no arguments, so the clicked flag is dropped.
    auto button = [this](const char* caption, const char* name, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* indexBox = new QGroupBox(QStringLiteral("字典索引操作"), this);
    auto* ib = new QGridLayout(indexBox);
    ib->addWidget(new QLabel(QStringLiteral("索引名称"), indexBox), 0, 0);
    ib->addWidget(m_indexEdit, 0, 1, 1, 3);
    ib->addWidget(button("添加", "addIndex", [this] { addIndex(); }), 1, 1);
    ib->addWidget(button("修改", "renameIndex", [this] { renameIndex(); }), 1, 2);
    ib->addWidget(button("删除", "deleteIndex", [this] { deleteIndex(); }), 1, 3);
    ib->addWidget(button("搜索", "search", [this] { search(); }), 0, 4);

    auto* detailBox = new QGroupBox(QStringLiteral("明细项操作"), this);
    auto* db = new QGridLayout(detailBox);
    db->addWidget(new QLabel(QStringLiteral("明细名称"), detailBox), 0, 0);
    db->addWidget(m_detailEdit, 0, 1, 1, 3);
    db->addWidget(new QLabel(QStringLiteral("排序"), detailBox), 0, 4);
    db->addWidget(m_sortEdit, 0, 5);
    db->addWidget(button("添加", "addDetail", [this] { addDetail(); }), 1, 1);
    db->addWidget(button("修改", "modifyDetail", [this] { modifyDetail(); }), 1, 2);
    db->addWidget(button("删除", "deleteDetail", [this] { deleteDetail(); }), 1, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(m_details, 1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(indexBox);
    boxes->addWidget(detailBox);
    right->addLayout(boxes);
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_indexes);
    top->addLayout(right, 1);

    // Row -1 arrives when the list is cleared or its current item goes, and it is ignored so no
    // request is sent.
    connect(m_indexes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) selectIndex(row);
    });
    connect(m_details->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (cur.isValid()) selectDetail(cur.row());
            });
}

int32_t DictionaryPage::selectedIndexId() const {
    QListWidgetItem* it = m_indexes->currentItem();
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

int DictionaryPage::selectedDetailRow() const {
    const QModelIndex cur = m_details->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

bool DictionaryPage::loadIndexes() {
    WaitCursor wait;
    m_indexes->clear();
    net::NetPacket p(0x0F, 0x05);
    net::RowVector rows(2);
    int r = net::ExchangeRequest("获取字典索引 ", core::clientContext().conn, p,
                                 [&](std::span<const char> b) { net::AppendRows(b, rows, false); });
    // The loop reads t[0] of each row as the shown name and t[1] as the id.
    for (auto& [id, t] : rows.rows) {
        auto* it = new QListWidgetItem(QString::fromStdString(t[0]), m_indexes);
        it->setData(Qt::UserRole, net::ParseRowId(t[1]));
    }
    // Rows received before a failure stay in the list, and only the return value tells whether the
    // exchange ended with result 1.
    return r == 1;
}

void DictionaryPage::selectIndex(int row) {
    QListWidgetItem* it = m_indexes->item(row);
    if (!it) return;
    m_detailEdit->clear();
    m_sortEdit->clear();
    // The index name goes into the index field, so rename and search start from the chosen entry's
    // text.
    m_indexEdit->setText(it->text());
    m_details->DeleteAllItems();
    WaitCursor wait;
    net::NetPacket p(0x0F, 0x06);
    // The index id travels in status, and each reply block is handed raw to the grid to append.
    p.status = it->data(Qt::UserRole).toInt();
    net::ExchangeRequest("获取索引明细", core::clientContext().conn, p, [&](std::span<const char> b) {
        m_details->AppendRows(b.data(), b.size(), true);
    });
}

void DictionaryPage::selectDetail(int row) {
    if (row < 0 || row >= m_details->GetItemCount()) return;
    m_detailEdit->setText(m_details->GetItemText(row, 0));
    const QString sort = m_details->GetItemText(row, 3).trimmed();
    // An empty sort cell is shown as 0 rather than left blank.
    m_sortEdit->setText(sort.isEmpty() ? QStringLiteral("0") : sort);
}

bool DictionaryPage::addIndex() {
    const QString name = m_indexEdit->text();
    if (!core::CheckDictName(core::DictName::Index, name.toStdString(), sink())) return false;
    net::NetPacket p(0x0F, 0x07);
    putName(p, name);
    if (!exchange(p)) return false;
    // ReportDictReply gets the duplicate-name text, the failure prefix with the server's payload
    // text and the success text, and says whether to go on.
    if (!core::ReportDictReply(p.status, kDict + "索引名已经存在,不能重复", kDict + "添加 ", p.payloadStr(),
                               kDict + "增加索引", sink()))
        return false;
    // After success, status holds the new index id. The item is appended but not made current.
    auto* it = new QListWidgetItem(name, m_indexes);
    it->setData(Qt::UserRole, p.status);
    return true;
}

bool DictionaryPage::renameIndex() {
    QListWidgetItem* it = m_indexes->currentItem();
    if (!it) return tip("请选择索引项"), false;
    const QString name = m_indexEdit->text();
    if (!core::CheckDictName(core::DictName::Index, name.toStdString(), sink())) return false;
    net::NetPacket p(0x0F, 0x09);
    p.status = it->data(Qt::UserRole).toInt();
    putName(p, name);
    if (!exchange(p)) return false;
    if (!core::ReportDictReply(p.status, kDict + "修改索引名 名称已经存在,不能重复", kDict + "执行修改索引名指令 ",
                               p.payloadStr(), kDict + "修改索引名", sink()))
        return false;
    // The entry goes and comes back with the new name and the same id, as a list box re-adds it.
    const int32_t id = it->data(Qt::UserRole).toInt();
    const int row = m_indexes->row(it);
    // With signals blocked, the removal and the new current item emit no currentRowChanged, so the
    // grid keeps its rows and nothing is reloaded. The renamed entry ends up last in the list.
    const QSignalBlocker block(m_indexes);
    delete m_indexes->takeItem(row);
    auto* again = new QListWidgetItem(name);
    again->setData(Qt::UserRole, id);
    m_indexes->addItem(again);
    m_indexes->setCurrentItem(again);
    return true;
}

bool DictionaryPage::deleteIndex() {
    QListWidgetItem* it = m_indexes->currentItem();
    if (!it) return tip("请选择索引项"), false;
    if (!confirm(QStringLiteral("确定删除索引：") + it->text() + QStringLiteral(" 及其全部明细项?"))) return false;
    net::NetPacket p(0x0F, 0x0B);
    p.status = it->data(Qt::UserRole).toInt();
    if (!exchange(p)) return false;
    // -1 in status marks a failure, and the payload text gives the reason.
    if (p.status == -1) {
        core::clientContext().OutputMessage(net::MsgError, kDict + "删除索引" + p.payloadStr());
        return false;
    }
    core::clientContext().OutputMessage(net::MsgSuccess, kDict + "删除索引");
    // Blocked signals mean selectIndex never runs, so the grid is emptied by hand here. The edit
    // fields keep their text.
    const QSignalBlocker block(m_indexes);
    delete m_indexes->takeItem(m_indexes->row(it));
    m_indexes->setCurrentRow(-1);
    m_details->DeleteAllItems();
    return true;
}

bool DictionaryPage::addDetail() {
    const int32_t index = selectedIndexId();
    if (index < 0) return tip("请选择索引项"), false;
    const QString name = m_detailEdit->text();
    if (!core::CheckDictName(core::DictName::Detail, name.toStdString(), sink())) return false;
    int sortNumber = 0;
    // Text that does not read as a number stops here with the helper's message. The grid then
    // shows the parsed number, not the typed text.
    if (!core::ReadDictSortNumber(m_sortEdit->text().toStdString(), sortNumber, sink())) return false;
    const QString sort = QString::number(sortNumber);
    net::NetPacket p(0x0F, 0x08);
    p.status = index;
    putName(p, name);
    // This must follow putName, which sets length to the name size, so the sort number is what
    // gets sent.
    p.length = static_cast<uint32_t>(sortNumber); // the sort number travels in length
    if (!exchange(p)) return false;
    if (!core::ReportDictReply(p.status, kDict + "明细项已经存在,不能重复", kDict + "添加指令执行 ", p.payloadStr(),
                               kDict + "明细项添加", sink()))
        return false;
    // The reply status becomes both the row's item data and the detail code in column 2.
    // modifyDetail and deleteDetail later send that item data back.
    const int row = m_details->InsertItem(m_details->GetItemCount(), name, p.status);
    m_details->SetItemText(row, 1, QString::number(index));
    m_details->SetItemText(row, 2, QString::number(p.status));
    m_details->SetItemText(row, 3, sort);
    return true;
}

bool DictionaryPage::modifyDetail() {
    const int row = selectedDetailRow();
    if (row < 0) return tip("请选择解释项"), false;
    const QString name = m_detailEdit->text();
    if (!core::CheckDictName(core::DictName::Detail, name.toStdString(), sink())) return false;
    int sortNumber = 0;
    if (!core::ReadDictSortNumber(m_sortEdit->text().toStdString(), sortNumber, sink())) return false;
    const QString sort = QString::number(sortNumber);
    net::NetPacket p(0x0F, 0x0A);
    p.status = m_details->GetItemData(row);
    putName(p, name);
    // A sort number of 70000 goes out as 4464.
    p.selector = static_cast<uint16_t>(sortNumber); // 16 bits on this request
    if (!exchange(p)) return false;
    if (!core::ReportDictReply(p.status, kDict + "修改索引明细项 名称已经存在,不能重复",
                               kDict + "执行修改索引明细项指令 ", p.payloadStr(), kDict + "修改索引明细项成功", sink()))
        return false;
    // A row marked "是" still gets the request and its new sort, and only its name cell is left
    // unchanged, with a tip.
    m_details->SetItemText(row, 3, sort);
    if (m_details->GetItemText(row, 4).trimmed() == QStringLiteral("是"))
        tip("不允许修改系统内定内容");
    else
        m_details->SetItemText(row, 0, name);
    return true;
}

bool DictionaryPage::deleteDetail() {
    // The checks run in order: index, detail row, not a system row, then confirmation. Any miss
    // returns before a packet is built.
    if (selectedIndexId() < 0) return tip("请选择索引项"), false;
    const int row = selectedDetailRow();
    if (row < 0) return tip("请选择要删除项"), false;
    if (m_details->GetItemText(row, 4).trimmed() == QStringLiteral("是")) return tip("不允许删除系统内定项"), false;
    if (!confirm(QStringLiteral("确定删除明细项：") + m_details->GetItemText(row, 0).trimmed() + QStringLiteral("?")))
        return false;
    net::NetPacket p(0x0F, 0x0C);
    p.status = m_details->GetItemData(row);
    if (!exchange(p)) return false;
    if (p.status == -1) {
        core::clientContext().OutputMessage(net::MsgError, kDict + "删除索引明细项" + p.payloadStr());
        return false;
    }
    core::clientContext().OutputMessage(net::MsgSuccess, kDict + "删除索引明细项");
    // The edit fields still hold the deleted item's text.
    m_details->DeleteItem(row);
    return true;
}

bool DictionaryPage::search() {
    const QString needle = m_indexEdit->text();
    if (needle.isEmpty()) return tip("搜索内容不能为空"), false;
    std::vector<std::string> entries;
    // The texts are collected in list order, so vector positions match list rows.
    for (int i = 0; i < m_indexes->count(); ++i) entries.push_back(m_indexes->item(i)->text().toStdString());
    const int hit = core::FindWrapped(entries, m_indexes->currentRow(), needle.toStdString());
    if (hit < 0) return false;
    // Setting the row that is already current emits no change, so a hit on it reloads its details
    // through selectIndex directly.
    if (hit == m_indexes->currentRow())
        selectIndex(hit);
    else
        m_indexes->setCurrentRow(hit); // loads its details
    return true;
}
