/*
 * Runs the calling thread's event loop until a deadline or a pass limit; event handlers run inside
 * this call, so the caller's state may change meanwhile.
 */
#include "widgets/delay_ui_tool.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <cstdio>
#include <exception>

#include "tavrixcore/core_def/core_def.h"

void DelayUITool::delay_ui(double secs) {
  try {
    const QTime deadline = QTime::currentTime().addMSecs(static_cast<int>(secs * 1000));
    int passes = 0;
    while (QTime::currentTime() < deadline) {
      // Returns once nothing is pending, so a quiet queue can use up the passes before the
      // deadline.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
      if (++passes > 30) break;
    }
  } catch (const std::exception& e) {
    if (tavrixcore::CoreDef::DEBUG) std::fprintf(stderr, "Could not delay UI%s\n", e.what());
  } catch (...) {
    if (tavrixcore::CoreDef::DEBUG) std::fprintf(stderr, "Could not delay UI\n");
  }
}
