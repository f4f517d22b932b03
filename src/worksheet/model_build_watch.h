#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "tavrixcore/api_def/model_config.h"

class CreateAndCheckModelThread;

// One model build followed on the worksheet's Cloud Worker: what its answers brought so far and when its next
// check is due. A timer on the user-interface thread compares the due time with the core's clock (which tests
// move on), so no thread sleeps waiting; at most one check is in flight, and the next one is due only after its
// answer.
class ModelBuildWatch : public QObject {
  Q_OBJECT

 public:
  // How often the timer reads the core's clock while a check is due.
  static constexpr int TICK_MSEC = 50;

  explicit ModelBuildWatch(QObject* parent = nullptr);

  // The build followed; kept once it ended, for its status and its folder.
  std::shared_ptr<tavrixcore::ModelConfig> config;
  int generation = 0;                   // counts the builds; an answer of an earlier build is stale
  qint64 log_byte = 0;                  // the next check asks the log from this byte on
  QString build_log;                    // the log so far
  int webs_errors = 0;                  // web-socket errors in a row
  bool notified_user = false;           // the "building" notice was shown
  std::optional<QDateTime> start_time;  // none once the build ended

  // A new build of build_config: its state afresh, the generation moved on; no check is due until check_later().
  void begin(std::shared_ptr<tavrixcore::ModelConfig> build_config);
  // An answer of the build (its start or a check) folded in: the configuration, the log it brought and where
  // that ended, the web-socket errors in a row; the check in flight is over. False, changing nothing, for an
  // answer of an earlier build.
  bool take_answer(const CreateAndCheckModelThread& job);
  // The next check is due CHECK_IF_MODEL_COMPLETED_SEC from now on the core's clock.
  void check_later();
  // The next check is due at once (unless one is in flight: its answer comes first).
  void check_now();
  // No further check. With abandon the generation moves on, so the answer of a check in flight is stale.
  void stop(bool abandon = false);
  bool check_is_due_later() const { return _due_ms.has_value(); }
  bool check_in_flight() const { return _in_flight; }

 signals:
  // The check's time has come: the owner sends it now, and hands its answer to take_answer().
  void check_due();

 private:
  void _tick();

  QTimer _ticker;
  std::optional<qint64> _due_ms;
  bool _in_flight = false;
};
