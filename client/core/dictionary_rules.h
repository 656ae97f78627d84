#pragma once
// The dictionary page's rules that need no window: the name checks before anything is sent,
// the search that wraps around the index list, and the reading of a reply status.
#include <string>
#include <string_view>
#include <vector>

#include "net/message.h"

namespace core {

enum class DictName { Index, Detail };

// Empty gives "索引项名称不能为空"/"解释项名称不能为空"; 40 (index) or 50 (detail) GBK bytes and
// more give the too-long message. The message goes to sink at tip level; true when the name may
// be sent.
bool CheckDictName(DictName kind, std::string_view text, const net::MessageSink& sink);

// The first entry after `current` whose text contains needle, running on from the top up to and
// including `current`; -1 when none does. current -1 searches from the top.
int FindWrapped(const std::vector<std::string>& entries, int current, std::string_view needle);

// Add, rename and modify replies: -2 duplicate (tip), -1 error with the server's text, anything
// else success. Returns true on success after reporting.
bool ReportDictReply(int status, const std::string& duplicateText, const std::string& errorPrefix,
                     const std::string& serverText, const std::string& successText, const net::MessageSink& sink);

} // namespace core
