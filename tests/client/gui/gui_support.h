#pragma once
// What the window suites share: the client's output lines caught for reading, and finding a
// grid row, a tree item or a button by the text a user would look for.
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>
#include <utility>
#include <vector>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "support/context_login.h"

namespace gui_support {

// Every line the client reported since the last clear(), with its level.
struct OutputLines {
    std::vector<std::pair<int, std::string>> lines;

    // Routes the context's output here; the context keeps calling this object, so it must live
    // as long as the suite.
    void attach(core::ClientContext& ctx = core::clientContext()) {
        ctx.setOutput([this](int level, const std::string& text) { lines.emplace_back(level, text); });
    }
    void clear() { lines.clear(); }
    // A line that is exactly text.
    bool exact(const std::string& text) const {
        for (const auto& l : lines)
            if (l.second == text) return true;
        return false;
    }
    // A line that contains part.
    bool said(const std::string& part) const {
        for (const auto& l : lines)
            if (l.second.find(part) != std::string::npos) return true;
        return false;
    }
    // The newest line, for a failure message.
    const char* last() const { return lines.empty() ? "" : lines.back().second.c_str(); }
};

// The first row whose cell in column reads text; -1 when none does.
inline int gridRow(const EditableGrid* grid, int column, const QString& text) {
    for (int r = 0; r < grid->GetItemCount(); ++r)
        if (grid->GetItemText(r, column) == text) return r;
    return -1;
}

// The first item, in tree order, whose text starts with prefix (tree texts carry staff counts).
inline QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& prefix) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(prefix)) return *it;
    return nullptr;
}

// The button labelled text inside w; with group, only one in a group box whose title holds it.
inline QPushButton* button(QWidget* w, const QString& text, const QString& group = {}) {
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->text() != text) continue;
        auto* box = qobject_cast<QGroupBox*>(b->parentWidget());
        if (group.isEmpty() || (box && box->title().contains(group))) return b;
    }
    return nullptr;
}

// Logs the client's one context in afresh (an earlier connection is closed first), as the
// login dialog leaves it; reportSuccess adds the success line to the output as the dialog does.
inline bool login(int port, const std::string& user, const std::string& password, bool reportSuccess = false) {
    auto& ctx = core::clientContext();
    ctx.conn.close();
    return testing_support::LoginContext(ctx, port, user, password, reportSuccess);
}

} // namespace gui_support
