#pragma once

#include <QByteArray>
#include <QList>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "tavrixcore/steps/step.h"

namespace tavrixcore {

namespace engine {
class TableHandle;
using TableHandlePtr = std::shared_ptr<TableHandle>;
}  // namespace engine

// Recent versions of one worksheet's data, so that undo, redo and the replay of an edited step list start from
// the nearest version already made instead of the load. A version is keyed by the steps after the load that made
// it, one hash per step (its failure mark left out, its trust kept). A kept version is the data as computed then,
// which is what the user saw: a replay reuses it whatever its steps do (clock functions, code, other sources).
//
// What the history holds: engine tables in memory. Each stored table counts once, by its cells (rows x
// columns); a version that is a view (renamed or deleted columns) costs nothing of its own but keeps the stored
// table under it, which counts. The load and the newest version (the data shown) are not the history's.
// Its budget is tied to the sheet's size S, the cells of the larger of the load and the newest version:
//  - recent versions, newest first: at most max_versions (2) of them within size_factor (2.5) x S, so that
//    Undo, a second Undo in a row and Redo each find their version;
//  - checkpoints: a version at least checkpoint_every (10) steps past the nearest checkpoint it continues (or the
//    load) stays, so that a replay far back (undo after undo, also past a sort that replaced earlier ones) runs
//    about that many steps at most: at most max_checkpoints (3), newest first, within checkpoint_factor (2.5) x S
//    besides the tables the recent versions already hold.
// So the history holds at most (size_factor + checkpoint_factor) x S (5 sheets by default) besides the load and
// the data shown. A version beyond its budget is dropped, and with it its table unless a kept version's view
// stands on it. When the machine is short of memory only the recent versions stay. Not locked: its owner's lock.
class VersionCache {
 public:
  struct Version {
    QList<QByteArray> keys;
    engine::TableHandlePtr table;
    bool checkpoint = false;
    QList<Step> steps;  // the steps the keys are of, where given: copies that share their parameters
  };

  // Empty when the step cannot be keyed: no version past it is kept.
  static QByteArray step_key(const Step& step);
  static QList<QByteArray> keys_of(const QList<Step>& steps);
  // Whether a step, given anew, gives the same rows whenever it runs on the same data: only such a step may
  // take a kept version in place of running (no clock, code, other source or worker).
  static bool same_rows_each_run(const Step& step);

  // The newest version: `keys` are those of the steps after the load (`steps`, where given); `load` sizes the
  // budget.
  void put(const QList<QByteArray>& keys, engine::TableHandlePtr table, const engine::TableHandlePtr& load,
           const QList<Step>& steps = {});
  // The keys of `steps`: a step that is a copy of the one a kept version holds at its place, its parameters
  // shared and plain values, takes that version's key; any other is keyed anew.
  QList<QByteArray> keys_of_kept(const QList<Step>& steps) const;
  // The kept version whose keys are the longest start of `keys`, at least min_steps long.
  std::optional<Version> find(const QList<QByteArray>& keys, qsizetype min_steps = 1) const;
  // The keys of the kept version that is `table`.
  std::optional<QList<QByteArray>> keys_of_table(const engine::TableHandlePtr& table) const;
  void clear() {
    versions_.clear();
    load_.reset();
  }
  void set_budget(int max_versions, double size_factor);
  void set_checkpoints(int checkpoint_every, int max_checkpoints, double checkpoint_factor = 2.5);
  // Drops the checkpoints that are not the newest version (the engine is short of memory).
  void drop_checkpoints();
  // Whether the machine is short of memory (under a tenth of it available).
  static bool memory_short();
  // The same of a text laid out as /proc/meminfo (its first lines at least).
  static bool memory_short_in(std::string_view meminfo);
  qsizetype size() const { return static_cast<qsizetype>(versions_.size()); }
  qsizetype checkpoints() const;
  // The cells of the stored tables the history holds besides the load and the newest version.
  qint64 held_cells() const;

 private:
  void trim();

  std::deque<Version> versions_;  // oldest first
  std::weak_ptr<engine::TableHandle> load_;
  int max_versions_ = 2;
  double size_factor_ = 2.5;
  int checkpoint_every_ = 10;
  int max_checkpoints_ = 3;
  double checkpoint_factor_ = 2.5;
};

}  // namespace tavrixcore
