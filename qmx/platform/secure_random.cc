#include "qmx/platform/secure_random.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/internal/uniform_draw.h"
#include "qmx/platform/string.h"

namespace qmx {

namespace {

[[noreturn]] void RaiseSourceFailure(int err) {
  throw EQMXError(u"Secure random source failed: " + FromUtf8(std::strerror(err)));
}

// Each thread draws from a pool of system random bytes that one getrandom
// call fills, instead of asking the system for every draw. The pool is a
// page of its own:
//   - marked wipe-on-fork, so a child process finds it empty and refills it
//     from the system rather than repeating the parent's bytes (a fork
//     handler empties it too, for kernels without wipe-on-fork);
//   - kept out of core dumps;
//   - each word is cleared as it is handed out, so bytes already used are
//     not left lying in memory.
// A pool is never shared between threads: no locking, and two threads never
// receive the same bytes.
struct Pool {
  std::size_t available;  // unused bytes at the end of `bytes`
  unsigned char bytes[4096 - sizeof(std::size_t)];
};
static_assert(sizeof(Pool) == 4096);

class PoolHolder {
 public:
  PoolHolder() = default;
  PoolHolder(const PoolHolder&) = delete;
  PoolHolder& operator=(const PoolHolder&) = delete;
  ~PoolHolder() {
    if (pool_ != nullptr) {
      explicit_bzero(pool_, sizeof(Pool));
      ::munmap(pool_, sizeof(Pool));
    }
  }

  Pool& Get() {
    if (pool_ == nullptr) Allocate();
    return *pool_;
  }

  // Forgets the pool's bytes (in a child process after fork).
  void Empty() {
    if (pool_ != nullptr) {
      explicit_bzero(pool_->bytes, sizeof pool_->bytes);
      pool_->available = 0;
    }
  }

 private:
  void Allocate() {
    void* page = ::mmap(nullptr, sizeof(Pool), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) RaiseSourceFailure(errno);
    // Both are best effort: a kernel without wipe-on-fork still has the fork
    // handler, and a pool that may be dumped is no worse than any buffer.
#ifdef MADV_WIPEONFORK
    ::madvise(page, sizeof(Pool), MADV_WIPEONFORK);
#endif
#ifdef MADV_DONTDUMP
    ::madvise(page, sizeof(Pool), MADV_DONTDUMP);
#endif
    pool_ = static_cast<Pool*>(page);  // a fresh anonymous page is zero: empty
    static pthread_once_t handlerOnce = PTHREAD_ONCE_INIT;
    pthread_once(&handlerOnce, [] { pthread_atfork(nullptr, nullptr, &EmptyAfterFork); });
  }

  static void EmptyAfterFork();

  Pool* pool_ = nullptr;
};

thread_local PoolHolder tPool;

// In the child, only the thread that forked lives on: its pool is the one
// to empty.
void PoolHolder::EmptyAfterFork() { tPool.Empty(); }

void Refill(Pool& pool) {
  std::size_t got = 0;
  while (got < sizeof pool.bytes) {
    const ssize_t n = ::getrandom(pool.bytes + got, sizeof pool.bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseSourceFailure(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  pool.available = sizeof pool.bytes;
}

// `size` fresh random bytes from the calling thread's pool.
template <class T>
T Draw() {
  Pool& pool = tPool.Get();
  if (pool.available < sizeof(T)) Refill(pool);
  unsigned char* at = pool.bytes + sizeof pool.bytes - pool.available;
  T value;
  std::memcpy(&value, at, sizeof(T));
  std::memset(at, 0, sizeof(T));
  pool.available -= sizeof(T);
  return value;
}

}  // namespace

std::uint32_t SecureRandomBelow(std::uint32_t range) {
  return detail::UniformBelow<std::uint32_t>(range, [] { return Draw<std::uint32_t>(); });
}

double SecureRandomFloat() { return static_cast<double>(Draw<std::uint64_t>() >> 11) * 0x1.0p-53; }

}  // namespace qmx
