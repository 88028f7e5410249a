#include "io/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <utility>

namespace kivora::io {

// The handler may neither allocate nor lock, so the names live in a fixed
// table: one slot per temporary being written at once (a batch writes one
// per core). The table is process-wide because signals are.
constexpr std::size_t kNameRoom = 64;  // TemporaryName's names and more

struct RemovalSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 being made, 3 made
  pid_t thread = 0;
  int folder = -1;
  std::array<char, kNameRoom> name{};
};

namespace {

std::array<RemovalSlot, 256> slots;
std::atomic<bool> ending{false};

// Every signal whose default ends the process: a file size or CPU limit
// (ulimit -f, -t) and a stray alarm end it as surely as Ctrl-C.
constexpr std::array kEndingSignals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGXFSZ,
                                    SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// The process ends once this returns, and other threads go on until then:
// one that is making a name (2) is waited for, so its name is never made
// after this looked, and one that sets out to make a name after `ending` is
// set stops before it (all in one order, seq_cst). A slot of this thread is
// never waited for: this thread is not going back to it.
// Threads can take signals at once (a file size limit hits every writing
// thread): the first one ends the process; each other one removes the names
// it was making itself, so the first need not wait for it, and waits.
void RemoveAndEnd(int signal) {
  const pid_t self = ::gettid();
  if (ending.exchange(true)) {
    for (RemovalSlot& slot : slots) {
      if (slot.state.load() != 2 || slot.thread != self) continue;
      ::unlinkat(slot.folder, slot.name.data(), 0);
      slot.state.store(0);
    }
    for (;;) ::pause();
  }
  for (RemovalSlot& slot : slots) {
    while (slot.state.load() == 2 && slot.thread != self) {
    }
    if (slot.state.load() >= 2) ::unlinkat(slot.folder, slot.name.data(), 0);
  }
  // The signal is blocked here until the handler returns; then its default
  // action ends the process.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignals() noexcept {
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  // The handler is never entered twice in one thread, which would wait on
  // itself.
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& name) noexcept {
  // A longer name would be cut: better not removed than another removed.
  if (name.size() >= kNameRoom) return;
  for (RemovalSlot& candidate : slots) {
    int expected = 0;
    if (!candidate.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
    candidate.folder = folder;
    candidate.thread = ::gettid();
    std::snprintf(candidate.name.data(), candidate.name.size(), "%s", name.c_str());
    candidate.state.store(2);
    if (ending.load()) {
      // The handler may have passed this slot: the name must not be made.
      candidate.state.store(0);
      for (;;) ::pause();
    }
    slot_ = &candidate;
    return;
  }
}

void RemovedOnSignal::Created() const noexcept {
  if (slot_ == nullptr) return;
  slot_->state.store(3);
  if (!ending.load()) return;
  ::unlinkat(slot_->folder, slot_->name.data(), 0);
  for (;;) ::pause();
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ != nullptr) slot_->state.store(0, std::memory_order_release);
}

RemovedOnSignal::RemovedOnSignal(RemovedOnSignal&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}

RemovedOnSignal& RemovedOnSignal::operator=(RemovedOnSignal&& other) noexcept {
  std::swap(slot_, other.slot_);
  return *this;
}

}  // namespace kivora::io
