#pragma once
// Employee photos over the connection: upload in fixed chunks after a save, and the chunked
// download that follows a photo-size packet.
#include <cstdint>
#include <string>
#include <vector>

#include "net/connection.h"

namespace core {

inline constexpr size_t kPhotoChunk = 20480;
inline constexpr uint64_t kPhotoLimit = 71680; // 70k

// The editor's size check of a chosen file; false with "照片限制70k" in message.
bool CheckPhotoSize(uint64_t bytes, std::string& message);

bool UploadPhoto(net::Connection& c, const std::string& path, int employeeId);
// 1 photo received into bytes, 2 no photo, 0 failure (server error, lost connection, or chunks
// that do not add up to the announced size).
int ReceivePhoto(net::Connection& c, uint32_t totalSize, std::vector<char>& bytes);
int DownloadPhoto(net::Connection& c, const std::string& photoName, std::vector<char>& bytes);

} // namespace core
