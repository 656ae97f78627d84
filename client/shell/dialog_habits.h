#pragma once
// How every dialog of the client behaves beyond what its own class does.
//
// Keys: Enter in an editable drop-down takes the typed entry and presses no button (the
// default button of a form is often "选择员工" or 保存); a separator typed into a date or time
// picker right after the picker stepped over it by itself is not taken as a second step
// ("17:45:30" gives 17:45:30, not 17:00:45).
//
// Sizes: a dialog of ours opens at the size the user last gave it (one entry per dialog class in
// the client's settings, group "dialogs"), never narrower than its title; message boxes are
// wide enough for their titles.
//
// installDialogHabits() hooks this into the application once; the shell calls it for every
// form that gets a message line and the application calls it at start.
#include <QString>

class QWidget;

namespace shell {

void installDialogHabits();

// Sizes are kept once the application says where (tests and tools that show a dialog leave the
// user's settings alone). An empty path means the per-user DOZUV/Client settings.
void rememberDialogSizes(const QString& settingsFile);
bool rememberingDialogSizes();

// The key a dialog's size is kept under, empty for dialogs whose size is not kept (Qt's own
// boxes, fixed-size dialogs, plain QDialogs made on the spot).
QString dialogSizeKey(const QWidget* dialog);

} // namespace shell
