#pragma once

#include <QString>
#include <atomic>
#include <memory>

namespace tavrixcore {

// A cancellation flag shared between the one who asks for a stop and the work that checks it.
// The work also stops when its QThread was asked to (requestInterruption).
class CancelToken {
 public:
  void cancel() { cancelled_.store(true); }
  bool is_cancelled() const;
  // Throws CancelledError when cancelled.
  void throw_if_cancelled(const QString& what = {}) const;

 private:
  std::atomic<bool> cancelled_{false};
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;

}  // namespace tavrixcore
