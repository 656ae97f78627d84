/*
 * Maps each message level to its shown prefix and RGB colour. MsgPlain and unknown levels get no
 * prefix and colour (0, 120, 0).
 */
#include "net/message.h"

namespace net {

LevelStyle levelStyle(int level) {
    switch (level) {
    case MsgError: return {"错误: ", 250, 0, 0};
    case MsgTip: return {"提示: ", 130, 30, 0};
    case MsgSuccess: return {"成功: ", 0, 0, 0};
    case MsgInfo: return {"信息: ", 120, 0, 120};
    default: return {"", 0, 120, 0};
    }
}

} // namespace net
