#include "client/views/viewhub.h"

ViewHub& ViewHub::instance() {
    static ViewHub hub;
    return hub;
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
