#pragma once
// Every outcome the protocol layer reports goes through a sink, so the library runs with or
// without a window: the client plugs in its output pane, tests and tools plug in what they like.
#include <functional>
#include <string>
#include <string_view>

namespace net {

enum MessageLevel { MsgError = 1, MsgTip = 2, MsgPlain = 3, MsgSuccess = 4, MsgInfo = 5 };

struct LevelStyle {
    const char* prefix;
    unsigned char r, g, b;
};

// Prefix and colour of a level; unknown levels are shown plain.
LevelStyle levelStyle(int level);

using MessageSink = std::function<void(int level, const std::string& text)>;

// The text every connection-loss report carries.
inline constexpr std::string_view kLostConnection = "网络错误:与服务器失联...";

} // namespace net
