#pragma once
// The modal forms of the attendance set-up show their latest message inside themselves too,
// once the shell offers that; until then the output pane alone carries it.
#include <QDialog>

#if __has_include("client/shell/formmessage.h")
#include "client/shell/formmessage.h"
#define DOZUV_SETUP_FORM_MESSAGES 1
#endif

namespace setup {

inline void addFormMessageLine(QDialog* dlg) {
#if DOZUV_SETUP_FORM_MESSAGES
    shell::addMessageLine(dlg);
#else
    (void)dlg;
#endif
}

} // namespace setup
