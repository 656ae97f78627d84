#pragma once
// Employee photos travel in chunks after a packet that announces them; they are stored by
// employee id only.
#include <cstddef>
#include <cstdint>

namespace virud {

class Ctx;

inline constexpr size_t kPhotoChunk = 20480;
inline constexpr size_t kPhotoMaxBytes = 71680;

// One packet whose length is the photo's size (0: no photo), then the bytes in chunks, the last
// with status 1. false when the connection failed.
bool sendPhoto(Ctx& c, int64_t empId);

} // namespace virud
