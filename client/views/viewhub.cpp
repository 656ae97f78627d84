#include "client/views/viewhub.h"

#include "client/shell/registry.h"
#include "client/views/qxbastview.h"

ViewHub& ViewHub::instance() {
    static ViewHub hub;
    return hub;
}

ViewHub::ViewHub() {
    // A window in front that is not a record view takes the panes' view away, so no button acts
    // on a view the user no longer sees.
    connect(&shell::Bus::instance(), &shell::Bus::currentViewChanged, this, [this](QWidget* w) {
        if (!qobject_cast<QXBastView*>(w)) setCurrent(nullptr);
    });
}

void ViewHub::setCurrent(QXBastView* v) {
    if (current_ == v) return;
    current_ = v;
    emit currentChanged(v);
}

void ViewHub::setAudit(int step, const QString& text, bool enabled) {
    audit_[step - 1] = text;
    enabled_[step - 1] = enabled;
    emit auditChanged();
}
