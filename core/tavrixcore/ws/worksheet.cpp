/*
 * Holds the state of one worksheet: its data frames, row counts, steps, sampling settings, column
 * views and activity log. Accessors take state_mutex_ for the length of one call and mostly return
 * copies, so a caller can go on working with a result after the lock is released. Two values that
 * belong together but are read by separate calls may come from different moments.
 * sampling_settings() and col_view_stat_list() differ: they return references to the members
 * themselves.
 */
#include "tavrixcore/ws/worksheet.h"

#include <QUuid>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

namespace {

QString markdown_escape(QString text) {
  // The backslash is in the set too, so one already in the text is doubled and shows as itself:
  // "a_b" becomes "a\_b".
  static const QString special = QStringLiteral("\\`*_{}[]()#+-.!|<>");
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (special.contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

}  // namespace

Worksheet::Worksheet() : Worksheet(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Worksheet::Worksheet(QString ws_uuid) : ws_uuid_(std::move(ws_uuid)) {}

QString Worksheet::ws_uuid() const {
  TimedLock lock(state_mutex_);
  return ws_uuid_;
}

std::shared_ptr<const DataFrame> Worksheet::df() const {
  TimedLock lock(state_mutex_);
  // A worksheet without data yields an empty frame here, never null; original_df() does return
  // null when unset.
  return df_ ? df_ : DataFrame::empty_frame();
}

void Worksheet::set_df(std::shared_ptr<const DataFrame> df) {
  TimedLock lock(state_mutex_);
  df_ = std::move(df);
}

std::shared_ptr<const DataFrame> Worksheet::original_df() const {
  TimedLock lock(state_mutex_);
  return original_df_;
}

void Worksheet::set_original_df(std::shared_ptr<const DataFrame> df) {
  TimedLock lock(state_mutex_);
  original_df_ = std::move(df);
}

qint64 Worksheet::original_row_count() const {
  TimedLock lock(state_mutex_);
  return original_row_count_;
}

void Worksheet::set_original_row_count(qint64 n) {
  TimedLock lock(state_mutex_);
  original_row_count_ = n;
}

qint64 Worksheet::row_count() const {
  TimedLock lock(state_mutex_);
  return row_count_;
}

void Worksheet::set_row_count(qint64 n) {
  TimedLock lock(state_mutex_);
  row_count_ = n;
}

QList<Step> Worksheet::step_list() const {
  TimedLock lock(state_mutex_);
  return step_list_;
}

// Setting steps alone also discards the columns and reads known for the old ones: each new step
// starts with none.
void Worksheet::set_step_list(const QList<Step>& steps) { set_step_list(steps, {}); }

// Keeps the three lists equally long, so index i means the same step in each. With three steps, a
// single columns entry is followed by two empty ones, and entries beyond the third are cut off.
void Worksheet::set_step_list(const QList<Step>& steps, const QList<engine::lang::StepColumns>& columns,
                              const QList<engine::StepRead>& reads) {
  TimedLock lock(state_mutex_);
  step_list_ = steps;
  step_columns_ = columns.mid(0, steps.size());
  while (step_columns_.size() < steps.size()) step_columns_ << std::nullopt;
  step_reads_ = reads.mid(0, steps.size());
  while (step_reads_.size() < steps.size()) step_reads_ << std::nullopt;
}

QList<engine::lang::StepColumns> Worksheet::step_columns() const {
  TimedLock lock(state_mutex_);
  return step_columns_;
}

QList<engine::StepRead> Worksheet::step_reads() const {
  TimedLock lock(state_mutex_);
  return step_reads_;
}

// Order is kept but positions shift, so an index into this result does not fit step_columns() or
// step_reads().
QList<Step> Worksheet::steps_without_load_step() const {
  TimedLock lock(state_mutex_);
  QList<Step> out;
  for (const Step& s : step_list_)
    if (!StepType_is_load_step(s.step_type)) out << s;
  return out;
}

ConnConfPtr Worksheet::load_step_conn_conf() const {
  TimedLock lock(state_mutex_);
  for (const Step& s : step_list_) {
    // Load steps without a connection are passed over; the first that has one decides the result.
    if (!StepType_is_load_step(s.step_type) || !s.step_params.contains(StepParam::CONN_CONF)) continue;
    try {
      return ConnConfFactory::create_or_get(s.step_params.value(StepParam::CONN_CONF));
    } catch (const InvalidInputError&) {
      // An unusable connection reads as none, and later steps are not tried.
      return nullptr;
    }
  }
  return nullptr;
}

// Takes no lock and returns the live member; sampling_settings_copy() is the locked way to read
// it.
SamplingSettings& Worksheet::sampling_settings() { return sampling_settings_; }

SamplingSettings Worksheet::sampling_settings_copy() const {
  TimedLock lock(state_mutex_);
  return sampling_settings_;
}

void Worksheet::set_sampling_settings(const SamplingSettings& s) {
  TimedLock lock(state_mutex_);
  sampling_settings_ = s;
}

std::optional<Step> Worksheet::export_data_step() const {
  TimedLock lock(state_mutex_);
  return export_data_step_;
}

void Worksheet::set_export_data_step(std::optional<Step> step) {
  TimedLock lock(state_mutex_);
  if (step && step->step_params.contains(StepParam::CONN_CONF)) {
    const QVariant v = step->step_params.value(StepParam::CONN_CONF);
    if (v.typeId() == qMetaTypeId<ConnConfPtr>()) {
      // Marks the connection as this worksheet's. The write goes to the object behind the pointer,
      // so other holders of the same pointer see it; a connection stored in another form is left
      // as it is.
      if (const ConnConfPtr c = v.value<ConnConfPtr>()) c->ws_uuid = ws_uuid_;
    }
  }
  export_data_step_ = std::move(step);
}

std::optional<Step> Worksheet::build_model_step() const {
  TimedLock lock(state_mutex_);
  return build_model_step_;
}

void Worksheet::set_build_model_step(std::optional<Step> step) {
  TimedLock lock(state_mutex_);
  build_model_step_ = std::move(step);
}

QList<ColViewStat>& Worksheet::col_view_stat_list() {
  TimedLock lock(state_mutex_);
  // A list given to the setter waits in new_col_views_ and replaces the current one only here. A
  // reference returned earlier therefore keeps its contents until the next call of this method.
  // The lock covers this handover, not later use of the reference.
  if (new_col_views_) {
    col_view_stat_list_ = std::move(*new_col_views_);
    new_col_views_.reset();
  }
  return col_view_stat_list_;
}

void Worksheet::set_col_view_stat_list(const QList<ColViewStat>& list) {
  TimedLock lock(state_mutex_);
  // Only the latest list is kept if several are set before the next read.
  new_col_views_ = list;
}

QList<ActivityLog> Worksheet::activity_log_list() const {
  TimedLock lock(state_mutex_);
  return activity_log_list_;
}

void Worksheet::set_activity_log_list(const QList<ActivityLog>& list) {
  TimedLock lock(state_mutex_);
  activity_log_list_ = list;
}

void Worksheet::add_activity_log(const ActivityLog& entry) {
  TimedLock lock(state_mutex_);
  activity_log_list_.append(entry);
}

void Worksheet::add_activity_logs(const QList<ActivityLog>& entries) {
  TimedLock lock(state_mutex_);
  activity_log_list_.append(entries);
}

QString Worksheet::get_activity_text(bool use_markdown) const {
  // Works on a copy, so the formatting does not hold up other users of the worksheet.
  const QList<ActivityLog> logs = activity_log_list();
  QStringList lines;
  for (const ActivityLog& a : logs) {
    const QString time =
        a.log_time ? a.log_time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    const QString user = a.activity_username.value_or(QString());
    // Only errors are labelled; success and information lines show no state.
    const QString state = a.activity_state == ActivityState::ERROR ? QStringLiteral("ERROR") : QString();
    if (use_markdown) {
      QString line = QStringLiteral("- ");
      if (!time.isEmpty()) line += QLatin1Char('`') + time + QStringLiteral("` ");
      if (!user.isEmpty()) line += QStringLiteral("**") + markdown_escape(user) + QStringLiteral("**: ");
      if (!state.isEmpty()) line += QStringLiteral("*") + state + QStringLiteral("* ");
      // User name and text are escaped so that their characters cannot act as markup. An untimed
      // error of user ann reads "- **ann**: *ERROR* disk full".
      line += markdown_escape(a.activity_text);
      lines << line;
    } else {
      QStringList parts;
      if (!time.isEmpty()) parts << time;
      if (!user.isEmpty()) parts << user + QLatin1Char(':');
      if (!state.isEmpty()) parts << state;
      // Absent parts are left out before joining, so no double spaces arise: the same entry reads
      // "ann: ERROR disk full".
      parts << a.activity_text;
      lines << parts.join(QLatin1Char(' '));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace tavrixcore
