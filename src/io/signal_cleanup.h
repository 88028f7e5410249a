// Named temporaries that the signals ending a process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ and the others whose default is to end
// it) remove before it ends: a Ctrl-C, a closed terminal, a reader gone or a
// file size limit in the middle of a save leaves no hidden file.
#pragma once

#include <string>

namespace kivora::io {

struct RemovalSlot;

// Installs the handler for those signals; a signal that is ignored or
// handled already is left so. After removing the names the process ends by
// the signal as before. For programs, not libraries: call it once at start.
void RemoveTemporariesOnSignals() noexcept;

// Marks `name` in the folder `folder` (a descriptor that outlives this
// object) for removal on those signals while this object lives. Made right
// before the name is created, with Created() right after; released once the
// name is renamed away or removed. When
// more temporaries are in flight than the table holds, the name is simply
// not removed on a signal.
class RemovedOnSignal {
 public:
  RemovedOnSignal() noexcept = default;
  RemovedOnSignal(int folder, const std::string& name) noexcept;
  ~RemovedOnSignal();
  RemovedOnSignal(RemovedOnSignal&& other) noexcept;
  RemovedOnSignal& operator=(RemovedOnSignal&& other) noexcept;
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // Call once the name exists. When a signal is already ending the process
  // (its handler may have looked before the name was made), removes the
  // name and waits for the end.
  void Created() const noexcept;

 private:
  RemovalSlot* slot_ = nullptr;
};

}  // namespace kivora::io
