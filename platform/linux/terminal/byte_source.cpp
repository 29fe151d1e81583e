#include "platform/linux/terminal/byte_source.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

std::int64_t NowMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int FdByteSource::Next(int timeoutMs) {
  const std::int64_t deadline = NowMillis() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (start_ < end_) return buffer_[start_++];
    if (ended_) return kEnd;
    int wait = timeoutMs;
    if (timeoutMs > 0) {
      const std::int64_t left = deadline - NowMillis();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // Only an unbounded wait listens to the wake-up pipe; short waits just run out.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = poll(fds, wakeFd_ >= 0 && timeoutMs < 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR && timeoutMs != 0) {
        if (timeoutMs < 0) return kNothing;  // a signal: let the caller look at what changed
        continue;
      }
      return errno == EINTR ? kNothing : kEnd;
    }
    if (ready == 0) return kNothing;
    if (fds[0].revents != 0) {
      ssize_t got = read(fd_, buffer_, sizeof buffer_);
      if (got > 0) {
        start_ = 0;
        end_ = static_cast<std::size_t>(got);
        continue;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      ended_ = true;  // end of file, a hang-up or a read error: nothing more will be typed
      return kEnd;
    }
    return kNothing;  // the wake-up pipe, drained by its owner
  }
}

}  // namespace platform
