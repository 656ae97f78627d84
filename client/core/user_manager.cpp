/*
 * Keeps the user dialog's rules that need no window. RightChangeCode builds the code a check click
 * sends, and RightChangeAccepted judges the reply status per tree. ButtonsAtOpening gives the
 * buttons for a user level, and SelectUser then edits those same UserButtons in place when a row
 * is selected.
 */
#include "client/core/user_manager.h"

namespace core {

bool NewCheckState(bool checkedNow) { return !checkedNow; }

int RightChangeCode(RightsTree tree, bool checkedNow, bool hasChildren) {
    // Example: an unchecked node with children in the function tree gives 1 + 2 = 3. The same
    // click in the home-page tree gives 1.
    const int state = NewCheckState(checkedNow) ? 1 : 0;
    if (tree == RightsTree::Home) return state;
    return state + (hasChildren ? 2 : 0);
}

bool RightChangeAccepted(RightsTree tree, int status) {
    if (tree == RightsTree::Functions || tree == RightsTree::Reports) return status > 0;
    return status >= 0;
}

UserButtons ButtonsAtOpening(int level) {
    UserButtons b;
    // Level 0 disables every listed button, level 1 only the two admin buttons, and any other
    // level keeps all of them enabled.
    if (level == 0) b = UserButtons{false, false, false, false, false, false};
    if (level == 1) b.setAdmin = b.unsetAdmin = false;
    return b;
}

SelectionEffect SelectUser(int level, bool ownRow, UserButtons& b) {
    SelectionEffect e;
    e.loadRights = !ownRow;
    // On the user's own row the checks go inactive at every level. At levels 1 and 2 the delete
    // and select buttons are switched off, and at level 2 the admin buttons too. Level 0 changes
    // no buttons.
    if (ownRow) {
        e.changeChecks = true;
        e.checksActive = false;
        if (level == 2) b.setAdmin = b.unsetAdmin = false;
        if (level >= 1) b.deleteUser = b.selectButtons = false;
        return e;
    }
    if (level >= 1) {
        e.changeChecks = true;
        e.checksActive = true;
        if (level == 2) b.setAdmin = b.unsetAdmin = true;
        b.deleteUser = b.selectButtons = true;
    }
    return e;
}

} // namespace core
