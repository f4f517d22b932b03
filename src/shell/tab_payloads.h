#pragma once

#include <QString>

#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"

// The payloads of the kinds whose requests the tab manager answers itself: it builds them, so they are
// declared here rather than with their kinds. A kind requested through TabManager::open_tab by code of its own
// folder or above declares its payload in its own folder.

// A worksheet's data source and where it runs.
struct WorksheetTabPayload : TabPayload {
  SignalRegistry::ConnConfPtr conn_conf;
  SignalRegistry::CloudNodePtr node;
  SignalRegistry::EngConfPtr eng_conf;
  SignalRegistry::SamplingSettingsPtr sampling_settings;
};

// A chart of the worksheet it belongs to.
struct ChartTabPayload : TabPayload {
  Tab* parent_tab = nullptr;
  SignalRegistry::LayerStructPtr layer_struct;
  QString graph_title;
};

// A data profile kept on a Cloud Worker.
struct ProfileTabPayload : TabPayload {
  SignalRegistry::CloudNodePtr node;
  QString profile_uuid;
};

// One transfer request.
struct FileTransferTabPayload : TabPayload {
  SignalRegistry::FileTransferDefPtr file_transfer_def;
};

// A code tab of a worksheet: its mode ("python", "sql" or "gpt") and the code it starts with.
struct CodeTabPayload : TabPayload {
  Tab* parent_tab = nullptr;
  QString mode;
  QString initial_code_block;
};

// A web page, the documentation or the tutorial.
struct WebPageTabPayload : TabPayload {
  QString web_url;
  QString tool_tip;
  bool use_development_server = false;
};

// A service page of a hosted region or of one Cloud Worker.
struct ExtSvcTabPayload : TabPayload {
  QString ext_svc_name;
  SignalRegistry::K8sRegionPtr k8s_region;
  SignalRegistry::CloudNodePtr node;
  QString service_url;
  QString url_suffix;
  QString tool_tip;
  int delay_open_sec = 0;
};
