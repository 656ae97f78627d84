#pragma once
// The organization tree's rules, written against a small item interface so the same code
// drives the on-screen tree widget and the in-memory tree the tests use.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/message.h"

namespace core {

using TreeItem = void*; // opaque handle of one node; nullptr = none / the invisible root

class TreeAccess {
public:
    virtual ~TreeAccess() = default;
    virtual TreeItem firstRoot() const = 0;
    virtual TreeItem firstChild(TreeItem item) const = 0; // item nullptr: first root
    virtual TreeItem nextSibling(TreeItem item) const = 0;
    virtual TreeItem parentOf(TreeItem item) const = 0; // nullptr for a root item
    virtual int32_t itemId(TreeItem item) const = 0;
    virtual std::string itemText(TreeItem item) const = 0;
    virtual void setItemText(TreeItem item, const std::string& text) = 0;
    // Appends as the last child of parent (nullptr: at the root) and returns the new item.
    virtual TreeItem appendItem(TreeItem parent, const std::string& text, int32_t id) = 0;
    virtual void removeItem(TreeItem item) = 0; // with its descendants
    virtual bool isChecked(TreeItem item) const = 0;
    virtual void setChecked(TreeItem item, bool on) = 0;
    virtual void removeAll() = 0;
};

// A plain tree of nodes; the dialogs' logic and the tests work on it without a display.
class OrganizationTree : public TreeAccess {
public:
    struct Node {
        std::string text;
        int32_t id = 0;
        bool checked = false;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    TreeItem firstRoot() const override;
    TreeItem firstChild(TreeItem item) const override;
    TreeItem nextSibling(TreeItem item) const override;
    TreeItem parentOf(TreeItem item) const override;
    int32_t itemId(TreeItem item) const override;
    std::string itemText(TreeItem item) const override;
    void setItemText(TreeItem item, const std::string& text) override;
    TreeItem appendItem(TreeItem parent, const std::string& text, int32_t id) override;
    void removeItem(TreeItem item) override;
    bool isChecked(TreeItem item) const override;
    void setChecked(TreeItem item, bool on) override;
    void removeAll() override { root_.children.clear(); }

private:
    Node root_;
    std::vector<std::unique_ptr<Node>>& siblingsOf(const Node* n) const;
};

// Department rows (name, id, parent id, top-level id) of one stream; rows whose parent is not
// found land at the root. An empty stream does nothing.
void AppendDepartmentRows(TreeAccess& tree, std::span<const char> payload);
// Check rows (id, check, parent id, top-level id) for a tree that is already built; rows for
// missing nodes are reported through sink and skipped.
void ApplyTreeChecks(TreeAccess& tree, std::span<const char> payload, const net::MessageSink& sink);

// first and its following siblings, each with all its descendants.
TreeItem FindById(const TreeAccess& tree, TreeItem first, int32_t id);
TreeItem FindSiblingById(const TreeAccess& tree, TreeItem first, int32_t id);
void SetSubtreeChecks(TreeAccess& tree, TreeItem first, bool state);
// Copies first and its following siblings with their subtrees under targetParent.
void CopyTree(const TreeAccess& source, TreeItem first, TreeAccess& target, TreeItem targetParent);
inline void DeleteAll(TreeAccess& tree) { tree.removeAll(); }

// Where the selection goes when item is removed: the next sibling, else the one before, else the
// parent (nullptr when the tree is left empty). A user deleting departments one by one stays among
// the siblings instead of being thrown up a level.
TreeItem SelectionAfterRemoval(const TreeAccess& tree, TreeItem item);

// The ids of item and every department below it.
std::vector<int32_t> SubtreeIds(const TreeAccess& tree, TreeItem item);
// A view's query condition (employee part, line feed, view part) limited to employees of the
// given departments; the attribute filter's own employee part is kept beside it.
std::string AddDepartmentCondition(const std::string& condition, const std::vector<int32_t>& departments);

// The item on the first level above (or at) item.
TreeItem TopLevelAncestor(const TreeAccess& tree, TreeItem item);

// Display-text rules of department nodes: "name(staff count) head", as the server sends them.
// A department added in this session has no staff yet: "name(0)".
std::string NewDepartmentText(std::string_view name);
// The new name in place of the old one; the count and the head stay.
std::string RenamedDepartmentText(std::string_view oldText, std::string_view newName);
std::string HeadDepartmentText(std::string_view oldText, std::string_view head);
std::string SelectedDepartmentName(std::string_view text); // up to the first blank
std::string DepartmentPath(const TreeAccess& tree, TreeItem item); // "总部-财务部-会计组"

// What the editor's add buttons resolve to before anything is sent.
struct AddPlan {
    bool ok = false;
    TreeItem parent = nullptr; // nullptr: a top-level department
    int32_t parentId = 0;
    int32_t topId = 0;         // 0 when the new department is top-level
    int level = net::MsgTip;   // of message when !ok
    std::string message;
};
AddPlan PlanAddSibling(const TreeAccess& tree, TreeItem selected, int userLevel);
AddPlan PlanAddChild(const TreeAccess& tree, TreeItem selected);

} // namespace core
