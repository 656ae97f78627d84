#include "net/gbk.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <stdexcept>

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

std::string toGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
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

void warmUpGbk() { shared(); }

size_t gbkLength(std::string_view utf8) { return isAscii(utf8) ? utf8.size() : toGbk(utf8).size(); }

std::string fieldText(const char* field, size_t size) {
    const void* nul = std::memchr(field, 0, size);
    size_t n = nul ? static_cast<const char*>(nul) - field : size;
    return fromGbkLossy(std::string_view(field, n));
}

} // namespace net
