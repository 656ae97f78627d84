/*
 * A field-extension dialog for one view type that talks to the server through NetPacket exchanges
 * on the context's connection. The source combo drives loadFields, which lists the fields that can
 * be extended. AddField first checks the grid for a duplicate, then sends the add and appends a
 * row according to the reply status. DeleteField sends the removal and deletes the row unless the
 * reply reports failure. Each grid row keeps the source id as its item data and the field id in
 * column 0; the duplicate check and DeleteField both read this pair.
 */
#include "client/views/page_basecolumn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "client/controls/dlistctrl.h"
#include "client/core/context.h"
#include "net/exchange.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }

// Rows of id and name into a callback.
void idNameRows(net::NetPacket& p, const char* opName, const std::function<void(int32_t, const QString&)>& add) {
    // Sends the packet and parses the reply payload into rows. Each row's id and its first text,
    // t[0], go to the callback in the order the reply holds them. The name opName is passed
    // through to ExchangeRequest.
    net::ExchangeRequest(opName, ctx().conn, p, [&](std::span<const char> pl) {
        net::RowVector rows(1);
        net::AppendRows(pl, rows, true);
        for (auto& [id, t] : rows.rows) add(id, QString::fromStdString(t[0]));
    });
}
} // namespace

Page_BaseColumn::Page_BaseColumn(uint16_t viewType, QWidget* parent) : QDialog(parent), type_(viewType) {
    setWindowTitle(QStringLiteral("字段扩展"));
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("扩展源"), this), 0, 0);
    sources_ = new QComboBox(this);
    lay->addWidget(sources_, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("可扩展字段"), this), 1, 0);
    search_ = new QLineEdit(this);
    auto* find = new QPushButton(QStringLiteral("查找字体"), this);
    lay->addWidget(search_, 1, 1);
    lay->addWidget(find, 1, 2);
    fields_ = new QListWidget(this);
    lay->addWidget(fields_, 2, 0, 1, 3);
    auto* add = new QPushButton(QStringLiteral("→"), this);
    auto* del = new QPushButton(QStringLiteral("删除"), this);
    lay->addWidget(add, 3, 0);
    lay->addWidget(del, 3, 1);
    lay->addWidget(new QLabel(QStringLiteral("已扩展字段"), this), 0, 3);
    extended_ = new DListCtrl(this);
    extended_->SetListFlags(DLIST_EDIT | DLIST_COMBOBOX | DLIST_ROWNUMBER);
    extended_->SetRowHeight(25);
    extended_->SetCheckBoxes(false);
    _tagCoumnStyle ro;
    extended_->InsertColumn(0, QStringLiteral("ID"), 0, 60, &ro);
    extended_->InsertColumn(1, QStringLiteral("显示名称"), 0, 150, &ro);
    extended_->InsertColumn(2, QStringLiteral("扩展源"), 0, 120, &ro);
    lay->addWidget(extended_, 1, 3, 3, 1);
    resize(900, 500);

    // The request for the already-extended fields carries the view type in status. The reply
    // payload is appended straight into the grid's rows.
    net::NetPacket ext(0x18, 0x06);
    ext.status = type_;
    net::ExchangeRequest("始初化已扩展字段 ", ctx().conn, ext, [this](std::span<const char> pl) {
        extended_->AppendRows(pl.data(), pl.size(), true);
    });
    // The sources request carries the view type in selector, not in status.
    net::NetPacket src(0x18, 0x05);
    src.selector = type_;
    // With signals blocked and the index reset to -1, no source is selected and loadFields does
    // not run. The connection to loadFields is made only after the fill.
    sources_->blockSignals(true);
    idNameRows(src, "获取扩展源 ", [this](int32_t id, const QString& name) { sources_->addItem(name, id); });
    sources_->setCurrentIndex(-1);
    sources_->blockSignals(false);
    connect(sources_, &QComboBox::currentIndexChanged, this, &Page_BaseColumn::loadFields);
    connect(add, &QPushButton::clicked, this, &Page_BaseColumn::AddField);
    connect(fields_, &QListWidget::itemDoubleClicked, this, &Page_BaseColumn::AddField);
    connect(del, &QPushButton::clicked, this, &Page_BaseColumn::DeleteField);
    connect(find, &QPushButton::clicked, this, [this] {
        auto hits = fields_->findItems(search_->text(), Qt::MatchContains);
        if (!hits.isEmpty()) fields_->setCurrentItem(hits.first());
    });
}

void Page_BaseColumn::loadFields() {
    fields_->clear();
    if (sources_->currentIndex() < 0) return;
    // The view type goes in selector and the chosen source id in status.
    net::NetPacket p(0x18, 0x07);
    p.selector = type_;
    p.status = sources_->currentData().toInt();
    idNameRows(p, "初始化可扩展字段 ", [this](int32_t id, const QString& name) {
        auto* item = new QListWidgetItem(name, fields_);
        item->setData(Qt::UserRole, id);
    });
}

void Page_BaseColumn::AddField() {
    if (sources_->currentIndex() < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择扩展源");
        return;
    }
    QListWidgetItem* field = fields_->currentItem();
    if (!field) {
        ctx().OutputMessage(net::MsgTip, "请选择要扩展字段");
        return;
    }
    int source = sources_->currentData().toInt();
    int fieldId = field->data(Qt::UserRole).toInt();
    // Checks locally, without any request: a row with the same source id (item data) and field id
    // (column 0) means the field is already there. For example, adding source 3 with field 12
    // stops here if a row "12" with data 3 exists.
    for (int r = 0; r < extended_->GetItemCount(); ++r)
        if (extended_->GetItemData(r) == source && extended_->GetItemText(r, 0).toInt() == fieldId) {
            ctx().OutputMessage(net::MsgTip, "字段已被扩展");
            return;
        }
    // The field id goes in status; the view type and the source id go as decimal text in text1 and
    // text2.
    net::NetPacket p(0x18, 0x01);
    p.status = fieldId;
    p.setText1(std::to_string(type_));
    p.setText2(std::to_string(source));
    // A failed round trip returns with no row added. Otherwise the reply's status is read: -1
    // reports the payload as an error, 1 means the server already holds the field, and 0 reports
    // success. Any other status adds the row without a message.
    if (!net::RoundTrip(ctx().conn, p)) return;
    if (p.status == -1) {
        ctx().OutputMessage(net::MsgError, "扩展字段 " + p.payloadStr());
        return;
    }
    if (p.status == 1) {
        ctx().OutputMessage(net::MsgTip, "基础字段扩展 重复添加");
        return;
    }
    if (p.status == 0) ctx().OutputMessage(net::MsgSuccess, "基础字段扩展 添加");
    int r = extended_->InsertItem(extended_->GetItemCount(), QString::number(fieldId), source);
    extended_->SetItemText(r, 1, field->text());
    extended_->SetItemText(r, 2, sources_->currentText());
}

void Page_BaseColumn::DeleteField() {
    int mark = extended_->GetSelectionMark();
    if (mark < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择要删除的数据");
        return;
    }
    // Sends the field id in status, then the source id in text1 and the view type in text2, the
    // opposite order to the add request.
    net::NetPacket p(0x18, 0x02);
    p.status = extended_->GetItemText(mark, 0).toInt();
    p.setText1(std::to_string(extended_->GetItemData(mark)));
    p.setText2(std::to_string(type_));
    if (!net::RoundTrip(ctx().conn, p)) return;
    if (p.status == -1) {
        ctx().OutputMessage(net::MsgError, "删除失败: " + p.payloadStr());
        return;
    }
    // The row is removed only after a round trip that succeeds and whose status is not -1.
    extended_->DeleteItem(mark);
}
