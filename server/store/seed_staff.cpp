// The demo company's staff: a few hundred employees spread over the departments, with values
// taken from the dictionaries so every drop-down of the editor finds its entry, and the head of
// every department.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "server/store/seed.h"

namespace store {
namespace {

constexpr int kStaff = 320;
constexpr int kLargeStaff = 5000;
// Ages and years of service are counted from a fixed day so every demo database is the same.
constexpr int kRefYear = 2026;

const char* const kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭", "何", "高",
    "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁",
    "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜", "崔",
    "钟", "谭", "陆", "汪", "范", "金", "石", "廖", "贾", "夏", "韦", "方", "白", "邹", "孟", "熊", "秦", "邱",
    "江", "尹", "薛", "段", "雷", "侯", "龙", "史", "陶", "黎", "贺", "顾", "毛", "郝", "龚", "邵", "万", "钱",
    "欧阳", "司马",
};
const char* const kMaleGiven[] = {
    "伟", "强", "磊", "军", "勇", "杰", "涛", "斌", "超", "明", "刚", "平", "辉", "鹏", "华", "飞", "鑫", "波",
    "宇", "浩", "凯", "健", "俊", "帆", "帅", "旭", "宁", "龙", "林", "峰", "建", "国", "志", "文", "东", "海",
    "亮", "成", "新", "庆", "毅", "晨", "博", "阳", "振", "荣", "家", "子", "天", "思",
};
const char* const kFemaleGiven[] = {
    "芳", "娜", "敏", "静", "丽", "艳", "娟", "霞", "秀", "玲", "燕", "婷", "雪", "琳", "晶", "颖", "洁", "慧",
    "倩", "欣", "月", "萍", "红", "梅", "莉", "兰", "佳", "丹", "璐", "瑶", "怡", "思", "雨", "蕾", "薇", "晓",
    "嘉", "紫", "梦", "婉",
};

struct Region {
    const char* code; // the first six digits of an ID card number
    const char* province;
    const char* place;
    const char* street;
};
const Region kRegions[] = {
    {"110101", "北京", "北京市东城区", "东直门南大街"}, {"310104", "上海", "上海市徐汇区", "漕溪北路"},
    {"440106", "广东", "广州市天河区", "天河北路"},     {"440305", "广东", "深圳市南山区", "科技南路"},
    {"330106", "浙江", "杭州市西湖区", "文三路"},       {"320102", "江苏", "南京市玄武区", "中山路"},
    {"420106", "湖北", "武汉市武昌区", "中南路"},       {"510107", "四川", "成都市武侯区", "人民南路"},
    {"430104", "湖南", "长沙市岳麓区", "麓山南路"},     {"370102", "山东", "济南市历下区", "泉城路"},
    {"410105", "河南", "郑州市金水区", "花园路"},       {"350102", "福建", "福州市鼓楼区", "五四路"},
    {"360102", "江西", "南昌市东湖区", "八一大道"},     {"340104", "安徽", "合肥市蜀山区", "长江西路"},
    {"450103", "广西", "南宁市青秀区", "民族大道"},     {"500103", "重庆", "重庆市渝中区", "解放碑"},
    {"610113", "陕西", "西安市雁塔区", "长安南路"},     {"130102", "河北", "石家庄市长安区", "中山东路"},
};
const char* const kSchools[] = {
    "华南理工大学", "武汉大学", "中山大学", "湖南大学", "四川大学", "郑州大学", "南昌大学", "广东工业大学",
    "深圳职业技术学院", "广州番禺职业技术学院", "湖北工业大学", "江西财经大学", "西安电子科技大学",
};
const char* const kMajors[] = {
    "会计学", "财务管理", "人力资源管理", "工商管理", "计算机科学与技术", "软件工程", "机械设计制造及其自动化",
    "电子信息工程", "市场营销", "物流管理", "质量管理工程", "行政管理", "英语",
};
const char* const kSkills[] = {"", "", "", "篮球", "羽毛球", "书法", "摄影", "唱歌", "驾驶", "英语口语", "乒乓球"};

// Which positions a department's staff hold, matched on its name; the first match wins.
struct Staffing {
    const char* nameHas;
    int weight; // relative share of the staff
    std::vector<const char*> positions;
    const char* jobType;
};
const Staffing kStaffing[] = {
    {"车间", 9, {"操作工", "操作工", "操作工", "技术员", "组长"}, "普工"},
    {"质检", 4, {"质检员", "质检员", "技术员"}, "技工"},
    {"仓储", 3, {"仓管员", "仓管员", "司机"}, "后勤人员"},
    {"销售", 5, {"销售代表", "销售代表", "主管"}, "销售人员"},
    {"客户服务", 3, {"客服专员"}, "文员"},
    {"会计", 2, {"会计"}, "管理人员"},
    {"出纳", 1, {"出纳"}, "管理人员"},
    {"招聘", 1, {"招聘专员"}, "管理人员"},
    {"薪酬", 1, {"薪酬专员"}, "管理人员"},
    {"人力资源", 1, {"人事专员"}, "管理人员"},
    {"行政", 3, {"行政专员", "前台", "司机", "保安", "保安"}, "后勤人员"},
    {"信息", 2, {"网络管理员", "软件工程师", "软件工程师"}, "技术人员"},
    {"财务", 1, {"会计"}, "管理人员"},
    {"", 1, {"副总经理", "总监"}, "管理人员"},
};
const Staffing& staffingFor(const std::string& dep) {
    for (const auto& s : kStaffing)
        if (dep.find(s.nameHas) != std::string::npos) return s;
    return kStaffing[std::size(kStaffing) - 1];
}

// The last character of an 18-digit ID card number (GB 11643).
char idCheckDigit(const std::string& first17) {
    static const int w[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[i] - '0') * w[i];
    return "10X98765432"[sum % 11];
}

std::string digits(DemoRandom& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.range(0, 9));
    return s;
}

std::string date(int y, int m, int d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

std::vector<std::string> dictionary(Database& db, const char* key) {
    auto st = db.prepare("SELECT i.Dit_Name FROM dict_items i JOIN dict_index x ON x.Dic_Id=i.Dic_Id "
                         "WHERE x.Dic_Key=? ORDER BY i.Dit_Order, i.Dit_Id");
    st->args(key);
    std::vector<std::string> v;
    while (st->step()) v.push_back(st->text(0));
    if (v.empty()) v.push_back("");
    return v;
}

struct Department {
    int64_t id;
    std::string name;
    int64_t parent;
    int weight;
};

void seedStaff(Database& db, const SeedOptions& opt) {
    DemoRandom r(20260101);
    std::vector<Department> deps;
    {
        auto st = db.prepare("SELECT Dep_Id, Dep_Name, Dep_ParentId FROM departments ORDER BY Dep_Id");
        while (st->step()) {
            Department d{st->i64(0), st->text(1), st->i64(2), 0};
            deps.push_back(d);
        }
    }
    if (deps.empty()) return;
    int totalWeight = 0;
    for (auto& d : deps) totalWeight += d.weight = staffingFor(d.name).weight;

    std::map<std::string, std::vector<std::string>> dict;
    for (const char* k : {"Matrimony", "PoliticalStatus", "WorkGrade", "Rank", "bloodtype", "graduate", "edutype",
                          "Nation", "EcRelation", "SalaryType", "SalaryLevel", "Education", "Degree", "Titles", "bank",
                          "JobSearch"})
        dict[k] = dictionary(db, k);
    auto pickDict = [&](const char* k) -> const std::string& { return r.pick(dict[k]); };

    auto ins = db.prepare(
        "INSERT INTO employees(Jobnum, EmpName, sex, Matrimony, PoliticalStatus, WorkGrade, Rank, bloodtype, graduate, "
        "EntryDate, Birthday, edutype, Phone, ICCard, NativePlace, Nation, IDCard, State, SalaryCard, Email, JobType, "
        "SalaryType, SalaryLevel, Education, Degree, Titles, bank, BankBranch, Position, School, Major, JobSearch, "
        "HukouAddress, Address, Skills, EcName, EcAge, EcPhone, EcRelation, EcAddress, Age, AnnualLeave, NoPunch, "
        "TakesMeals, Height, Weight, Dep_Id, LeaveDate) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int staff = opt.large ? kLargeStaff : kStaff;
    for (int n = 1; n <= staff; ++n) {
        // The first employees go one to each department so every department has someone to lead it.
        const Department* dep = nullptr;
        if (n <= static_cast<int>(deps.size())) {
            dep = &deps[n - 1];
        } else {
            int w = r.range(1, totalWeight);
            for (const auto& d : deps)
                if ((w -= d.weight) <= 0) {
                    dep = &d;
                    break;
                }
        }
        const Staffing& job = staffingFor(dep->name);
        const bool male = job.jobType == std::string("普工") || job.jobType == std::string("后勤人员")
                              ? r.range(0, 99) < 65
                              : r.range(0, 99) < 50;
        std::string name = r.pick(kSurnames);
        name += male ? r.pick(kMaleGiven) : r.pick(kFemaleGiven);
        if (r.range(0, 99) < 65) name += male ? r.pick(kMaleGiven) : r.pick(kFemaleGiven);

        const int by = r.range(1966, 2004), bm = r.range(1, 12), bd = r.range(1, 28);
        const int age = kRefYear - by;
        const int ey = std::min(2025, std::max(by + 18, r.range(2008, 2025)));
        const std::string entry = date(ey, r.range(1, 12), r.range(1, 28));
        const Region& home = r.pick(kRegions);
        const Region& live = r.range(0, 99) < 60 ? kRegions[3] : r.pick(kRegions);
        char seq[8];
        std::snprintf(seq, sizeof seq, "%02d%d", r.range(0, 99), male ? 2 * r.range(0, 4) + 1 : 2 * r.range(0, 4));
        std::string id17 = std::string(home.code) + date(by, bm, bd).erase(7, 1).erase(4, 1) + seq;
        std::string idCard = id17 + idCheckDigit(id17);

        char jobnum[16];
        std::snprintf(jobnum, sizeof jobnum, "DZ%04d", n);
        char email[40];
        std::snprintf(email, sizeof email, "dz%04d@dozuv.cn", n);
        const bool left = r.range(0, 99) < 8 && n > static_cast<int>(deps.size()) && ey < 2025;
        std::string leaveDate;
        if (left) leaveDate = date(r.range(ey + 1, std::min(2025, ey + 6)), r.range(1, 12), r.range(1, 28));
        const std::string& education = pickDict("Education");
        std::string degree = education == "本科" ? "学士" : education.find("硕士") != std::string::npos ? "硕士"
                             : education.find("博士") != std::string::npos                       ? "博士"
                                                                                               : "无";
        const bool college = degree != "无" || education == "大专";
        const bool married = age > 27 && r.range(0, 99) < 75;
        const std::string ecName = std::string(r.pick(kSurnames)) + r.pick(kMaleGiven) + r.pick(kFemaleGiven);
        const std::string street = std::string(live.place) + live.street + std::to_string(r.range(1, 399)) + "号";

        ins->reset();
        int i = 0;
        auto put = [&](const auto& v) { ins->bind(++i, v); };
        auto putOpt = [&](const std::string& v) {
            if (v.empty())
                ins->bind(++i, nullptr);
            else
                ins->bind(++i, v);
        };
        put(jobnum);
        put(name);
        put(male ? "男" : "女");
        put(married ? "已婚" : "未婚");
        put(r.range(0, 99) < 70 ? dict["PoliticalStatus"][0] : pickDict("PoliticalStatus"));
        put(pickDict("WorkGrade"));
        put(pickDict("Rank"));
        put(pickDict("bloodtype"));
        put(dict["graduate"][0]);
        put(entry);
        put(date(by, bm, bd));
        put(college ? pickDict("edutype") : dict["edutype"][0]);
        put("1" + std::string(1, "3578"[r.range(0, 3)]) + digits(r, 9));
        put(digits(r, 10));
        put(std::string(home.province) + home.place);
        put(r.range(0, 99) < 85 ? dict["Nation"][0] : pickDict("Nation"));
        put(idCard);
        put(left ? "离职" : "在职");
        put("6222" + digits(r, 15));
        put(email);
        put(job.jobType);
        put(job.jobType == std::string("普工") && r.range(0, 99) < 40 ? "计件" : "月薪");
        put(pickDict("SalaryLevel"));
        put(education);
        put(degree);
        put(college ? pickDict("Titles") : dict["Titles"][0]);
        put(pickDict("bank"));
        put(std::string(live.place) + "支行");
        put(r.pick(job.positions));
        putOpt(college ? r.pick(kSchools) : "");
        putOpt(college ? r.pick(kMajors) : "");
        put(pickDict("JobSearch"));
        put(std::string(home.place) + home.street + std::to_string(r.range(1, 299)) + "号");
        put(street);
        putOpt(r.pick(kSkills));
        put(ecName);
        put(age + r.range(-3, 28));
        put("13" + digits(r, 9));
        put(married ? std::string("配偶") : pickDict("EcRelation"));
        put(street);
        put(age);
        put(r.range(5, 15));
        put(r.range(0, 99) < 5 ? 1 : 0);
        put(r.range(0, 99) < 60 ? 1 : 0);
        put(male ? r.range(163, 186) : r.range(152, 172));
        put(male ? r.range(55, 88) : r.range(43, 65));
        put(dep->id);
        putOpt(leaveDate);
        ins->step();
    }

    // Each department is led by its longest-serving employee still at work.
    for (const auto& d : deps) {
        auto head = db.prepare("SELECT EmpId, EmpName FROM employees WHERE Dep_Id=? AND State='在职' "
                               "ORDER BY EntryDate, EmpId LIMIT 1");
        head->args(d.id);
        if (!head->step()) continue;
        const char* title = d.parent == 0 ? (d.name == "总部" ? "总经理" : "总监")
                            : d.name.find("组") != std::string::npos ? "组长"
                                                                    : "经理";
        db.run("UPDATE employees SET Position=?, JobType='管理人员', SalaryType='月薪' WHERE EmpId=?", title,
               head->i64(0));
        db.run("UPDATE departments SET Dep_Head=? WHERE Dep_Id=?", head->text(1), d.id);
    }
}

SeedRegistrar reg(20, "staff", seedStaff);

} // namespace
} // namespace store
