/*
 * Builds the descriptions from which worksheet tabs are opened; nothing here opens a tab or runs a
 * job. The basic opening packs a data source and its run settings into a shared payload. The
 * replacement opening is built on top of it: it passes in copies of what it was given, then adds
 * where the new tab goes and which steps it starts with. A table in memory takes a different path,
 * through the general data source opening.
 */
#include "worksheet/ws_tab_request.h"

#include "shell/tab_kind_registry.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"

TabOpening worksheet_tab_opening(SignalRegistry::ConnConfPtr conn_conf, const QString& tab_name,
                                 SignalRegistry::CloudNodePtr node, SignalRegistry::EngConfPtr eng_conf,
                                 SignalRegistry::SamplingSettingsPtr sampling_settings) {
  auto payload = std::make_shared<WorksheetTabPayload>();
  payload->conn_conf = std::move(conn_conf);
  // The node is copied here and moved only in the return below, because both the payload and the
  // opening's worker need it. Moving it at this point would leave the worker null.
  payload->node = node;
  payload->eng_conf = std::move(eng_conf);
  payload->sampling_settings = std::move(sampling_settings);
  return {.kind = TabKind::WORKSHEET, .tab_name = tab_name, .payload = payload, .worker = std::move(node)};
}

TabOpening table_tab_opening(const SignalRegistry::DataFramePtr& df, const QString& tab_name,
                             const QString& activity_log) {
  // The frame is wrapped in an in-memory connection record, so a computed table opens by the same
  // route as any other data source. The shared pointer is passed on; the rows are not copied here.
  TabOpening opening =
      data_source_tab_opening(std::make_shared<tavrixcore::InMemoryConnConf>(QString(), df), tab_name, activity_log);
  opening.error_context = QStringLiteral("Could not handle the request");
  return opening;
}

TabOpening worksheet_replacement_opening(int current_tab_id, const SignalRegistry::CloudNodePtr& node,
                                         const std::shared_ptr<const tavrixcore::ConnConf>& conn_conf,
                                         const std::shared_ptr<const tavrixcore::EngConf>& eng_conf,
                                         const std::shared_ptr<const tavrixcore::SamplingSettings>& sampling_settings,
                                         const std::optional<QList<tavrixcore::Step>>& initial_steps, bool replicate) {
  // Deep copies made here, on the sender's thread, belong to the new tab alone.
  TabOpening opening = worksheet_tab_opening(
      conn_conf ? conn_conf->clone() : nullptr, QString(), node,
      eng_conf ? std::make_shared<tavrixcore::EngConf>(*eng_conf) : nullptr,
      sampling_settings ? std::make_shared<tavrixcore::SamplingSettings>(*sampling_settings) : nullptr);
  // Replaces whatever error context the basic opening carries, so a failure is described as a
  // failed move.
  opening.error_context = QStringLiteral("Could not move the worksheet");
  opening.place_of_tab_id = current_tab_id;
  opening.place_after = replicate;
  opening.open_options.insert(QStringLiteral("replacing_current_tab_id"), current_tab_id);
  opening.open_options.insert(QStringLiteral("replicate"), replicate);
  // A missing list and an empty one are treated alike: the option is then not set at all. Steps
  // are cloned one by one, since copying the list alone would not call their clone().
  if (initial_steps && !initial_steps->isEmpty()) {
    auto steps = std::make_shared<QList<tavrixcore::Step>>();
    steps->reserve(initial_steps->size());
    for (const tavrixcore::Step& step : *initial_steps) steps->append(step.clone());
    opening.open_options.insert(QStringLiteral("initial_steps"),
                                QVariant::fromValue(SignalRegistry::StepListPtr(steps)));
  }
  return opening;
}
