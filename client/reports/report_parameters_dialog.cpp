/*
 * Lists the report's parameters and lets the user build a condition from them, one line at a time.
 * Picking a row sets `chosen_` through choose(). Each operator's button then calls add(), which
 * checks and formats a line with report::DisplayLine and appends it to the condition box.
 * Connector words and brackets go in as plain lines. On OK, finish() rechecks the required
 * parameters and turns every box line into `condition_` with report::BuildConditionText. The box's
 * item texts are the only record of the condition, and both checks reread them from the widget
 * each time.
 */
#include "client/reports/report_parameters_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/shell/form_message.h"

namespace {
// Checks report to the shared output pane as tip messages, so the dialog needs no message boxes of
// its own.
void tip(const QString& text) { core::clientContext().OutputMessage(net::MsgTip, text.toStdString()); }
} // namespace

ReportParametersDialog::ReportParametersDialog(std::vector<report::Parameter> params, QWidget* parent)
    : QDialog(parent), params_(std::move(params)) {
    setWindowTitle(QStringLiteral("输入报表参数"));
    resize(760, 460);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("参数"), QStringLiteral("参数描述"), QStringLiteral("数据类型"),
                            QStringLiteral("必填")});
    // Rows are added in the order of `params_`, so a row's top-level index is also its index into
    // `params_`; choose() relies on that.
    for (const report::Parameter& p : params_)
        new QTreeWidgetItem(list_, {QString::fromStdString(p.name), QString::fromStdString(p.description),
                                    QString::fromStdString(p.dataType),
                                    p.required() ? QStringLiteral("是") : QStringLiteral("否")});
    // A cleared selection passes a null item, which becomes -1 and resets the label.
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* it) { choose(it ? list_->indexOfTopLevelItem(it) : -1); });
    left->addWidget(list_);
    label_ = new QLabel(QStringLiteral("参数:"), this);
    left->addWidget(label_);
    auto* ops = new QGridLayout;
    int row = 0;
    // Adds one operator row: a label, a value edit stored into the member passed by reference, an
    // optional second edit, and an "添加" button bound to `op`. The button's object name is "add"
    // followed by the operator's numeric value, so it can be found by name.
    auto opRow = [&](const QString& name, report::CondOp op, QLineEdit*& edit, QLineEdit** second = nullptr) {
        ops->addWidget(new QLabel(name, this), row, 0);
        edit = new QLineEdit(this);
        ops->addWidget(edit, row, 1);
        if (second) {
            ops->addWidget(new QLabel(QStringLiteral("与"), this), row, 2);
            *second = new QLineEdit(this);
            ops->addWidget(*second, row, 3);
        }
        auto* b = new QPushButton(QStringLiteral("添加"), this);
        b->setObjectName(QStringLiteral("add%1").arg(static_cast<int>(op)));
        connect(b, &QPushButton::clicked, this, [this, op] { add(op); });
        ops->addWidget(b, row, 4);
        ++row;
    };
    opRow(QStringLiteral("等于"), report::CondOp::Equal, equal_);
    opRow(QStringLiteral("大于"), report::CondOp::Greater, greater_);
    opRow(QStringLiteral("小于"), report::CondOp::Less, less_);
    opRow(QStringLiteral("集合"), report::CondOp::Set, set_);
    // Only the range operator gets a second edit; its upper bound goes into `to_`.
    opRow(QStringLiteral("区间"), report::CondOp::Between, from_, &to_);
    opRow(QStringLiteral("包含字符"), report::CondOp::Contains, contains_);
    // The boolean row takes its value from a combo box, not an edit, and its button is given no
    // object name.
    ops->addWidget(new QLabel(QStringLiteral("布尔值"), this), row, 0);
    truth_ = new QComboBox(this);
    truth_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    ops->addWidget(truth_, row, 1);
    auto* tb = new QPushButton(QStringLiteral("添加"), this);
    connect(tb, &QPushButton::clicked, this, [this] { add(report::CondOp::Boolean); });
    ops->addWidget(tb, row, 4);
    left->addLayout(ops);
    main->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    box_ = new QListWidget(this);
    right->addWidget(new QLabel(QStringLiteral("条件"), this));
    right->addWidget(box_);
    auto* conn = new QHBoxLayout;
    for (const QString& w : {QStringLiteral("而且"), QStringLiteral("或者"), QStringLiteral("("), QStringLiteral(")")}) {
        auto* b = new QPushButton(w, this);
        connect(b, &QPushButton::clicked, this, [this, w] { addConnector(w); });
        conn->addWidget(b);
    }
    auto* del = new QPushButton(QStringLiteral("删除"), this);
    // Removes the current line; with no current row takeItem returns null and deleting null does
    // nothing.
    connect(del, &QPushButton::clicked, this, [this] { delete box_->takeItem(box_->currentRow()); });
    conn->addWidget(del);
    right->addLayout(conn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The dialog closes only when finish() accepts the lines; otherwise it stays open and the
    // reason is in the output pane.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (finish()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);
    main->addLayout(right, 2);
    shell::addMessageLine(this);
}

// The range operator maps to its lower-bound edit; the boolean operator and any other value give
// null, and add() never asks for the boolean one.
QLineEdit* ReportParametersDialog::valueEdit(report::CondOp op) const {
    switch (op) {
    case report::CondOp::Equal: return equal_;
    case report::CondOp::Greater: return greater_;
    case report::CondOp::Less: return less_;
    case report::CondOp::Set: return set_;
    case report::CondOp::Between: return from_;
    case report::CondOp::Contains: return contains_;
    default: return nullptr;
    }
}

// An out-of-range row is treated as no choice. The current item is set only when it differs, so
// the call made from the currentItemChanged handler does not set it again.
void ReportParametersDialog::choose(int row) {
    chosen_ = row >= 0 && row < static_cast<int>(params_.size()) ? row : -1;
    if (chosen_ < 0) return label_->setText(QStringLiteral("参数:"));
    const report::Parameter& p = params_[chosen_];
    label_->setText(QStringLiteral("参数: %1(%2)").arg(QString::fromStdString(p.description), QString::fromStdString(p.name)));
    if (list_->currentItem() != list_->topLevelItem(chosen_)) list_->setCurrentItem(list_->topLevelItem(chosen_));
}

bool ReportParametersDialog::add(report::CondOp op) {
    if (chosen_ < 0) {
        tip(QStringLiteral("请选择参数"));
        return false;
    }
    std::vector<std::string> lines;
    // Connector lines are read along with the parameter lines; the checks below receive them all.
    for (int i = 0; i < box_->count(); ++i) lines.push_back(box_->item(i)->text().toStdString());
    const report::Parameter& p = params_[chosen_];
    // Required parameters come first.
    if (!p.required() && !report::MissingRequired(lines, params_).empty()) {
        tip(QStringLiteral("如果有必填参数,要先填必填参数"));
        return false;
    }
    std::vector<std::string> values;
    // Boolean gives one value from the combo; every other operator gives one trimmed edit value,
    // and the range operator a second from `to_`.
    if (op == report::CondOp::Boolean)
        values = {truth_->currentText().toStdString()};
    else
        values = {valueEdit(op)->text().trimmed().toStdString()};
    if (op == report::CondOp::Between) values.push_back(to_->text().trimmed().toStdString());
    std::string error;
    // An empty line means DisplayLine rejected the values, with the reason in `error`.
    const std::string line = report::DisplayLine(p, op, values, error);
    if (line.empty()) {
        tip(QString::fromStdString(error));
        return false;
    }
    box_->addItem(QString::fromStdString(line));
    return true;
}

void ReportParametersDialog::addConnector(const QString& word) { box_->addItem(word); }

// `condition_` changes only when both checks pass, so a failed OK leaves the previous text in
// place.
bool ReportParametersDialog::finish() {
    std::vector<std::string> lines;
    for (int i = 0; i < box_->count(); ++i) lines.push_back(box_->item(i)->text().toStdString());
    if (!report::MissingRequired(lines, params_).empty()) {
        tip(QStringLiteral("检测到有未填的必填参数"));
        return false;
    }
    std::string text, error;
    if (!report::BuildConditionText(lines, params_, text, error)) {
        tip(QStringLiteral("填写参数 ") + QString::fromStdString(error));
        return false;
    }
    condition_ = QString::fromStdString(text);
    return true;
}
