#pragma once
// What the record views and the two navigation panes share: the filter attributes, the audit
// buttons' texts and enablement, and which view the panes serve.
#include <QObject>
#include <QString>
#include <array>
#include <vector>

#include "client/core/filter.h"

class RecordView;

class ViewHub : public QObject {
    Q_OBJECT
public:
    static ViewHub& instance();

    std::vector<core::FilterAttribute> attributes;

    // The department chosen in the organization tree (id 0: none) and the ids it covers.
    void setDepartment(int id, const QString& name, const std::vector<int32_t>& subtree);
    const std::vector<int32_t>& departmentIds() const { return departmentIds_; }
    // What the filter holds for a view, in the user's words; empty when nothing filters.
    QString filterDescription(int viewType) const;
    // Drops the department and every attribute value; the pane empties its cells.
    void clearFilters();
    // A filter cell, the department or everything changed: the current view queries again.
    void notifyFilterChanged() { emit filterChanged(); }

    RecordView* current() const { return current_; }
    void setCurrent(RecordView* v);

    QString auditText(int step) const { return audit_[step - 1]; }
    bool auditEnabled(int step) const { return enabled_[step - 1]; }
    void setAudit(int step, const QString& text, bool enabled);
    void setAuditText(int step, const QString& text) { setAudit(step, text, enabled_[step - 1]); }

signals:
    void currentChanged(RecordView* view);
    void auditChanged();
    // The current view's paging or buttons need showing again.
    void pageInfoChanged();
    void filterChanged();
    void filtersCleared();

private:
    ViewHub();
    RecordView* current_ = nullptr;
    int departmentId_ = 0;
    QString departmentName_;
    std::vector<int32_t> departmentIds_;
    std::array<QString, 6> audit_{"审核1", "审核2", "审核3", "审核4", "审核5", "审核6"};
    std::array<bool, 6> enabled_{true, true, true, true, true, true};
};
