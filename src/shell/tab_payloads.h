#pragma once

#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"

// A worksheet's data source and where it runs: the tab manager builds this payload itself.
struct WorksheetTabPayload : TabPayload {
  SignalRegistry::ConnConfPtr conn_conf;
  SignalRegistry::CloudNodePtr node;
  SignalRegistry::EngConfPtr eng_conf;
  SignalRegistry::SamplingSettingsPtr sampling_settings;
};
