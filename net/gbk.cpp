#include "net/gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace net {
namespace {

// iconv descriptors are not thread-safe; each thread keeps its own pair, reset before every use.
// Most texts on the wire (ids, numbers, dates) are plain ASCII and skip iconv entirely.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return cd_; }
    Iconv& fresh() {
        if (ok()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return *this;
    }

    // Converts; on an invalid or unmappable sequence calls onBad(in, left) which returns how many
    // input bytes to skip and what to emit instead, or -1 to fail.
    template <class OnBad>
    bool run(std::string_view in, std::string& out, OnBad onBad) {
        out.clear();
        out.reserve(in.size() * 3 / 2 + 8);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buf[1024];
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, dst - buf);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                int skip = onBad(src, left, out);
                if (skip < 0) return false;
                src += skip;
                left -= skip;
            }
        }
        char* dst = buf;
        size_t room = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(buf, dst - buf);
        return true;
    }

private:
    iconv_t cd_;
};

// A thread whose own descriptors cannot open (out of file descriptors, say) borrows a shared
// pair opened early, one thread at a time; it never falls back to sending UTF-8 as if it were GBK.
struct Shared {
    std::mutex mu;
    Iconv to{"GBK", "UTF-8"};
    Iconv from{"UTF-8", "GBK"};
};
Shared& shared() {
    static Shared s;
    return s;
}

// The thread's own descriptor, or the shared one under its lock.
class Cv {
public:
    Cv(Iconv* own, bool toGbk) {
        if (own->ok()) {
            cv_ = &own->fresh();
            return;
        }
        lock_ = std::unique_lock(shared().mu);
        cv_ = &(toGbk ? shared().to : shared().from).fresh();
    }
    bool ok() const { return cv_->ok(); }
    Iconv* operator->() { return cv_; }

private:
    std::unique_lock<std::mutex> lock_;
    Iconv* cv_ = nullptr;
};

Iconv* ownTo() {
    thread_local std::unique_ptr<Iconv> cv;
    // Tried again while it fails: a shortage of descriptors passes.
    if (!cv || !cv->ok()) cv = std::make_unique<Iconv>("GBK", "UTF-8");
    return cv.get();
}
Iconv* ownFrom() {
    thread_local std::unique_ptr<Iconv> cv;
    if (!cv || !cv->ok()) cv = std::make_unique<Iconv>("UTF-8", "GBK");
    return cv.get();
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

int utf8SeqLen(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

namespace {

// Every character of the Basic Multilingual Plane to its GBK bytes (0: none), asked of iconv once
// per character at first use: each text sent afterwards is a table lookup per character, with
// exactly iconv's choices (one-way mappings and the single-byte euro included). GBK holds
// nothing beyond that plane.
class GbkTable {
public:
    static const GbkTable* get() {
        static const std::unique_ptr<GbkTable> table = build();
        return table.get();
    }
    uint16_t operator[](uint32_t cp) const { return cp < map_.size() ? map_[cp] : 0; }

private:
    static std::unique_ptr<GbkTable> build() {
        Iconv cv("GBK", "UTF-8");
        if (!cv.ok()) return nullptr;
        auto t = std::make_unique<GbkTable>();
        t->map_.assign(0x10000, 0);
        for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            char in[3], out[8];
            size_t n = 0;
            if (cp < 0x800) {
                in[n++] = static_cast<char>(0xC0 | (cp >> 6));
            } else {
                in[n++] = static_cast<char>(0xE0 | (cp >> 12));
                in[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            in[n++] = static_cast<char>(0x80 | (cp & 0x3F));
            cv.fresh();
            char* src = in;
            char* dst = out;
            size_t left = n, room = sizeof out;
            if (iconv(cv.handle(), &src, &left, &dst, &room) == static_cast<size_t>(-1))
                continue;
            const size_t got = static_cast<size_t>(dst - out);
            const auto b0 = static_cast<unsigned char>(out[0]), b1 = static_cast<unsigned char>(out[1]);
            if (got == 1 && b0 >= 0x80) t->map_[cp] = b0;
            else if (got == 2 && b0 >= 0x81) t->map_[cp] = static_cast<uint16_t>(b0 << 8 | b1);
        }
        return t;
    }
    std::vector<uint16_t> map_;
};

// The code point of a well-formed UTF-8 sequence of n bytes at p, as iconv accepts them (no
// overlong forms, no surrogates, nothing past U+10FFFF); -1 otherwise.
int32_t decodeUtf8(const unsigned char* p, size_t left, int n) {
    if (n < 2 || static_cast<size_t>(n) > left) return -1;
    uint32_t cp = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return static_cast<int32_t>(cp);
}

std::string toGbkByIconv(std::string_view utf8) {
    std::string out;
    Cv cv(ownTo(), true);
    // Sending the UTF-8 bytes as GBK would show the user garbage; a failure is a failure.
    if (!cv.ok()) throw std::runtime_error("GBK conversion unavailable");
    cv->run(utf8, out, [](const char* p, size_t left, std::string& o) {
        o.push_back('?');
        int n = utf8SeqLen(static_cast<unsigned char>(*p));
        return static_cast<int>(std::min<size_t>(n, left));
    });
    return out;
}

} // namespace

std::string toGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    const GbkTable* table = GbkTable::get();
    // Built at start (warmUpGbk); a program that could not open iconv then still converts.
    if (!table) return toGbkByIconv(utf8);
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            --left;
            continue;
        }
        const int n = utf8SeqLen(*p);
        const int32_t cp = decodeUtf8(p, left, n);
        const uint16_t g = cp < 0 ? 0 : (*table)[static_cast<uint32_t>(cp)];
        if (g == 0) {
            // Unmappable or malformed: one '?' for the sequence its first byte announces.
            out.push_back('?');
            const size_t skip = std::min<size_t>(static_cast<size_t>(n), left);
            p += skip, left -= skip;
            continue;
        }
        if (g > 0xFF) out.push_back(static_cast<char>(g >> 8));
        out.push_back(static_cast<char>(g & 0xFF));
        p += n, left -= static_cast<size_t>(n);
    }
    return out;
}

std::optional<std::string> fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    std::string out;
    Cv cv(ownFrom(), false);
    if (!cv.ok()) return std::nullopt;
    if (!cv->run(gbk, out, [](const char*, size_t, std::string&) { return -1; })) return std::nullopt;
    return out;
}

std::string fromGbkLossy(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    std::string out;
    Cv cv(ownFrom(), false);
    if (!cv.ok()) throw std::runtime_error("GBK conversion unavailable");
    cv->run(gbk, out, [](const char*, size_t, std::string& o) {
        o.push_back('?');
        return 1;
    });
    return out;
}

void warmUpGbk() {
    shared();
    GbkTable::get();
}

size_t gbkLength(std::string_view utf8) { return isAscii(utf8) ? utf8.size() : toGbk(utf8).size(); }

std::string fieldText(const char* field, size_t size) {
    const void* nul = std::memchr(field, 0, size);
    size_t n = nul ? static_cast<const char*>(nul) - field : size;
    return fromGbkLossy(std::string_view(field, n));
}

} // namespace net
