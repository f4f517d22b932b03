/*
 * Turns the signal hub's single request to open a tab into typed callbacks for tests. Each connect
 * function listens to the same signal, drops openings of another kind or with another payload
 * type, and hands the fields of the rest to the test's handler. Handlers that need the payload
 * alone go through one shared template, while those that also need the opening, such as its tab
 * name, connect to the hub themselves. The returned connection lets a test stop listening.
 */
#pragma once

#include <functional>

#include "explorer/file_transfer_tab_request.h"
#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_payloads.h"
#include "shell/web_page_tab_request.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/profile_tab_request.h"

// Handlers of the tab requests of one kind, each called with that kind's payload, for tests that watch what a
// component asks for.
namespace tab_requests_detail {
// P must be the payload type that belongs to `kind`: with a mismatch the cast gives null and the
// handler is silently not called.
template <class P>
QMetaObject::Connection connect_kind(SignalRegistry& hub, const QString& kind, std::function<void(const P&)> handler) {
  // Kind and handler are captured by value because the connection outlives this call.
  return hub.connect_to_on_open_tab([kind, handler](const TabOpening& opening) {
    if (opening.kind != kind) return;
    if (const P* payload = opening.payload_as<P>()) handler(*payload);
  });
}
}  // namespace tab_requests_detail

// Worksheets of local files: the file, the tab's name and whether the file goes once loaded.
inline QMetaObject::Connection connect_to_on_open_file_tab(SignalRegistry& hub,
                                                           const std::function<void(QString, QString, bool)>& handler) {
  return hub.connect_to_on_open_tab([handler](const TabOpening& opening) {
    if (opening.kind != TabKind::WORKSHEET) return;
    const auto* source = opening.payload_as<DataSourceTabPayload>();
    // A worksheet can come from other sources than a local file, so the cast filters those out. An
    // opening with another payload leaves `source` null, which the conditional tests before it is
    // dereferenced.
    const auto* file = source ? dynamic_cast<const tavrixcore::LocalFileConnConf*>(source->conn_conf.get()) : nullptr;
    // The last argument is true as soon as remove_file_once_loaded is not empty; the handler does
    // not get its content.
    if (file) handler(file->file_path, opening.tab_name, !opening.remove_file_once_loaded.isEmpty());
  });
}

inline QMetaObject::Connection connect_to_on_create_chart_tab(
    SignalRegistry& hub, const std::function<void(Tab*, SignalRegistry::LayerStructPtr, QString)>& handler) {
  return tab_requests_detail::connect_kind<ChartTabPayload>(hub, TabKind::CHART, [handler](const ChartTabPayload& p) {
    handler(p.parent_tab, p.layer_struct, p.graph_title);
  });
}

inline QMetaObject::Connection connect_to_on_create_script_tab(
    SignalRegistry& hub, const std::function<void(Tab*, QString, QString)>& handler) {
  return tab_requests_detail::connect_kind<CodeTabPayload>(
      hub, TabKind::CODE, [handler](const CodeTabPayload& p) { handler(p.parent_tab, p.mode, p.initial_code_block); });
}

inline QMetaObject::Connection connect_to_on_file_transfer_request(
    SignalRegistry& hub, const std::function<void(SignalRegistry::FileTransferDefPtr)>& handler) {
  return tab_requests_detail::connect_kind<FileTransferTabPayload>(
      hub, TabKind::FILE_TRANSFER, [handler](const FileTransferTabPayload& p) { handler(p.file_transfer_def); });
}

inline QMetaObject::Connection connect_to_on_open_ext_svc_web_page(
    SignalRegistry& hub,
    const std::function<void(QString, QString, SignalRegistry::K8sRegionPtr, SignalRegistry::CloudNodePtr, QString,
                             QString, QString, int)>& handler) {
  // Connects directly because the tab name belongs to the opening, and the shared template passes
  // on the payload only.
  return hub.connect_to_on_open_tab([handler](const TabOpening& opening) {
    if (opening.kind != TabKind::EXT_SVC) return;
    if (const auto* p = opening.payload_as<ExtSvcTabPayload>())
      handler(p->ext_svc_name, opening.tab_name, p->k8s_region, p->node, p->service_url, p->url_suffix, p->tool_tip,
              p->delay_open_sec);
  });
}

inline QMetaObject::Connection connect_to_on_create_profiling_tab(
    SignalRegistry& hub, const std::function<void(SignalRegistry::CloudNodePtr, QString, QString)>& handler) {
  // The tab name is taken from the opening here too, so the template does not fit.
  return hub.connect_to_on_open_tab([handler](const TabOpening& opening) {
    if (opening.kind != TabKind::PROFILE) return;
    if (const auto* p = opening.payload_as<ProfileTabPayload>()) handler(p->node, opening.tab_name, p->profile_uuid);
  });
}
