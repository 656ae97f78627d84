#pragma once
// The organization as other handlers need it: the path text of a department and the ids of a
// subtree, from one read of the departments table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace virud {

class DepartmentTree {
public:
    explicit DepartmentTree(store::Database& db);
    bool contains(int64_t id) const { return deps_.count(id) != 0; }
    // "总部-财务部-会计组"; empty for an unknown id. With a byte limit (GBK) the topmost levels
    // are left out until the rest fits.
    std::string path(int64_t id, size_t maxGbkBytes = 0) const;
    // The department and everything below it, parents first.
    std::vector<int64_t> subtree(int64_t id) const;
    // Every department, parents before children, siblings in their display order.
    std::vector<int64_t> preorder() const;

    struct Dep {
        std::string name;
        int64_t parent = 0, top = 0;
        std::string head;
        std::vector<int64_t> children;
    };
    const Dep& at(int64_t id) const { return deps_.at(id); }

private:
    void walk(int64_t id, std::vector<int64_t>& out) const;
    std::map<int64_t, Dep> deps_;
    std::vector<int64_t> roots_;
};

} // namespace virud
