// A one-shot countdown for the threaded tests, made of a mutex and a condition variable.
// std::latch waits through the standard library's atomic wait, and GCC 12's library for targets
// without a futex (the MinGW-w64 build that the tests run under Wine) can miss the wake-up, so a
// test that waited on a std::latch could hang there for good, whatever the array under test did.
#ifndef KQ_TEST_LATCH_H
#define KQ_TEST_LATCH_H

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kqtest {

class Latch {
public:
  explicit Latch(std::ptrdiff_t count) : m_count(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;
  ~Latch() = default;

  void count_down() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_count > 0 && --m_count == 0) {
      m_reached.notify_all();
    }
  }

  void wait() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_reached.wait(hold, [this] { return m_count == 0; });
  }

  void arrive_and_wait() {
    count_down();
    wait();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_reached;
  std::ptrdiff_t m_count; // guarded by m_mutex
};

} // namespace kqtest

#endif // KQ_TEST_LATCH_H
