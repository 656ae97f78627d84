/*
 * Drives the photo and employee-record client routines against a scripted peer and checks both
 * directions of each exchange. The replies queued on the peer before a call decide its outcome,
 * and the bytes read back from the peer afterwards show what the routine wrote. Each case builds a
 * fresh connection and peer pair, so no queued bytes carry over between cases. Closing the client
 * side and then reading one byte from the peer checks that nothing beyond the expected packets was
 * sent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/core/employee_form.h"
#include "client/core/photo.h"
#include "net/gbk.h"
#include "support/peer.h"

using testing_support::packetBytes;
using testing_support::ScriptedPeer;

namespace {

// Pairs a connection with a scripted peer and records every (level, text) line the connection
// reports, so tests can check messages as well as traffic.
struct Wired {
    std::vector<std::pair<int, std::string>> lines;
    net::Connection conn{[this](int l, const std::string& t) { lines.emplace_back(l, t); }};
    ScriptedPeer peer;
    Wired() { peer.attach(conn); }
};

// Reads one raw packet header from the peer. If fewer than sizeof bytes arrive because the client
// side closed, the default packet is returned rather than a partial copy.
net::NetPacket readPacket(ScriptedPeer& peer) {
    net::NetPacket p;
    std::string b = peer.read(sizeof p);
    if (b.size() == sizeof p) std::memcpy(&p, b.data(), sizeof p);
    return p;
}

// Builds one photo chunk as the server sends it: a header whose length equals the byte count, then
// the bytes. For example, chunk(1, "abc") is a header with status 1 and length 3, followed by
// "abc".
std::string chunk(int32_t status, const std::string& bytes) {
    net::NetPacket p;
    p.status = status;
    p.length = static_cast<uint32_t>(bytes.size());
    return packetBytes(p) + bytes;
}

// Writes a file of size bytes of 'p'. The size in the name keeps each case's file apart, and size
// 0 gives an empty file.
std::string tempFile(size_t size) {
    auto path = std::filesystem::temp_directory_path() / ("photo-" + std::to_string(size) + ".bin");
    std::ofstream(path, std::ios::binary) << std::string(size, 'p');
    return path.string();
}

} // namespace

// 71680 is 70 × 1024. The boundary value passes and leaves the message empty, while one byte more
// fails and fills it.
TEST(Photo, SizeLimit) {
    std::string msg;
    EXPECT_TRUE(core::CheckPhotoSize(71680, msg));
    EXPECT_TRUE(msg.empty());
    EXPECT_FALSE(core::CheckPhotoSize(71681, msg));
    EXPECT_EQ(msg, "照片限制70k");
}

TEST(Photo, UploadSendsChunksBehindTheServersHeader) {
    struct Case {
        size_t size;
        std::vector<std::pair<int32_t, uint32_t>> chunks; // status, length
    } cases[] = {
        {0, {}},
        {1, {{1, 1}}},
        {20480, {{1, 20480}}},
        {20481, {{0, 20480}, {1, 1}}},
        {71680, {{0, 20480}, {0, 20480}, {0, 20480}, {1, 10240}}},
    };
    // Chunks are 20480 bytes with status 0, and the last chunk has status 1. So 71680 splits into
    // three full chunks plus 10240, 20481 into 20480 plus 1, and an empty file sends no chunk at
    // all.
    for (const auto& c : cases) {
        Wired w;
        std::string path = tempFile(c.size);
        net::NetPacket accept;
        accept.requestClass = 0x05;
        accept.operation = 0x04;
        accept.setText1("slot-9");
        // The server's acceptance is queued before the call. Its text1 must come back on every
        // chunk header.
        w.peer.send(packetBytes(accept));
        ASSERT_TRUE(core::UploadPhoto(w.conn, path, 42)) << c.size;

        // The request names the file as the record id plus ".photo", here "42.photo".
        net::NetPacket req = readPacket(w.peer);
        EXPECT_EQ(req.requestClass, 0x05);
        EXPECT_EQ(req.operation, 0x04);
        EXPECT_EQ(req.selector, 1);
        EXPECT_EQ(req.payloadStr(), "42.photo");
        size_t total = 0;
        for (auto [status, length] : c.chunks) {
            net::NetPacket h = readPacket(w.peer);
            EXPECT_EQ(h.text1Str(), "slot-9") << c.size;
            EXPECT_EQ(h.status, status) << c.size;
            EXPECT_EQ(h.length, length) << c.size;
            // Summing what was actually read after each header shows that the chunk bodies match
            // the announced lengths.
            total += w.peer.read(length).size();
        }
        EXPECT_EQ(total, c.size);
        // Nothing more was written: closing our side leaves the peer with an immediate EOF.
        w.conn.close();
        EXPECT_EQ(w.peer.read(1), "") << c.size;
        std::filesystem::remove(path);
    }
}

TEST(Photo, UploadRefusedOrWithoutFile) {
    Wired w;
    std::string path = tempFile(10);
    // A negative status refuses the upload. Its GBK text is decoded and appended to the client's
    // own prefix in a single level-1 line.
    w.peer.send(testing_support::reply(-1, net::toGbk("空间不足")));
    EXPECT_FALSE(core::UploadPhoto(w.conn, path, 42));
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(w.lines[0], std::make_pair(1, std::string("图片保存失败空间不足")));
    // Discards the request, so the following EOF check looks only for chunk data.
    readPacket(w.peer);
    w.conn.close();
    EXPECT_EQ(w.peer.read(1), ""); // no chunk after a refusal
    std::filesystem::remove(path);

    Wired none;
    // An empty path and a missing file both fail before anything is written to the connection.
    EXPECT_FALSE(core::UploadPhoto(none.conn, "", 1));
    EXPECT_FALSE(core::UploadPhoto(none.conn, "/nonexistent/photo.png", 1));
    none.conn.close();
    EXPECT_EQ(none.peer.read(1), ""); // nothing was sent
}

TEST(Photo, ReceiveChunks) {
    const std::string big(20480, 'a');
    struct Case {
        const char* what;
        uint32_t total;
        std::string script;
        int result;
        std::string bytes;
    } cases[] = {
        {"no photo", 0, "", 2, ""},
        {"one chunk", 5, chunk(1, "hello"), 1, "hello"},
        {"two chunks", 20483, chunk(0, big) + chunk(1, "xyz"), 1, big + "xyz"},
        {"server error", 5, testing_support::reply(-1, net::toGbk("坏了")), 0, ""},
        {"empty packet ends without photo", 5, chunk(0, ""), 2, ""},
        {"more than announced", 4, chunk(1, "0123456789"), 0, ""},
        {"more than announced over two chunks", 6, chunk(0, "0123") + chunk(1, "4567"), 0, ""},
        {"fewer than announced", 10, chunk(1, "0123"), 0, ""},
    };
    // Result 2 means no photo (nothing announced, or an empty chunk), 1 means a complete photo,
    // and 0 means a failure, which leaves the buffer empty. The two-chunk case is 20480 + 3 =
    // 20483 bytes.
    for (const auto& c : cases) {
        Wired w;
        // A marker packet after the script shows the connection is still in step.
        net::NetPacket marker;
        marker.setText1("next");
        w.peer.send(c.script + packetBytes(marker));
        std::vector<char> bytes;
        // The marker read afterwards shows that each case consumed exactly its script, even when
        // it ends in failure. For example, a 10-byte chunk against 4 announced bytes is read whole
        // before the call returns 0.
        EXPECT_EQ(core::ReceivePhoto(w.conn, c.total, bytes), c.result) << c.what;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.what;
        net::NetPacket after;
        ASSERT_TRUE(net::RecvPacket(w.conn, after)) << c.what;
        EXPECT_EQ(after.text1Str(), "next") << c.what;
    }
}

TEST(Photo, DownloadAsksByNameAndReadsTheAnnouncedSize) {
    Wired w;
    net::NetPacket first;
    first.length = 3;
    // The first packet's length announces the photo size, 3, which the chunk that follows must
    // then match.
    w.peer.send(packetBytes(first) + chunk(1, "abc"));
    std::vector<char> bytes;
    EXPECT_EQ(core::DownloadPhoto(w.conn, "17.photo", bytes), 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    net::NetPacket req = readPacket(w.peer);
    EXPECT_EQ(req.requestClass, 0x27);
    EXPECT_EQ(req.operation, 0x04);
    EXPECT_EQ(req.payloadStr(), "17.photo");
}

TEST(EmployeeRequests, FetchReadsRecordThenPhoto) {
    Wired w;
    net::EmployeeRecord sent{};
    net::setField(sent.name, "张三");
    sent.departmentId = 12;
    net::NetPacket size;
    size.length = 4;
    // The reply is followed by the raw record bytes, then a size packet and the photo chunk, in
    // the order FetchEmployee reads them.
    w.peer.send(testing_support::reply(0, "") +
                std::string(reinterpret_cast<const char*>(&sent), sizeof sent) + packetBytes(size) + chunk(1, "jpeg"));
    net::EmployeeRecord got;
    std::vector<char> photo;
    ASSERT_TRUE(core::FetchEmployee(w.conn, 77, got, photo));
    EXPECT_EQ(net::getField(got.name), "张三");
    EXPECT_EQ(got.departmentId, 12);
    EXPECT_EQ(std::string(photo.begin(), photo.end()), "jpeg");
    net::NetPacket req = readPacket(w.peer);
    EXPECT_EQ(req.requestClass, 0x0E);
    EXPECT_EQ(req.operation, 0x04);
    // The employee id travels in the request's status field.
    EXPECT_EQ(req.status, 77);

    Wired refused;
    refused.peer.send(testing_support::reply(-1, net::toGbk("无此员工")));
    EXPECT_FALSE(core::FetchEmployee(refused.conn, 5, got, photo));
    ASSERT_EQ(refused.lines.size(), 1u);
    EXPECT_EQ(refused.lines[0].second, "获取用户信息 无此员工");
}

TEST(EmployeeRequests, SaveSendsPacketThenRecord) {
    struct Case {
        int32_t id;
        uint16_t op;
        const char* message;
    } cases[] = {{-1, 0x01, "添加新员工 完成"}, {0, 0x01, "添加新员工 完成"}, {8, 0x03, "修改员工基础信息 完成"}};
    // Ids -1 and 0 both go out as operation 0x01, while 8 goes out as 0x03, and the id is echoed
    // in status. The reply's status, 57, is returned as is.
    for (const auto& c : cases) {
        Wired w;
        net::EmployeeRecord r{};
        net::setField(r.jobNum, "A0001");
        w.peer.send(testing_support::reply(57, net::toGbk("完成")));
        EXPECT_EQ(core::SaveEmployee(w.conn, c.id, r), 57);
        net::NetPacket req = readPacket(w.peer);
        EXPECT_EQ(req.requestClass, 0x0E);
        EXPECT_EQ(req.operation, c.op);
        EXPECT_EQ(req.status, c.id);
        // The record follows its request header as raw struct bytes.
        std::string body = w.peer.read(sizeof r);
        EXPECT_EQ(body, std::string(reinterpret_cast<const char*>(&r), sizeof r));
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_EQ(w.lines[0], std::make_pair(4, std::string(c.message)));
    }
}

TEST(EmployeeRequests, ProposedJobNumberAndDormitory) {
    struct Case {
        const char* proposed;
        const char* expect;
    } cases[] = {{"A0042", "A0042"}, {"-1", ""}};
    // A proposed number of "-1" clears the output, and any other text replaces it, here
    // overwriting "old".
    for (const auto& c : cases) {
        Wired w;
        net::NetPacket p;
        p.setText1(c.proposed);
        w.peer.send(packetBytes(p));
        std::string job = "old";
        EXPECT_TRUE(core::FetchProposedJobNumber(w.conn, job));
        EXPECT_EQ(job, c.expect);
        EXPECT_EQ(readPacket(w.peer).operation, 0x03);
    }
    Wired w;
    w.peer.send(testing_support::reply(0, net::toGbk("1号楼-203")));
    std::string dorm;
    // The id goes out in status with operation 0x18, and the GBK reply comes back decoded.
    EXPECT_TRUE(core::FetchDormitoryText(w.conn, 9, dorm));
    EXPECT_EQ(dorm, "1号楼-203");
    net::NetPacket req = readPacket(w.peer);
    EXPECT_EQ(req.operation, 0x18);
    EXPECT_EQ(req.status, 9);
}
