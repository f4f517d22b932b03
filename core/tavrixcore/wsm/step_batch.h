#pragma once

// A run of a worksheet's steps: where it starts, the chain of views it runs as, and each step's outcome.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore {

class VersionCache;

// Where a run of steps starts: a table and how many leading steps it already holds (a kept version).
struct StepStart {
  engine::TableHandlePtr table;
  qsizetype reused = 0;
  // The columns of the reused steps' results and the files they read, where the worksheet knows them.
  QList<engine::lang::StepColumns> reused_columns;
  QList<engine::StepRead> reused_reads;
  // The keys of the steps and of the current steps after the load, where the start knew them (none: hashed anew).
  QList<QByteArray> keys, current_keys;
};

// The start of a run. A replay (reset) takes the kept version of the longest unchanged start of `steps`, else
// the load. New steps take a kept version only over the version the current steps made, and only while they
// give the same rows on every run; else they start from the current table. `current_steps` include the load.
StepStart find_step_start(const VersionCache& versions, const QList<Step>& current_steps, const QList<Step>& steps,
                          const engine::TableHandlePtr& load_table, const engine::TableHandlePtr& current_table,
                          bool reset);

// A replay that gives the current rows in a new order, without running the steps again: the new list is the
// current one without its sorts, then a new sort, and every other step keeps its rows' labels, computes each
// row's values from that row alone and keeps the order of the rows it keeps (filters, row-wise formulas,
// renames, ...). Its rows are then the current rows in the new sort's order with ties in the loaded order (label
// order, the load's labels following its positions). The plan reuses every step but the new sort over the current
// table, its columns and reads mapped from the current steps; none when the run is not such a replay.
// `current_steps` include the load, `steps` do not.
struct ResortPlan {
  StepStart start;  // the current table; made into the new sort's input by resort_input()
};
std::optional<ResortPlan> find_resort(const QList<Step>& current_steps,
                                      const QList<engine::lang::StepColumns>& current_columns,
                                      const QList<engine::StepRead>& current_reads, const QList<Step>& steps,
                                      const engine::TableHandlePtr& load_table,
                                      const engine::TableHandlePtr& current_table);
// The new sort's input: the current rows with their labels as positions, so the sort breaks ties by label.
engine::TableHandlePtr resort_input(engine::DbConnection& con, const engine::TableHandlePtr& current,
                                    const QString& name);

// The columns of the steps a run takes from its start's kept version (start.reused of them): the version's own
// for the last, and for those before it the worksheet's (`current_columns`, one per current step), where it
// recorded the same step there; none elsewhere.
QList<engine::lang::StepColumns> reused_columns(const QList<Step>& current,
                                                const QList<engine::lang::StepColumns>& current_columns,
                                                const QList<Step>& steps, const StepStart& start, bool reset);
// The files those steps read, as the worksheet recorded them for the same step at the same place.
QList<engine::StepRead> reused_reads(const QList<Step>& current, const QList<engine::StepRead>& current_reads,
                                     const QList<Step>& steps, const StepStart& start, bool reset);

// The keys under which the version a run made is kept: none when a recorded step failed (its failure may not
// repeat). `recorded` may start with the load step; a step copied from a kept version takes its key.
std::optional<QList<QByteArray>> kept_version_keys(const VersionCache& versions, const QList<Step>& recorded);

// One run of steps after their start. Several steps run as one chain of views over the last stored version, and
// only the chain's end is stored (the versions kept for undo are those runs end with). A step the engine rejects
// when its view is made is run on its own after the chain so far is stored; when storing the chain fails (an
// error in the data, or a cancel), its steps run again one by one from the stored version to find the failing
// one. Each step's outcome is kept; record() reports them in step order.
class StepBatch {
 public:
  struct Outcome {
    enum Kind { NONE, OK, FAILED, CLOSED } kind = NONE;
    OPResult result;
    QString failure;                    // the reason kept with a replayed step
    QString log;                        // for the activity log (failures)
    engine::lang::StepColumns columns;  // of the step's result (its view or table)
    engine::StepRead read;              // the file it read (a join's right file)
    QStringList notes;                  // how it computed, for the user (engine::CompiledStep::notes)
  };
  // What the batch needs of its worksheet.
  struct Env {
    std::function<QString()> next_table_name;
    const std::atomic<bool>& closed;
    OPResult closed_result;
    // A refusal before the step runs (a worker-only step, code not allowed); a result without error lets it run.
    std::function<OPResult(const Step&)> refusal;
    // The run's lines for the activity log, in step order: each text, and whether it tells of a failure.
    std::function<void(const QList<std::pair<QString, bool>>&)> log;
  };

  StepBatch(engine::DbConnection& con, StepStart start, QList<Step> steps, Env env);

  void run();
  // The outcomes as results, one per step; the steps to record are appended to `recorded`: those that ran,
  // and with reset_steps those that failed, marked with their failure. `columns` (when given) gets the columns
  // of each recorded step's result alongside, none for a failed one, and `reads` the files they read.
  QList<OPResult> record(bool reset_steps, QList<Step>& recorded, QList<engine::lang::StepColumns>* columns = nullptr,
                         QList<engine::StepRead>* reads = nullptr) const;

  const engine::TableHandlePtr& table() const { return table_; }
  // The steps, with the parameters their compilers amended.
  const QList<Step>& steps() const { return steps_; }
  const QList<Outcome>& outcomes() const { return outcomes_; }

 private:
  struct Link {
    qsizetype index;
    engine::TableHandlePtr view;
    bool unnumbered;
    std::vector<engine::TableHandlePtr> tables;
  };

  void run_one(qsizetype i);
  void note_reads(qsizetype i, const std::vector<engine::TableHandlePtr>& tables);
  void run_piped(qsizetype i);
  void store_chain();
  bool refused(qsizetype i);
  void step_failed(qsizetype i);
  void cancelled(qsizetype i);
  QString fail_msg(qsizetype i) const;

  engine::DbConnection& con_;
  engine::TableHandlePtr table_;
  qsizetype reused_;
  QList<Step> steps_;
  Env env_;
  QList<Outcome> outcomes_;
  std::vector<Link> chain_;
  bool chain_copies_ = false;
};

}  // namespace tavrixcore
