#pragma once

#include <QElapsedTimer>

namespace tavrixcore {

// Measures elapsed time from start() (or construction).
class TVXTimer {
 public:
  TVXTimer() { timer_.start(); }
  void start() { timer_.restart(); }
  qint64 elapsed_ms() const { return timer_.elapsed(); }
  double elapsed_sec() const { return static_cast<double>(timer_.elapsed()) / 1000.0; }

 private:
  QElapsedTimer timer_;
};

}  // namespace tavrixcore
