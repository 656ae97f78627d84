/*
 * Edits a report template's data source through three lists: the catalogue of registered data
 * sources, the fields of the current catalogue entry, and the template's attached source with its
 * parameters and sort rules. entries_ and shownFields_ follow their trees row for row, so a tree
 * row index is used directly as a vector index. The parameter and sort lists are rebuilt from t_
 * by refreshTemplateLists after each change, and template edits set changed_. load() must run
 * after construction to fill the catalogue.
 */
#include "client/reports/data_source_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/reports/sql_editor_dialog.h"
#include "client/shell/form_message.h"
#include "net/gbk.h"

namespace {

// Messages go to the client context's output at the given level; tip is the level used for every
// refused input below.
void out(int level, const QString& text) { core::clientContext().OutputMessage(level, text.toStdString()); }
void tip(const QString& text) { out(net::MsgTip, text); }
net::Connection& conn() { return core::clientContext().conn; }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The trees only ever hold top-level items, so no root decoration is drawn.
QTreeWidget* tree(QWidget* parent, const QStringList& headers) {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(headers);
    return t;
}

// These are the six type names OnRegister accepts; the type comes from type_, which only OnCheck
// or a catalogue selection fills.
const char* const kTypes[] = {"存储过程", "系统表", "用户表", "视图", "内嵌表函数", "表函数"};

} // namespace

DataSourceDialog::DataSourceDialog(report::Template& tpl, QWidget* parent) : QDialog(parent), t_(tpl) {
    setWindowTitle(QStringLiteral("数据源设置"));
    resize(1060, 560);
    auto* main = new QHBoxLayout(this);
    // Each button is created, connected to either a member function or a lambda, added to the
    // given layout and returned.
    auto button = [this](QLayout* l, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        l->addWidget(b);
        return b;
    };
    // The catalogue.
    auto* left = new QVBoxLayout;
    catalogue_ = tree(this, {QStringLiteral("数据源"), QStringLiteral("类型"), QStringLiteral("描述")});
    left->addWidget(catalogue_);
    auto* reg = new QGridLayout;
    reg->addWidget(new QLabel(QStringLiteral("数据源"), this), 0, 0);
    name_ = new QLineEdit(this);
    reg->addWidget(name_, 0, 1);
    reg->addWidget(new QLabel(QStringLiteral("类型"), this), 1, 0);
    type_ = new QLineEdit(this);
    type_->setReadOnly(true);
    reg->addWidget(type_, 1, 1);
    reg->addWidget(new QLabel(QStringLiteral("描述"), this), 2, 0);
    desc_ = new QLineEdit(this);
    reg->addWidget(desc_, 2, 1);
    left->addLayout(reg);
    auto* regButtons = new QHBoxLayout;
    button(regButtons, QStringLiteral("检测数据源"), &DataSourceDialog::OnCheck);
    button(regButtons, QStringLiteral("添加数据源"), &DataSourceDialog::OnRegister);
    button(regButtons, QStringLiteral("修改描述"), &DataSourceDialog::OnDescribeSource);
    button(regButtons, QStringLiteral("删除数据源"), &DataSourceDialog::OnDeleteSource);
    // Writing the routine a data source needs is a super administrator's job; the editor is
    // offered where the data source is registered, and to no one else.
    sql_ = button(regButtons, QStringLiteral("SQL编辑器"), &DataSourceDialog::OnSqlEditor);
    // Hidden unless the client level is 2; OnSqlEditor checks the level again before opening
    // anything.
    sql_->setVisible(core::clientContext().level == 2);
    left->addLayout(regButtons);
    main->addLayout(left, 3);
    // The fields of the chosen data source.
    auto* mid = new QVBoxLayout;
    fields_ = tree(this, {QStringLiteral("字段"), QStringLiteral("数据类型"), QStringLiteral("字段描述")});
    mid->addWidget(fields_);
    auto* fd = new QHBoxLayout;
    fieldDesc_ = new QLineEdit(this);
    fd->addWidget(fieldDesc_);
    button(fd, QStringLiteral("修改字段描述"), &DataSourceDialog::OnDescribeField);
    mid->addLayout(fd);
    auto* fb = new QHBoxLayout;
    // With no current field, indexOfTopLevelItem(nullptr) gives -1, and AddParameter or AddOrder
    // refuses it with a tip.
    button(fb, QStringLiteral("添加参数"), [this] { AddParameter(fields_->indexOfTopLevelItem(fields_->currentItem())); });
    button(fb, QStringLiteral("添加排序"), [this] { AddOrder(fields_->indexOfTopLevelItem(fields_->currentItem())); });
    mid->addLayout(fb);
    main->addLayout(mid, 3);
    // The template's parameters and sort rules.
    auto* right = new QVBoxLayout;
    auto* src = new QHBoxLayout;
    attached_ = new QLabel(this);
    src->addWidget(attached_, 1);
    button(src, QStringLiteral("移除数据源"), &DataSourceDialog::OnDetach);
    right->addLayout(src);
    params_ = tree(this, {QStringLiteral("参数"), QStringLiteral("参数描述"), QStringLiteral("数据类型")});
    right->addWidget(new QLabel(QStringLiteral("报表参数"), this));
    right->addWidget(params_);
    auto* pd = new QHBoxLayout;
    paramDesc_ = new QLineEdit(this);
    pd->addWidget(paramDesc_);
    button(pd, QStringLiteral("修改参数描述"), &DataSourceDialog::OnDescribeParameter);
    button(pd, QStringLiteral("删除参数"), &DataSourceDialog::OnDeleteParameter);
    right->addLayout(pd);
    orders_ = tree(this, {QStringLiteral("排序字段"), QStringLiteral("描述"), QStringLiteral("排序")});
    right->addWidget(new QLabel(QStringLiteral("排序规则"), this));
    right->addWidget(orders_);
    auto* ob = new QHBoxLayout;
    button(ob, QStringLiteral("降序"), [this] { SetOrderDirection(true); });
    button(ob, QStringLiteral("升序"), [this] { SetOrderDirection(false); });
    button(ob, QStringLiteral("删除排序"), &DataSourceDialog::OnDeleteOrder);
    right->addLayout(ob);
    main->addLayout(right, 3);

    connect(catalogue_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { Attach(catalogue_->indexOfTopLevelItem(it)); });
    // A null current item, as after the catalogue is cleared, is ignored; otherwise the row
    // indexes entries_ directly, fills the registration fields and shows that source's fields.
    connect(catalogue_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        if (!it) return;
        const int row = catalogue_->indexOfTopLevelItem(it);
        name_->setText(q(entries_[row].name));
        type_->setText(q(entries_[row].type));
        desc_->setText(q(entries_[row].description));
        ShowFields(row);
    });
    connect(fields_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { AddParameter(fields_->indexOfTopLevelItem(it)); });
    // openSqlEditor and ask are member callables set here; OnSqlEditor calls openSqlEditor only
    // when it is set, and ask is true only for Ok.
    openSqlEditor = [this] {
        SqlEditorDialog dlg(this);
        dlg.load();
        dlg.exec();
    };
    ask = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("提示"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    // Added last, so the message line sits below the three columns.
    shell::addMessageLine(this);
}

// entries_ is cleared before the tree, and the rows are rebuilt in fetch order, so tree rows and
// entries stay matched.
void DataSourceDialog::load() {
    entries_.clear();
    catalogue_->clear();
    report::FetchCatalogue(conn(), entries_);
    for (const auto& e : entries_) new QTreeWidgetItem(catalogue_, {q(e.name), q(e.type), q(e.description)});
    // The template's data source shows its fields at once.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!t_.sources.empty() && entries_[i].id == t_.sources.front().id) {
            // When the template's first source is in the catalogue, it takes its type from the
            // catalogue and its row becomes current, which through currentItemChanged fills the
            // registration fields and the field list.
            t_.sources.front().type = entries_[i].type;
            catalogue_->setCurrentItem(catalogue_->topLevelItem(static_cast<int>(i)));
        }
    refreshTemplateLists();
}

void DataSourceDialog::refreshTemplateLists() {
    // Only the first source is named; with no source the label shows the none text.
    attached_->setText(QStringLiteral("报表数据源: ") +
                       (t_.sources.empty() ? QStringLiteral("无") : q(t_.sources.front().description)));
    params_->clear();
    for (const auto& p : t_.parameters) new QTreeWidgetItem(params_, {q(p.name), q(p.description), q(p.dataType)});
    orders_->clear();
    for (const auto& o : t_.orders)
        new QTreeWidgetItem(orders_, {q(o.name), q(o.description), o.descending ? QStringLiteral("降序") : QStringLiteral("升序")});
}

void DataSourceDialog::ShowFields(int row) {
    // Clearing comes first, so an out-of-range row leaves the list empty and shownSource_
    // unchanged; otherwise shownSource_ records which source shownFields_ belong to, which
    // AddParameter compares with the attached one.
    fields_->clear();
    shownFields_.clear();
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    shownSource_ = entries_[row].id;
    report::FetchFields(conn(), shownSource_, shownFields_);
    for (const auto& f : shownFields_) new QTreeWidgetItem(fields_, {q(f.name), q(f.dataType), q(f.description)});
}

void DataSourceDialog::OnCheck() {
    const QString op = QStringLiteral("检测数据源");
    const std::string name = name_->text().trimmed().toStdString();
    if (name.empty()) return tip(op + QStringLiteral("数据源不能为空"));
    // The limit is on net::gbkLength of the name, not its QString length: a name measuring 200 is
    // refused.
    if (net::gbkLength(name) > 199) return tip(op + QStringLiteral("数据源名超长"));
    // Whatever CheckDataSource returns becomes the type; OnRegister accepts it only if it is one
    // of kTypes.
    type_->setText(q(report::CheckDataSource(conn(), name)));
}

void DataSourceDialog::OnRegister() {
    const QString op = QStringLiteral("添加数据源 ");
    const std::string name = name_->text().trimmed().toStdString(), desc = desc_->text().trimmed().toStdString();
    const std::string type = type_->text().trimmed().toStdString();
    // The checks run in order: type present, type in kTypes, description present and unused by any
    // entry, then name at most 30 and description at most 50 by gbkLength.
    if (type.empty()) return tip(op + QStringLiteral("数据源类型不能为空"));
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes))
        return tip(op + QStringLiteral("数据源类型仅支持:表、存储过程、视图、表函数"));
    if (desc.empty()) return tip(op + QStringLiteral("数据源描述不能为空"));
    for (const auto& e : entries_)
        if (e.description == desc) return tip(op + QStringLiteral("描述重复"));
    if (net::gbkLength(name) > 30) return tip(op + QStringLiteral("数据源名称超长"));
    if (net::gbkLength(desc) > 50) return tip(op + QStringLiteral("数据源描述超长"));
    const int id = report::RegisterDataSource(conn(), name, desc);
    // A negative id leaves the catalogue untouched; otherwise the entry and its tree row are
    // appended together, which keeps the indexes aligned.
    if (id < 0) return;
    entries_.push_back({id, name, type, desc});
    new QTreeWidgetItem(catalogue_, {q(name), q(type), q(desc)});
}

void DataSourceDialog::OnDescribeSource() {
    const std::string name = name_->text().trimmed().toStdString(), desc = desc_->text().trimmed().toStdString();
    if (name.empty()) return tip(QStringLiteral("被修改数据源不能为空"));
    if (desc.empty()) return tip(QStringLiteral("描述不能为空"));
    // The first entry with this name is changed; no other entry may already use the description,
    // though this entry may keep its own.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.name == name; });
    if (it == entries_.end()) return tip(QStringLiteral("没找到数据源"));
    for (const auto& e : entries_)
        if (e.description == desc && e.name != name) return tip(QStringLiteral("描述不能重复"));
    if (report::ChangeDataSourceDescription(conn(), name, desc) < 0) return;
    it->description = desc;
    // The tree row is taken from the entry's position in entries_, which is the same as its
    // catalogue row.
    catalogue_->topLevelItem(static_cast<int>(it - entries_.begin()))->setText(2, q(desc));
}

void DataSourceDialog::OnDeleteSource() {
    const std::string name = name_->text().trimmed().toStdString();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.name == name; });
    if (it == entries_.end()) return tip(QStringLiteral("没找到数据源"));
    if (!ask(QStringLiteral("确定删除数据源(") + q(name) + QStringLiteral(")(将会导致其它应用到数据源的报表异常)"))) return;
    if (report::DeleteDataSource(conn(), name) < 0) return;
    // The row index comes from the iterator before erase invalidates it, and the tree row and the
    // entry go together.
    delete catalogue_->takeTopLevelItem(static_cast<int>(it - entries_.begin()));
    entries_.erase(it);
}

// Gives the catalogue entry of the template's first source, or null when there is no source or its
// id is not in entries_.
const report::CatalogueEntry* DataSourceDialog::attachedEntry() const {
    if (t_.sources.empty()) return nullptr;
    for (const auto& e : entries_)
        if (e.id == t_.sources.front().id) return &e;
    return nullptr;
}

bool DataSourceDialog::procedureAttached(bool& known) const {
    const report::CatalogueEntry* e = attachedEntry();
    // known is false only when the template has a source that is neither in the catalogue nor
    // carries a type of its own; the type tested is the catalogue's when an entry exists, else the
    // template's.
    known = e != nullptr || t_.sources.empty() || !t_.sources.front().type.empty();
    const std::string type = e ? e->type : t_.sources.empty() ? std::string() : t_.sources.front().type;
    return report::IsProcedureType(type);
}

// Only one source may be attached. Attaching copies the entry's id, description and type, fetches
// its columns into t_.columns, and for routine types also fetches its parameters into
// t_.parameters.
bool DataSourceDialog::Attach(int row) {
    if (row < 0 || row >= static_cast<int>(entries_.size())) return false;
    if (!t_.sources.empty()) {
        tip(QStringLiteral("目前仅支持单数据源"));
        return false;
    }
    const report::CatalogueEntry& e = entries_[row];
    t_.sources.push_back({e.id, e.description, e.type});
    report::FetchColumns(conn(), e.id, t_.columns);
    if (report::IsRoutineType(e.type))
        report::FetchParameters(conn(), e.id, report::RoutineKind(e.type), "获取过程参数 ", t_.parameters, -1);
    changed_ = true;
    refreshTemplateLists();
    return true;
}

bool DataSourceDialog::AddParameter(int row) {
    // Refusals come in this order: no valid field row, a procedure source, an unknown source type,
    // then a field list that belongs to a source other than the attached one.
    if (row < 0 || row >= static_cast<int>(shownFields_.size())) {
        tip(QStringLiteral("请选择字段"));
        return false;
    }
    bool known = true;
    if (procedureAttached(known)) {
        tip(QStringLiteral("存储过程类型数据源参数、排序均内定,不允许再自定义添加、修改. 如有需要请联系作者修改过程"));
        return false;
    }
    if (!known) {
        tip(QStringLiteral("数据源类型检测失败"));
        return false;
    }
    if (t_.sources.empty() || t_.sources.front().id != shownSource_) {
        tip(QStringLiteral("请先双击添加该数据源"));
        return false;
    }
    const report::FieldEntry& f = shownFields_[row];
    // A duplicate returns false without a tip: the same field id, from this source or marked 0.
    for (const auto& p : t_.parameters)
        // A loaded template's own parameters carry 0, not the data source they came from.
        if (p.id == f.id && (p.dataSourceId == shownSource_ || p.dataSourceId == 0)) return false;
    t_.parameters.push_back({f.id, shownSource_, f.name, f.description, {}, {}, f.dataType});
    changed_ = true;
    refreshTemplateLists();
    return true;
}

void DataSourceDialog::OnDeleteParameter() {
    const int row = params_->indexOfTopLevelItem(params_->currentItem());
    if (row < 0) return tip(QStringLiteral("请选择要修改的参数"));
    // The list row maps to t_.parameters by index, because refreshTemplateLists builds the list in
    // vector order; parameters with dataSourceId -1 are kept.
    if (t_.parameters[row].dataSourceId == -1) return tip(QStringLiteral("不允许删除系统内定参数"));
    t_.parameters.erase(t_.parameters.begin() + row);
    changed_ = true;
    refreshTemplateLists();
}

void DataSourceDialog::OnDescribeField() {
    const int row = fields_->indexOfTopLevelItem(fields_->currentItem());
    if (row < 0) return tip(QStringLiteral("请选择要修改的字段"));
    const std::string desc = fieldDesc_->text().trimmed().toStdString();
    if (desc.empty()) return tip(QStringLiteral("新描述不能为空"));
    for (const auto& f : shownFields_)
        if (f.description == desc) return tip(QStringLiteral("描述重复"));
    if (report::ChangeFieldDescription(conn(), shownFields_[row].id, desc) < 0) return;
    shownFields_[row].description = desc;
    fields_->topLevelItem(row)->setText(2, q(desc));
}

void DataSourceDialog::OnDescribeParameter() {
    const int row = params_->indexOfTopLevelItem(params_->currentItem());
    if (row < 0) return tip(QStringLiteral("请选择要修改的参数"));
    const std::string desc = paramDesc_->text().trimmed().toStdString();
    if (desc.empty()) return tip(QStringLiteral("新描述不能为空"));
    // As with fields, the selected parameter's own description counts as a duplicate.
    for (const auto& p : t_.parameters)
        if (p.description == desc) return tip(QStringLiteral("描述不能重复"));
    report::Parameter& p = t_.parameters[row];
    // A routine's parameter is described on the server; the template's own in the template.
    if (p.dataSourceId == -1 && report::ChangeParameterDescription(conn(), p.id, p.name, desc) < 0) return;
    p.description = desc;
    changed_ = true;
    refreshTemplateLists();
}

// Refused for a procedure source, for a field already in the sort rules, or for a field with no
// description; the new rule takes shownSource_, stored as 0 when it is negative.
bool DataSourceDialog::AddOrder(int row) {
    if (row < 0 || row >= static_cast<int>(shownFields_.size())) {
        tip(QStringLiteral("请选择字段"));
        return false;
    }
    bool known = true;
    if (procedureAttached(known)) {
        tip(QStringLiteral("存储过程类型数据源参数、排序均内定,不允许再自定义添加、修改. 如有需要请联系作者修改过程"));
        return false;
    }
    const report::FieldEntry& f = shownFields_[row];
    for (const auto& o : t_.orders)
        if (o.fieldId == f.id) {
            tip(QStringLiteral("不用重复添加"));
            return false;
        }
    if (f.description.empty()) {
        tip(QStringLiteral("请先添加参数描述"));
        return false;
    }
    t_.orders.push_back({0, shownSource_ < 0 ? 0 : shownSource_, f.id, f.name, f.description});
    changed_ = true;
    refreshTemplateLists();
    return true;
}

void DataSourceDialog::SetOrderDirection(bool descending) {
    const int row = orders_->indexOfTopLevelItem(orders_->currentItem());
    if (row < 0)
        return tip(descending ? QStringLiteral("修改降序规则 请选择左边排序列表要修改的项")
                              : QStringLiteral("修改升序规则 请选择左边排序列表要修改的项"));
    t_.orders[row].descending = descending ? 1 : 0;
    changed_ = true;
    refreshTemplateLists();
    // Rebuilding the list drops the selection, so the edited row is made current again and the
    // other direction button can act on it at once.
    orders_->setCurrentItem(orders_->topLevelItem(row));
}

void DataSourceDialog::OnDeleteOrder() {
    const int row = orders_->indexOfTopLevelItem(orders_->currentItem());
    if (row < 0) return tip(QStringLiteral("请选择排序"));
    t_.orders.erase(t_.orders.begin() + row);
    changed_ = true;
    refreshTemplateLists();
}

// accept, reject and closing the window all end here; while any parameter has an empty description
// the error is shown and the dialog stays open, for instance after a parameter was added from a
// field with no description.
void DataSourceDialog::done(int r) {
    for (const auto& p : t_.parameters)
        if (p.description.empty()) {
            out(net::MsgError, QStringLiteral("关闭数据源设置时遇到错误: 参数描述不能为空"));
            return;
        }
    QDialog::done(r);
}

bool DataSourceDialog::OnDetach() {
    if (t_.sources.empty()) {
        tip(QStringLiteral("移除数据源 报表没有数据源"));
        return false;
    }
    const int32_t id = t_.sources.front().id;
    // A template reads from one data source, so its parameters and sort rules all come from it
    // (a loaded template's own parameters no longer say so).
    const int params = static_cast<int>(t_.parameters.size()), orders = static_cast<int>(t_.orders.size());
    // Only the cells that read this source are counted, while parameters and sort rules are
    // counted in full, matching what is cleared below.
    const int cells = static_cast<int>(
        std::count_if(t_.cells.begin(), t_.cells.end(), [&](const auto& c) { return c.nDataSourceId == id; }));
    QString what = QStringLiteral("确定从报表移除数据源(") + q(t_.sources.front().description) + QStringLiteral(")?");
    // The counts join the question only when something besides the source itself will go.
    if (params + orders + cells > 0)
        what += QStringLiteral(" 它的 %1 个参数、%2 个排序规则一并移除, %3 个单元格不再取它的字段")
                    .arg(params)
                    .arg(orders)
                    .arg(cells);
    if (!ask(what)) return false;
    // Everything that reads from the data source goes with it, or the template would ask the
    // server for fields of a source it no longer names.
    std::erase_if(t_.columns, [&](const auto& c) { return c.dataSourceId == id; });
    t_.parameters.clear();
    t_.orders.clear();
    for (auto& c : t_.cells)
        if (c.nDataSourceId == id) {
            // These cells keep their place in the template but lose their source and field.
            c.nDataSourceId = -1;
            c.strField.clear();
        }
    // The source itself is removed last, after everything that used its id.
    t_.sources.erase(t_.sources.begin());
    changed_ = true;
    refreshTemplateLists();
    out(net::MsgSuccess, QStringLiteral("移除数据源"));
    return true;
}

void DataSourceDialog::OnSqlEditor() {
    if (core::clientContext().level != 2) return tip(QStringLiteral("SQL编辑器 需要超级管理员权限"));
    if (openSqlEditor) openSqlEditor();
}
