#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/signal_registry.h"
#include "shell/tab_payloads.h"

// A worksheet's data source and where it runs.
struct WorksheetTabPayload : DataSourceTabPayload {
  SignalRegistry::CloudNodePtr node;
  SignalRegistry::EngConfPtr eng_conf;
  SignalRegistry::SamplingSettingsPtr sampling_settings;
};

// A worksheet tab of a data source, run on node when one is given.
TabOpening worksheet_tab_opening(SignalRegistry::ConnConfPtr conn_conf, const QString& tab_name,
                                 SignalRegistry::CloudNodePtr node = nullptr,
                                 SignalRegistry::EngConfPtr eng_conf = nullptr,
                                 SignalRegistry::SamplingSettingsPtr sampling_settings = nullptr);

// A worksheet tab of a table in memory, with a line for its activity.
TabOpening table_tab_opening(const SignalRegistry::DataFramePtr& df, const QString& tab_name,
                             const QString& activity_log = QString());

// A worksheet that takes the place of open tab current_tab_id (or, replicating it, comes after it), loading its
// data on node. May be built on a background job: the opening holds its own copies of the records and steps, so
// the job may keep changing its originals.
TabOpening worksheet_replacement_opening(int current_tab_id, const SignalRegistry::CloudNodePtr& node,
                                         const std::shared_ptr<const tavrixcore::ConnConf>& conn_conf,
                                         const std::shared_ptr<const tavrixcore::EngConf>& eng_conf,
                                         const std::shared_ptr<const tavrixcore::SamplingSettings>& sampling_settings,
                                         const std::optional<QList<tavrixcore::Step>>& initial_steps,
                                         bool replicate = false);
