/*
 * Builds and edits the organization tree through the TreeAccess handle interface, so the same
 * searches, stream loaders, text rules and add/remove planning work on any tree. OrganizationTree
 * implements the interface as owned Node objects under an invisible root_, and a TreeItem is a raw
 * Node pointer. Stream rows are split into four-string groups, and ParentFinder places each group
 * under its parent. For this to work, the stream must list a parent before its children. Free
 * functions such as DepartmentPath and PlanAddSibling only read the tree, so callers can decide on
 * an action before changing anything.
 */
#include "client/core/organization_tree.h"

#include <algorithm>

#include "net/rowstream.h"

namespace core {

namespace {

using Node = OrganizationTree::Node;

// Valid only for handles returned by this OrganizationTree, whose items are always Node pointers.
Node* node(TreeItem item) { return static_cast<Node*>(item); }

// Returns a view into s, so it must not outlive the string it came from; an all-blank input gives
// an empty view.
std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Finds the parent item of a department or check row, remembering the last parent between rows
// of one stream: streams list siblings together, so most rows skip the search.
class ParentFinder {
public:
    explicit ParentFinder(const TreeAccess& t) : tree_(t) {}

    // The cache is keyed on parentId alone and also remembers a nullptr result, so a run of rows
    // with the same missing parent costs only one search.
    TreeItem find(int32_t parentId, int32_t topId) {
        if (haveLast_ && lastId_ == parentId) return lastItem_;
        haveLast_ = true;
        lastId_ = parentId;
        lastItem_ = search(parentId, topId);
        return lastItem_;
    }

private:
    // If topId names a first-level item, the search looks only inside that item's descendants and
    // does not fall back to the whole tree. With no usable top, parentId 0 means "root" (nullptr),
    // and any other id searches the whole tree.
    TreeItem search(int32_t parentId, int32_t topId) const {
        TreeItem top = topId != 0 ? FindSiblingById(tree_, tree_.firstRoot(), topId) : nullptr;
        if (top) {
            if (topId == parentId || parentId == 0) return top;
            return FindById(tree_, tree_.firstChild(top), parentId);
        }
        if (parentId == 0) return nullptr;
        return FindById(tree_, tree_.firstRoot(), parentId);
    }

    const TreeAccess& tree_;
    bool haveLast_ = false; // nothing remembered at the start of a stream
    int32_t lastId_ = 0;
    TreeItem lastItem_ = nullptr;
};

} // namespace

// ---- OrganizationTree ----

std::vector<std::unique_ptr<Node>>& OrganizationTree::siblingsOf(const Node* n) const {
    // Root-level nodes store a nullptr parent, so root_ stands in as their container.
    Node* p = n->parent ? n->parent : const_cast<Node*>(&root_);
    return p->children;
}

TreeItem OrganizationTree::firstRoot() const { return firstChild(nullptr); }

TreeItem OrganizationTree::firstChild(TreeItem item) const {
    // A nullptr item means the invisible root, which is why firstRoot is just firstChild(nullptr).
    const Node* n = item ? node(item) : &root_;
    return n->children.empty() ? nullptr : n->children.front().get();
}

TreeItem OrganizationTree::nextSibling(TreeItem item) const {
    // Finds the item's position by a linear scan of its parent's children, so walking n siblings
    // does O(n²) comparisons.
    auto& sib = siblingsOf(node(item));
    auto it = std::find_if(sib.begin(), sib.end(), [&](const auto& c) { return c.get() == item; });
    if (it == sib.end() || ++it == sib.end()) return nullptr;
    return it->get();
}

TreeItem OrganizationTree::parentOf(TreeItem item) const { return node(item)->parent; }
int32_t OrganizationTree::itemId(TreeItem item) const { return node(item)->id; }
std::string OrganizationTree::itemText(TreeItem item) const { return node(item)->text; }
void OrganizationTree::setItemText(TreeItem item, const std::string& text) { node(item)->text = text; }
bool OrganizationTree::isChecked(TreeItem item) const { return node(item)->checked; }
void OrganizationTree::setChecked(TreeItem item, bool on) { node(item)->checked = on; }

TreeItem OrganizationTree::appendItem(TreeItem parent, const std::string& text, int32_t id) {
    Node* p = parent ? node(parent) : &root_;
    auto n = std::make_unique<Node>();
    n->text = text;
    n->id = id;
    // Children of root_ keep a nullptr parent, so parentOf reports them as roots and root_ is
    // never handed out as an item.
    n->parent = parent ? p : nullptr;
    p->children.push_back(std::move(n));
    return p->children.back().get();
}

void OrganizationTree::removeItem(TreeItem item) {
    auto& sib = siblingsOf(node(item));
    // Destroying the unique_ptr frees the node and all its descendants; any handles to them dangle
    // afterwards.
    std::erase_if(sib, [&](const auto& c) { return c.get() == item; });
}

// ---- operations ----

TreeItem FindSiblingById(const TreeAccess& tree, TreeItem first, int32_t id) {
    for (TreeItem i = first; i; i = tree.nextSibling(i))
        if (tree.itemId(i) == id) return i;
    return nullptr;
}

TreeItem FindById(const TreeAccess& tree, TreeItem first, int32_t id) {
    // Pre-order, depth first: the first match in that order wins, and recursion depth equals the
    // tree depth.
    for (TreeItem i = first; i; i = tree.nextSibling(i)) {
        if (tree.itemId(i) == id) return i;
        if (TreeItem hit = FindById(tree, tree.firstChild(i), id)) return hit;
    }
    return nullptr;
}

void SetSubtreeChecks(TreeAccess& tree, TreeItem first, bool state) {
    for (TreeItem i = first; i; i = tree.nextSibling(i)) {
        tree.setChecked(i, state);
        SetSubtreeChecks(tree, tree.firstChild(i), state);
    }
}

// Only text and id are copied; checked states stay at their default in the target.
void CopyTree(const TreeAccess& source, TreeItem first, TreeAccess& target, TreeItem targetParent) {
    for (TreeItem i = first; i; i = source.nextSibling(i)) {
        TreeItem copy = target.appendItem(targetParent, source.itemText(i), source.itemId(i));
        CopyTree(source, source.firstChild(i), target, copy);
    }
}

void AppendDepartmentRows(TreeAccess& tree, std::span<const char> payload) {
    auto s = net::SplitStrings(payload);
    ParentFinder finder(tree);
    // Four strings per row; a trailing incomplete group is ignored. If a row's parent has not
    // appeared earlier in the stream, finder returns nullptr and the row is appended at the root.
    for (size_t i = 0; i + 3 < s.size(); i += 4) {
        int32_t id = net::ParseRowId(s[i + 1]);
        TreeItem parent = finder.find(net::ParseRowId(s[i + 2]), net::ParseRowId(s[i + 3]));
        tree.appendItem(parent, s[i], id);
    }
}

void ApplyTreeChecks(TreeAccess& tree, std::span<const char> payload, const net::MessageSink& sink) {
    auto s = net::SplitStrings(payload);
    ParentFinder finder(tree);
    for (size_t i = 0; i + 3 < s.size(); i += 4) {
        int32_t id = net::ParseRowId(s[i]);
        bool check = net::ParseRowId(s[i + 1]) != 0;
        int32_t parentId = net::ParseRowId(s[i + 2]);
        int32_t topId = net::ParseRowId(s[i + 3]);
        TreeItem parent = finder.find(parentId, topId);
        TreeItem hit;
        const char* method;
        // With a parent found, only its direct children are searched. Both ids being 0 means a
        // first-level node. Anything else falls back to a search of the whole tree.
        if (parent) {
            hit = FindSiblingById(tree, tree.firstChild(parent), id);
            method = "父ID搜索";
        } else if (parentId == 0 && topId == 0) {
            hit = FindSiblingById(tree, tree.firstRoot(), id);
            method = "首层搜索";
        } else {
            hit = FindById(tree, tree.firstRoot(), id);
            method = "整树搜索";
        }
        if (hit) {
            tree.setChecked(hit, check);
        } else if (sink) {
            sink(net::MsgError, "树节点搜索失败 ID:" + std::to_string(id) + ", 父ID:" + std::to_string(parentId) +
                                    ", 首层ID:" + std::to_string(topId) + "  方法:" + method);
        }
    }
}

// A nullptr item gives nullptr.
TreeItem TopLevelAncestor(const TreeAccess& tree, TreeItem item) {
    while (item && tree.parentOf(item)) item = tree.parentOf(item);
    return item;
}

std::string NewDepartmentText(std::string_view name) { return std::string(name) + "(0)"; }

std::string RenamedDepartmentText(std::string_view oldText, std::string_view newName) {
    size_t blank = oldText.find(' ');
    size_t open = oldText.find('(');
    // The name ends at its count when it has one, else at the first blank.
    size_t end = open != std::string_view::npos && open < blank ? open : blank;
    std::string out(newName);
    if (end != std::string_view::npos) out += oldText.substr(end);
    return out;
}

std::string HeadDepartmentText(std::string_view oldText, std::string_view head) {
    size_t close = oldText.find(')');
    // Everything after the first ')' is dropped, so "财务部(5) 张三" with head "李四" becomes "财务部(5)
    // 李四". Text without ')' keeps all of oldText before the blank and the head.
    std::string out(close == std::string_view::npos ? oldText : oldText.substr(0, close + 1));
    out += ' ';
    out += head;
    return out;
}

std::string SelectedDepartmentName(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

std::string DepartmentPath(const TreeAccess& tree, TreeItem item) {
    std::string path;
    for (; item; item = tree.parentOf(item)) {
        std::string text = tree.itemText(item);
        // Each level contributes its text before '(', trimmed. Text with no '(' keeps any head
        // name that follows the blank.
        std::string piece(trimmed(std::string_view(text).substr(0, text.find('('))));
        path = path.empty() ? piece : piece + "-" + path;
    }
    return path;
}

AddPlan PlanAddSibling(const TreeAccess& tree, TreeItem selected, int userLevel) {
    AddPlan plan;
    if (selected) {
        plan.parent = tree.parentOf(selected);
    } else if (tree.firstRoot()) {
        plan.level = net::MsgError;
        plan.message = "添加同级部门 请选择部门";
        return plan;
    }
    // Reached with a selected first-level item or an empty tree; this refusal keeps the default
    // MsgTip level.
    if (!plan.parent && userLevel < 2) {
        plan.message = "添加同级部门 只有超级管理员才能添加根部门 请改用\"添加下级部门\" 或者 非根部门的同级部门";
        return plan;
    }
    if (plan.parent) {
        plan.parentId = tree.itemId(plan.parent);
        // When the parent is itself first-level, topId equals parentId.
        plan.topId = tree.itemId(TopLevelAncestor(tree, plan.parent));
    }
    plan.ok = true;
    return plan;
}

AddPlan PlanAddChild(const TreeAccess& tree, TreeItem selected) {
    AddPlan plan;
    if (!selected) {
        plan.message = "添加下级部门 请选择上级部门";
        return plan;
    }
    plan.parent = selected;
    plan.parentId = tree.itemId(selected);
    plan.topId = tree.itemId(TopLevelAncestor(tree, selected));
    plan.ok = true;
    return plan;
}

TreeItem SelectionAfterRemoval(const TreeAccess& tree, TreeItem item) {
    if (!item) return nullptr;
    if (TreeItem next = tree.nextSibling(item)) return next;
    TreeItem parent = tree.parentOf(item);
    TreeItem before = nullptr;
    // Finds the sibling just before item. The caller must ask before removing item, since the walk
    // needs item still in place.
    for (TreeItem it = parent ? tree.firstChild(parent) : tree.firstRoot(); it && it != item; it = tree.nextSibling(it))
        before = it;
    return before ? before : parent;
}

std::vector<int32_t> SubtreeIds(const TreeAccess& tree, TreeItem item) {
    std::vector<int32_t> out;
    if (!item) return out;
    // Depth first without recursion: a deep tree from the wire must not exhaust the stack.
    std::vector<TreeItem> todo{item};
    while (!todo.empty()) {
        TreeItem it = todo.back();
        todo.pop_back();
        out.push_back(tree.itemId(it));
        // Children are pushed in order and popped from the back, so ids come out item first, then
        // later siblings before earlier ones.
        for (TreeItem c = tree.firstChild(it); c; c = tree.nextSibling(c)) todo.push_back(c);
    }
    return out;
}

std::string AddDepartmentCondition(const std::string& condition, const std::vector<int32_t>& departments) {
    if (departments.empty()) return condition;
    const size_t nl = condition.find('\n');
    std::string employees = condition.substr(0, nl);
    // A condition without a line feed is treated as having an empty view part after it.
    const std::string rest = nl == std::string::npos ? std::string("\n") : condition.substr(nl);
    std::string in = "Dep_Id in (";
    for (size_t i = 0; i < departments.size(); ++i) in += (i ? "," : "") + std::to_string(departments[i]);
    in += ")";
    const bool blank = employees.find_first_not_of(" \t\r") == std::string::npos;
    // For departments {3,7}, "age>30\nV" becomes "Dep_Id in (3,7) and (age>30)\nV". A blank
    // employee part gives "Dep_Id in (3,7)\nV".
    return (blank ? in : in + " and (" + employees + ")") + rest;
}

} // namespace core
