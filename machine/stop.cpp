// The stop request: one lock-free flag for the whole process, as signals are.
#include "machine/stop.hpp"

#include <atomic>

namespace sg::machine {
namespace {
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

void request_stop(int signal_number) {
  g_stop.store(signal_number, std::memory_order_relaxed);
}

int stop_requested() {
  return g_stop.load(std::memory_order_relaxed);
}

}  // namespace sg::machine
