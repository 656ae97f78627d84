/*
 * Shows ViewHub's shared filter attributes as an editable PropertyGrid. The handlers use the
 * grid's property number as an index into those attributes. An edited cell is written into its
 * attribute, and ViewHub is notified at once. A filtersCleared signal empties the cells without
 * writing back. A lost connection empties both the grid and the attributes. The button of a date
 * property opens DateChooserDialog, and the accepted text becomes the cell's value.
 */
#include "client/views/filter_pane.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/controls/property_grid.h"
#include "client/core/context.h"
#include "client/core/filter.h"
#include "client/shell/registry.h"
#include "client/views/view_hub.h"
#include "net/message.h"

FilterPane::FilterPane(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    grid_ = new PropertyGrid(this);
    lay->addWidget(grid_);
    connect(grid_, &PropertyGrid::valueChanged, this, [this](int prop) {
        auto& attrs = ViewHub::instance().attributes;
        // A property number outside the attributes is ignored. A value equal to the stored one
        // sends no notification, so no query runs for an unchanged cell.
        if (prop < 0 || prop >= static_cast<int>(attrs.size())) return;
        const std::string now = grid_->value(prop).toStdString();
        if (attrs[prop].value == now) return;
        attrs[prop].value = now;
        // A changed filter applies at once; no refresh to remember.
        ViewHub::instance().notifyFilterChanged();
    });
    connect(&ViewHub::instance(), &ViewHub::filtersCleared, this, [this] {
        // The blocker stops valueChanged while the cells are emptied. This prevents each emptied
        // cell from writing into the attributes or notifying ViewHub on its own.
        const QSignalBlocker quiet(grid_);
        for (int p = 0; p < grid_->propertyCount(); ++p)
            if (!grid_->value(p).isEmpty()) grid_->setValue(p, QString());
    });
    connect(grid_, &PropertyGrid::buttonClicked, this, &FilterPane::chooseDate);
    connect(&shell::Bus::instance(), &shell::Bus::disconnected, this, &FilterPane::ClearFilterGrid);
}

void FilterPane::setDepartment(int id, const QString& name, const QList<int>& subtree) {
    // Converts the subtree list to a std::vector before ViewHub takes it.
    ViewHub::instance().setDepartment(id, name, std::vector<int32_t>(subtree.begin(), subtree.end()));
}

void FilterPane::ClearFilterGrid() {
    grid_->clear();
    ViewHub::instance().attributes.clear();
}

// Clears everything before loading. The grid is built from whatever the attributes hold, even when
// the load fails; the return value only reports the load.
bool FilterPane::InitFilterGrid() {
    ClearFilterGrid();
    auto& attrs = ViewHub::instance().attributes;
    bool ok = core::LoadFilterAttributes(core::clientContext(), attrs);
    for (const auto& [caption, members] : core::FilterGroups(attrs)) {
        int g = grid_->addGroup(QString::fromStdString(caption));
        for (int i : members) {
            const auto& a = attrs[i];
            // "combo" and "bit" become choice cells and "ymd" gets a button that leads to
            // chooseDate. Every other type, "ym" included, is a plain text cell.
            bool choice = a.dataType == "combo" || a.dataType == "bit";
            auto kind = choice ? PropertyGrid::Choice
                               : a.dataType == "ymd" ? PropertyGrid::TextWithButton : PropertyGrid::Text;
            int p = grid_->addProperty(g, QString::fromStdString(a.displayName), kind,
                                       QString::fromStdString(core::FilterTypeDescription(a.dataType)));
            for (const auto& [code, text] : a.choices) grid_->addChoice(p, QString::fromStdString(text), code);
        }
    }
    return ok;
}

void FilterPane::chooseDate(int property) {
    auto& attrs = ViewHub::instance().attributes;
    if (property < 0 || property >= static_cast<int>(attrs.size())) return;
    // Only the "ym" type opens the dialog in year-month mode. Cancelling leaves the cell
    // unchanged.
    DateChooserDialog dlg(attrs[property].dataType == "ym", this);
    if (dlg.exec() != QDialog::Accepted) return;
    grid_->setValue(property, dlg.value());
}

DateChooserDialog::DateChooserDialog(bool yearMonth, QWidget* parent) : QDialog(parent), yearMonth_(yearMonth) {
    setWindowTitle(yearMonth ? QStringLiteral("选择年月份") : QStringLiteral("日期选择"));
    auto* lay = new QGridLayout(this);
    const char* names[] = {"大于>", "小于<", "等于=", "日期区间", "月份选择"};
    // Five radio buttons on a three-column grid: i/3 and i%3 put indices 0-2 on row 0 and indices
    // 3-4 on row 1. The range option, index 3, is checked by default.
    for (int i = 0; i < 5; ++i) {
        kinds_[i] = new QRadioButton(QString::fromUtf8(names[i]), this);
        lay->addWidget(kinds_[i], i / 3, i % 3);
    }
    kinds_[3]->setChecked(true);
    const QString fmt = yearMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd");
    start_ = new QDateEdit(QDate::currentDate(), this);
    end_ = new QDateEdit(QDate::currentDate(), this);
    start_->setDisplayFormat(fmt);
    end_->setDisplayFormat(fmt);
    start_->setCalendarPopup(true);
    end_->setCalendarPopup(true);
    lay->addWidget(new QLabel(QStringLiteral("开始"), this), 2, 0);
    lay->addWidget(start_, 2, 1, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("结束"), this), 3, 0);
    lay->addWidget(end_, 3, 1, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    lay->addWidget(ok, 4, 2);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (compose()) accept();
    });
}

// Builds the cell text from the checked option. Options 0-2 give an operator, a space and the
// start date. The month option, index 4, gives an empty value. The range option gives the start,
// "至", then the end. Only the range option uses the end date.
bool DateChooserDialog::compose() {
    const QString fmt = yearMonth_ ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd");
    QString s = start_->date().toString(fmt), e = end_->date().toString(fmt);
    if (kinds_[0]->isChecked()) value_ = QStringLiteral("> ") + s;
    else if (kinds_[1]->isChecked()) value_ = QStringLiteral("< ") + s;
    else if (kinds_[2]->isChecked()) value_ = QStringLiteral("= ") + s;
    else if (kinds_[4]->isChecked()) value_.clear();
    else {
        // Both strings use the same zero-padded format, so comparing them as text orders them the
        // same way as the dates themselves.
        if (s > e) {
            core::clientContext().OutputMessage(net::MsgTip, "日期选择错误 开始日期不能大于结束日期");
            return false;
        }
        value_ = s + QStringLiteral("至") + e;
    }
    return true;
}
