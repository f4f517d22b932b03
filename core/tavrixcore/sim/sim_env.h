#pragma once

#include <QJsonObject>
#include <QString>

namespace tavrixcore {

// Settings shared by the application side of the simulation and the tavrix-sim processes.
class SimEnv {
 public:
  // The simulation's state folder: TAVRIX_SIM_ROOT (set for daemons and workers) or CONFIG_HOME/sim.
  static QString root();
  // TAVRIX_SIM_FAST=1: every simulated delay lasts 10 ms, and a "minute" of the idle limits one second.
  static bool fast();
  // A simulated delay step: 10 ms when fast, else sim__node_ready_delay_ms.
  static int delay_ms();
  static qint64 minute_ms();
  // Whether a Cloud Worker keeps one worker process started ahead of the next request for one, its Python
  // packages imported: TAVRIX_SIM_WORKER_AHEAD=1 or 0; unset, yes except in fast simulation (the tests'), where
  // each node would pay a Python process importing scikit-learn.
  static bool worker_ahead();
  // root()/faults.json, read at each call; empty when absent or unreadable.
  static QJsonObject faults();
  // The tavrix-sim executable: TAVRIX_SIM_EXE, else next to the running program, else next to the core library.
  static QString sim_exe();
  // Writes a JSON file through a temporary name (0600); false on failure.
  static bool write_json_private(const QString& path, const QJsonObject& obj);
  static QJsonObject read_json(const QString& path);
  // Constant-time comparison of two tokens.
  static bool same_token(const QByteArray& a, const QByteArray& b);
  // A random 256-bit token as 64 hex digits.
  static QString new_token();
  // Carries the application's [python] memory_limit setting to the Cloud Worker daemons it starts: their Python
  // processes keep to it in place of the worker's own core.conf.
  static constexpr const char* PYTHON_MEMORY_LIMIT_ENV = "TAVRIX_PYTHON_MEMORY_LIMIT";
};

}  // namespace tavrixcore
