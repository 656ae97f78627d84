/*
 * Window-free checks for the dictionary page, each reporting through a sink that may be empty.
 */
#include "client/core/dictionary_rules.h"

#include "net/gbk.h"

namespace core {

bool CheckDictName(DictName kind, std::string_view text, const net::MessageSink& sink) {
    const bool index = kind == DictName::Index;
    const char* msg = nullptr;
    // Length is counted in GBK bytes, so 20 two-byte characters already reach the index limit of
    // 40.
    if (text.empty())
        msg = index ? "索引项名称不能为空" : "解释项名称不能为空";
    else if (net::gbkLength(text) >= (index ? 40u : 50u))
        msg = index ? "索引名长度超长" : "解释项名称长度超长";
    if (msg && sink) sink(net::MsgTip, msg);
    return msg == nullptr;
}

int FindWrapped(const std::vector<std::string>& entries, int current, std::string_view needle) {
    const int n = static_cast<int>(entries.size());
    if (n == 0) return -1;
    if (current < -1 || current >= n) current = -1;
    for (int step = 1; step <= n; ++step) {
        // With five entries and current 3, the order is 4, 0, 1, 2, 3. A current out of range
        // behaves like -1 and starts at 0.
        const int i = (current + step) % n;
        if (entries[i].find(needle) != std::string::npos) return i;
    }
    return -1;
}

bool ReportDictReply(int status, const std::string& duplicateText, const std::string& errorPrefix,
                     const std::string& serverText, const std::string& successText, const net::MessageSink& sink) {
    // Checked in the order -2 then -1; every other value, other negatives included, counts as
    // success.
    if (status == -2) {
        if (sink) sink(net::MsgTip, duplicateText);
        return false;
    }
    if (status == -1) {
        if (sink) sink(net::MsgError, errorPrefix + serverText);
        return false;
    }
    if (sink) sink(net::MsgSuccess, successText);
    return true;
}

} // namespace core
