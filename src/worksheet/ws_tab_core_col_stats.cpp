// The core's column statistics: which columns qualify, the cache of computed figures and the jobs that
// compute them, keyed on the data version they were started for.

#include "tavrixcore/frame/value_type.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

bool WSTabCore::col_stats_qualify(const QString& dtype_name) {
  // Numbers (exact decimals among them, by their value type name) and bool; the nullable kinds ("Int64",
  // "Float64") do not qualify.
  return value_type_is_number(dtype_name) || value_type_is_bool(dtype_name);
}

WSTabCore::ColStatsChange WSTabCore::col_stats_change(const QStringList& selected, const QString& dtype_name,
                                                      bool figures_shown) {
  if (selected.size() != 1) return ColStatsChange::HIDE;
  const QString& col = selected.first();
  if (figures_shown && _last_hist_col_name == col) return ColStatsChange::KEEP;
  if (!col_stats_qualify(dtype_name)) return ColStatsChange::HIDE;
  _last_hist_col_name = col;
  if (cached_col_stats(col)) return ColStatsChange::SHOW_CACHED;
  return col_stats_job_running(col) ? ColStatsChange::WAIT_FOR_JOB : ColStatsChange::START_JOB;
}

std::shared_ptr<const ColStats> WSTabCore::cached_col_stats(const QString& col_name) const {
  for (const auto& r : _col_stats_cache_list)
    if (r && r->col_name == col_name) return r;
  return nullptr;
}

void WSTabCore::clear_col_stats_cache() { _col_stats_cache_list = {}; }

bool WSTabCore::col_stats_job_running(const QString& col_name) const {
  const auto it = _col_stats_jobs.constFind(col_name);
  return it != _col_stats_jobs.cend() && it.value() == _data_version;
}

quint64 WSTabCore::col_stats_job_started(const QString& col_name) {
  _col_stats_jobs.insert(col_name, _data_version);
  return _data_version;
}

bool WSTabCore::col_stats_job_finished(const QString& col_name, quint64 data_version,
                                       const std::shared_ptr<ColStats>& col_stats, const QStringList& selected) {
  const auto it = _col_stats_jobs.constFind(col_name);
  if (it != _col_stats_jobs.cend() && it.value() == data_version) _col_stats_jobs.remove(col_name);
  if (_deleted || !col_stats || data_version != _data_version) return false;
  bool replaced = false;
  for (auto& r : _col_stats_cache_list)
    if (r && r->col_name == col_name) {
      r = col_stats;
      replaced = true;
    }
  if (!replaced) _col_stats_cache_list.append(col_stats);
  return selected.size() == 1 && selected.first() == col_name;
}
