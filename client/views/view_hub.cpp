#include "client/views/view_hub.h"

#include <QStringList>

#include "client/shell/registry.h"
#include "client/views/record_view.h"

ViewHub& ViewHub::instance() {
    static ViewHub hub;
    return hub;
}

ViewHub::ViewHub() {
    // A window in front that is not a record view takes the panes' view away, so no button acts
    // on a view the user no longer sees.
    connect(&shell::Bus::instance(), &shell::Bus::currentViewChanged, this, [this](QWidget* w) {
        if (!qobject_cast<RecordView*>(w)) setCurrent(nullptr);
    });
    // The next user starts without the last one's department.
    connect(&shell::Bus::instance(), &shell::Bus::disconnected, this, [this] {
        departmentId_ = 0;
        departmentName_.clear();
        departmentIds_.clear();
    });
}

void ViewHub::setCurrent(RecordView* v) {
    if (current_ == v) return;
    current_ = v;
    emit currentChanged(v);
}

void ViewHub::setDepartment(int id, const QString& name, const std::vector<int32_t>& subtree) {
    departmentId_ = id;
    departmentName_ = name;
    departmentIds_ = id ? subtree : std::vector<int32_t>{};
    emit filterChanged();
}

QString ViewHub::filterDescription(int viewType) const {
    QStringList parts;
    if (departmentId_) parts << QStringLiteral("部门 ") + departmentName_ + QStringLiteral(" 及下级部门");
    for (const auto& a : attributes)
        if (!a.value.empty() && (a.viewType == 8 || a.viewType == viewType))
            parts << QString::fromStdString(a.displayName + " " + a.value);
    return parts.join(QStringLiteral("; "));
}

void ViewHub::clearFilters() {
    departmentId_ = 0;
    departmentName_.clear();
    departmentIds_.clear();
    for (auto& a : attributes) a.value.clear();
    emit filtersCleared();
    emit filterChanged();
}

void ViewHub::setAudit(int step, const QString& text, bool enabled) {
    audit_[step - 1] = text;
    enabled_[step - 1] = enabled;
    emit auditChanged();
}
