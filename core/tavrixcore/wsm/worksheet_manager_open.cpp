// WorksheetManager: opening a worksheet file (its rows, or its source read again, then its steps replayed).
#include <QUuid>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/wsm/version_cache.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace tavrixcore {

using engine::TableHandlePtr;

namespace {

// A file without stored rows: its original source read again into `table`. Returns why that failed, or "".
QString reread_source(const WsFile::ReadResult& rr, const QString& table_name, TableHandlePtr& table) {
  // The content must hold at least one step, because first() needs it. A load step without a
  // connection parameter gives a null pointer, which the first branch below turns into a reason.
  const Step load_step = rr.content.steps.first();
  const auto original = load_step.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  QString reason;
  if (!original) {
    reason = QStringLiteral("the load step has no data source");
  } else if (original->conn_type == TVXConn::LOCAL_FILE) {
    auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(original);
    // The size and technique are the ones stored in the worksheet file, not the manager's initial
    // settings, so the source is sampled as the saved worksheet was set up.
    engine::SampleSpec spec;
    spec.sample_size = rr.content.sampling.sample_size_app;
    spec.sheet_name = lf ? lf->sheet_name.value_or(QString()) : QString();
    try {
      spec.technique = rr.content.sampling.technique();
      // A source that is itself a worksheet file is refused here, as is a configuration of another
      // class. The throw goes no further than the handler below, which keeps its message as the
      // reason.
      if (!lf || lf->file_path.endsWith(CoreDef::APP_FILE_TYPE)) throw Error(QStringLiteral("not a data file"));
      table = engine::FileReader::read(engine::Engine::instance().thread_connection(), lf->file_path, table_name, spec)
                  .table;
    } catch (const Error& e) {
      reason = e.message();
    }
  } else if (original->conn_type == TVXConn::IN_MEMORY) {
    reason = InMemoryConnConf::NOT_STORED_MSG;
  } else {
    reason = QStringLiteral("This data source needs a Cloud Worker");
  }
  // The table decides, not the reason: only a finished read sets it, and each branch that leaves
  // it null has set a reason.
  if (table) return {};
  return QStringLiteral("Could not read the original data source %1: %2. The worksheet shows its steps without data")
      .arg(original ? original->friendly_long_desc() : QString(), reason);
}

// The include-data choice a file's manifest records (method, size).
std::optional<std::pair<SamplingTechnique, std::optional<qint64>>> data_choice_of(const QJsonObject& manifest) {
  const QJsonValue data = manifest.value(QStringLiteral("data"));
  if (!data.isObject()) return std::nullopt;
  const QJsonObject d = data.toObject();
  const QJsonValue n = d.value(QStringLiteral("sample_size"));
  const QString method = d.value(QStringLiteral("sampling_method")).toString();
  // A manifest with an unknown method and sample_size 500 gives (ALL, 500). A size that is absent
  // or not a number gives no size, which stays distinct from 0.
  return std::make_pair(SamplingTechnique_try_from_string(method).value_or(SamplingTechnique::ALL),
                        n.isDouble() ? std::optional<qint64>(n.toInteger()) : std::nullopt);
}

}  // namespace

// The frame is built before the lock is taken, so the lock covers only the swap of state. When the
// worksheet was closed meanwhile, nothing is changed and the caller gets false.
bool WorksheetManager::install_ws_file(const WsFile::ReadResult& rr, const TableHandlePtr& table) {
  auto df = table ? DataFrame::from_table(table) : DataFrame::empty_frame();
  TimedLock lock(state_mutex_);
  if (closed_) return false;
  // A new object is made instead of refilling the old one: install_run() compares pointers, so a
  // run begun on the former worksheet finds it replaced and drops its result.
  ws_ = std::make_shared<Worksheet>(rr.content.ws_uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                 : rr.content.ws_uuid);
  ws_->set_sampling_settings(rr.content.sampling);
  ws_->set_step_list(rr.content.steps);
  ws_->set_activity_log_list(rr.content.activity);
  ws_->set_export_data_step(rr.content.export_data_step);
  ws_->set_build_model_step(rr.content.build_model_step);
  // No step has run yet, so load and current data are the same table. It may be null when the
  // source could not be read, and run_steps_locked() then refuses to run. Versions of the former
  // load table must go with it.
  load_table_ = table;
  current_table_ = table;
  versions_->clear();
  rows_from_file_ = rr.has_data;
  saved_worker_ = rr.content.worker;
  replaced_sorts_ = rr.content.replaced_sorts;
  unique_values_cache_.clear();
  unique_count_cache_.clear();
  ws_->set_df(df);
  // Without a table the grid still gets an empty frame, while the original frame stays null.
  ws_->set_original_df(table ? df : nullptr);
  ws_->set_original_row_count(df->row_count());
  ws_->set_row_count(df->row_count());
  file_data_choice_ = data_choice_of(rr.manifest);
  return true;
}

// The steps after the load replay now; those that fail stay in the list, marked, and are named in the result.
QStringList WorksheetManager::replay_ws_file_steps(const QList<Step>& steps) {
  // mid(1) leaves out the load step, since install_ws_file() has already put its rows in place.
  // The returned results are not needed: a replay marks failed steps in the list, and the loop
  // below reads those marks.
  QStringList failed;
  run_steps_locked(steps.mid(1), true);
  const auto w = ws();
  // Code steps waiting for the user's permission are not failures yet: the caller asks (untrusted_code_steps).
  const bool may_ask = core_conf_glbl().security__code_from_files.get() != QLatin1String("never");
  // With the setting at "never" nobody will be asked, so a code step that was refused counts as
  // failed like the others. The list is empty if the worksheet was closed during the replay.
  for (const Step& s : w ? w->step_list() : QList<Step>())
    if (s.failed() && !(may_ask && s.carries_code() && !s.trusted))
      failed << QStringLiteral("%1: %2").arg(s.get_friendly_name(), s.failure);
  return failed;
}

OPResult WorksheetManager::load_ws_file(const QString& path, ConnConfPtr) {
  const QString table_name = next_table_name();
  // Must stand before the read, as it gathers the protected values that prove unreadable while the
  // file is parsed.
  SecretStore::UnreadableScope unreadable;
  WsFile::ReadResult rr = WsFile::read(path, table_name);
  QStringList warnings;
  if (!unreadable.items().isEmpty())
    warnings << QStringLiteral("Protected values in %1 could not be read and were left empty: %2. %3")
                    .arg(path, unreadable.items().join(QStringLiteral("; ")), secret_store_glbl().lost_key_message());
  TableHandlePtr table = rr.table;
  // A source that cannot be read again is only a warning: the worksheet still opens, with its
  // steps and no rows.
  if (!rr.has_data)
    if (const QString w = reread_source(rr, table_name, table); !w.isEmpty()) warnings << w;
  if (!install_ws_file(rr, table)) return closed_result();
  add_sys_log_success(QStringLiteral("Opened worksheet %1").arg(path));
  const QStringList failed =
      table && rr.content.steps.size() > 1 ? replay_ws_file_steps(rr.content.steps) : QStringList();
  // Done after the replay, because steps can add, drop or rename columns and the stored views have
  // to be matched to the final ones.
  if (const auto w = ws()) w->set_col_view_stat_list(col_views_for(rr.content.col_views, w->df()->columns()));
  OPResult res = OPResult::ok(QStringLiteral("Opened worksheet %1").arg(path));
  if (!failed.isEmpty())
    warnings << QStringLiteral(
                    "%1: %2 of the worksheet's steps failed when they were replayed. They are kept in the "
                    "step list, marked as failed:")
                    .arg(path)
                    .arg(failed.size())
             << failed;
  // The result stays a success. If two steps failed, msgs holds the summary line followed by one
  // line for each of the two, after any earlier warnings.
  if (!warnings.isEmpty()) {
    res.warning = true;
    res.msg = warnings.join(QLatin1Char('\n'));
    res.msgs = warnings;
  }
  return res;
}

}  // namespace tavrixcore
