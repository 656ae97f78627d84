#pragma once
// The far end of a socket pair for the fuzz targets: a thread writes the input, half-closes,
// and drains whatever our side answers, so neither end can stall on a full socket buffer. The
// thread is started once and serves every input: starting one per input (a stack mapped and
// registered with the sanitizer each time) cost more than most inputs do.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace fuzzing {

class FarEnd {
public:
    FarEnd(const uint8_t* data, size_t size) : input_(reinterpret_cast<const char*>(data), size) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
        near_ = sv[0];
        far_ = sv[1];
        ::fcntl(far_, F_SETFL, O_NONBLOCK);
        Worker::get().post(this);
    }
    ~FarEnd() {
        // The near end must be closed by now (its owner went first), or the pump never sees EOF.
        Worker::get().wait(this);
        ::close(far_);
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    // Our side; whoever adopts it closes it.
    int near() const { return near_; }

private:
    class Worker {
    public:
        static Worker& get() {
            // Never destroyed: the thread outlives every input and ends with the process.
            static Worker* w = new Worker;
            return *w;
        }
        void post(FarEnd* job) {
            std::lock_guard lk(mu_);
            job_ = job;
            done_ = false;
            cv_.notify_all();
        }
        void wait(FarEnd* job) {
            std::unique_lock lk(mu_);
            cv_.wait(lk, [&] { return job_ != job || done_; });
            job_ = nullptr;
        }

    private:
        Worker() { std::thread([this] { loop(); }).detach(); }
        void loop() {
            for (;;) {
                FarEnd* job;
                {
                    std::unique_lock lk(mu_);
                    cv_.wait(lk, [&] { return job_ && !done_; });
                    job = job_;
                }
                job->pump();
                std::lock_guard lk(mu_);
                done_ = true;
                cv_.notify_all();
            }
        }
        std::mutex mu_;
        std::condition_variable cv_;
        FarEnd* job_ = nullptr;
        bool done_ = true;
    };

    void pump() {
        size_t off = 0;
        bool writing = true;
        if (input_.empty()) {
            ::shutdown(far_, SHUT_WR);
            writing = false;
        }
        char sink[65536];
        for (;;) {
            pollfd pfd{far_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
            if (::poll(&pfd, 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (pfd.revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::recv(far_, sink, sizeof sink, 0);
                if (n == 0) return;
                if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            }
            if (writing && (pfd.revents & POLLOUT)) {
                ssize_t n = ::send(far_, input_.data() + off, input_.size() - off, MSG_NOSIGNAL);
                if (n > 0) off += static_cast<size_t>(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || off == input_.size()) {
                    ::shutdown(far_, SHUT_WR);
                    writing = false;
                }
            }
        }
    }

    std::string input_;
    int near_ = -1;
    int far_ = -1;
};

} // namespace fuzzing
