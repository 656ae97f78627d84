#pragma once
// The user dialog's rules that need no window: which buttons a user level leaves enabled, what
// selecting a row does to the trees and buttons, and the code a check click sends.
#include <cstdint>

namespace core {

enum class RightsTree { Functions, Departments, Home, Reports };

// The right-change code of a click on a node: its new state, plus 2 when it has children
// (the home-page tree sends the new state alone).
int RightChangeCode(RightsTree tree, bool checkedNow, bool hasChildren);
bool NewCheckState(bool checkedNow);
// Whether the reply status of a change means it was applied: the function and report trees
// take only a positive status, the department and home-page trees anything but a negative one.
bool RightChangeAccepted(RightsTree tree, int status);
// Codes 2 and 3 carry the new state down to the node's descendants.
inline bool ChangeCoversSubtree(int code) { return code == 2 || code == 3; }

struct UserButtons {
    bool chooseEmployee = true, addUser = true, deleteUser = true, setAdmin = true, unsetAdmin = true,
         selectButtons = true; // the four select-all / clear-all buttons
    // "修改用户名密码" and the two expand buttons are never disabled.
};

// After opening, by the logged-in user's level.
UserButtons ButtonsAtOpening(int level);

struct SelectionEffect {
    bool loadRights = false;   // request the four check sets
    bool changeChecks = false; // the checks-active flag changes (to checksActive)
    bool checksActive = false;
};
// Selecting a row: the buttons change in place. Rows of the logged-in user load nothing.
SelectionEffect SelectUser(int level, bool ownRow, UserButtons& buttons);

} // namespace core
