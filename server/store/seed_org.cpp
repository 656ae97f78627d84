// The demo company's organization: three top-level units with departments and groups below.
#include "server/store/seed.h"

namespace store {
namespace {

// Each parent is named by text and must appear earlier in kDeps, or the lookup below finds nothing
// and the unit becomes top-level.
struct Dep {
    const char* name;
    const char* parent; // nullptr for a top-level unit
};

const Dep kDeps[] = {
    {"总部", nullptr},        {"财务部", "总部"},       {"会计组", "财务部"},     {"出纳组", "财务部"},
    {"人力资源部", "总部"},   {"招聘组", "人力资源部"}, {"薪酬组", "人力资源部"}, {"行政部", "总部"},
    {"信息部", "总部"},       {"生产中心", nullptr},    {"一车间", "生产中心"},   {"二车间", "生产中心"},
    {"质检部", "生产中心"},   {"仓储部", "生产中心"},   {"营销中心", nullptr},    {"华东销售部", "营销中心"},
    {"华南销售部", "营销中心"}, {"客户服务部", "营销中心"},
};

void seedOrganization(Database& db, const SeedOptions&) {
    auto ins = db.prepare("INSERT INTO departments(Dep_Name, Dep_ParentId, Dep_TopId, Dep_Order) VALUES(?, ?, ?, ?)");
    // A plain list searched linearly; names must be unique for the lookup to pick the right
    // parent.
    std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> ids; // name -> (id, top id)
    int order = 0;
    for (const auto& d : kDeps) {
        int64_t parent = 0, top = 0;
        if (d.parent)
            for (auto& [n, v] : ids)
                if (n == d.parent) {
                    parent = v.first;
                    // A parent with top 0 is itself top-level and becomes the top: 财务部 gets 总部's
                    // id, and 会计组 inherits 总部's id from 财务部.
                    top = v.second ? v.second : v.first;
                }
        ins->reset();
        ins->args(d.name, parent, top, ++order);
        ins->step();
        int64_t id = db.lastInsertId();
        ids.push_back({d.name, {id, top}});
    }
}

SeedRegistrar reg(10, "organization", seedOrganization);

} // namespace
} // namespace store
