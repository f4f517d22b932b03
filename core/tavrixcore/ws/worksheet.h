#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/file_read.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/activity_log.h"
#include "tavrixcore/ws/col_view_stat.h"
#include "tavrixcore/ws/sampling_settings.h"

namespace tavrixcore {

class DataFrame;

// A worksheet's state: its data, recorded steps, sampling, column views and activity log.
// Accessors used by jobs take the state lock and return copies; sampling_settings() and
// col_view_stat_list() give live references for the user-interface thread only. Jobs hand a new column view
// list over with set_col_view_stat_list(); the user-interface thread installs it whole on its next read.
class Worksheet {
 public:
  // An empty worksheet: a new ws_uuid, no columns, no steps.
  Worksheet();
  explicit Worksheet(QString ws_uuid);

  QString ws_uuid() const;

  // Never null: an empty frame until data is set.
  std::shared_ptr<const DataFrame> df() const;
  void set_df(std::shared_ptr<const DataFrame> df);
  std::shared_ptr<const DataFrame> original_df() const;  // null without a load table
  void set_original_df(std::shared_ptr<const DataFrame> df);
  qint64 original_row_count() const;
  void set_original_row_count(qint64 n);
  qint64 row_count() const;
  void set_row_count(qint64 n);

  QList<Step> step_list() const;
  // The steps without the columns of their results: those become unknown.
  void set_step_list(const QList<Step>& steps);
  // The steps with the columns of each one's result (one per step, the load first; none where not known) and
  // the file each one read (a load's source, a join's right file; none where not known or none).
  void set_step_list(const QList<Step>& steps, const QList<engine::lang::StepColumns>& columns,
                     const QList<engine::StepRead>& reads = {});
  // One per step of step_list().
  QList<engine::lang::StepColumns> step_columns() const;
  QList<engine::StepRead> step_reads() const;
  QList<Step> steps_without_load_step() const;
  ConnConfPtr load_step_conn_conf() const;  // CONN_CONF of the LOAD step, or null

  SamplingSettings& sampling_settings();  // user-interface thread
  SamplingSettings sampling_settings_copy() const;
  void set_sampling_settings(const SamplingSettings& s);

  std::optional<Step> export_data_step() const;
  // Stamps this worksheet's ws_uuid on the step's CONN_CONF.
  void set_export_data_step(std::optional<Step> step);
  std::optional<Step> build_model_step() const;
  void set_build_model_step(std::optional<Step> step);

  QList<ColViewStat>& col_view_stat_list();  // user-interface thread; position i describes df column i
  void set_col_view_stat_list(const QList<ColViewStat>& list);  // any thread

  QList<ActivityLog> activity_log_list() const;  // oldest first
  void set_activity_log_list(const QList<ActivityLog>& list);
  void add_activity_log(const ActivityLog& entry);
  void add_activity_logs(const QList<ActivityLog>& entries);
  // The whole log as plain text or Markdown, one entry per line, oldest first.
  QString get_activity_text(bool use_markdown) const;

 private:
  mutable TimedMutex state_mutex_{QStringLiteral("worksheet state")};
  QString ws_uuid_;
  std::shared_ptr<const DataFrame> df_;
  std::shared_ptr<const DataFrame> original_df_;
  qint64 original_row_count_ = 0;
  qint64 row_count_ = 0;
  QList<Step> step_list_;
  QList<engine::lang::StepColumns> step_columns_;  // as long as step_list_
  QList<engine::StepRead> step_reads_;             // as long as step_list_
  SamplingSettings sampling_settings_;
  std::optional<Step> export_data_step_;
  std::optional<Step> build_model_step_;
  QList<ColViewStat> col_view_stat_list_;            // user-interface thread only
  std::optional<QList<ColViewStat>> new_col_views_;  // handed over, not installed yet; under state_mutex_
  QList<ActivityLog> activity_log_list_;
};

}  // namespace tavrixcore
