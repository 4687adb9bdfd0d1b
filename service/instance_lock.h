// The single-instance rule without a race: of the copies of the program
// that start under one name, the first to take that name's lock serves and
// holds it until it ends; the system frees it with the process, however it
// ends. Two copies started at the same moment cannot both see each other
// and both give up, as two looks at the process list can.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace hbnhelper {

class InstanceLock {
 public:
  // The lock of the program name; nullopt when another process holds it
  // (or the system refuses it, which counts the same: a copy runs).
  static std::optional<InstanceLock> take(const std::string& programName);

  ~InstanceLock();
  InstanceLock(InstanceLock&&) noexcept;
  InstanceLock& operator=(InstanceLock&&) noexcept;

 private:
  struct Held;
  explicit InstanceLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

}  // namespace hbnhelper
