/*
 * Do-nothing defaults that let callers use an installed source without overriding every method.
 */
#include "dialogs/worker_source.h"

QList<WorkerSource::RegionPtr> WorkerSource::get_region_list() { return {}; }

QList<WorkerSource::NodePtr> WorkerSource::get_node_list(const RegionPtr&) { return {}; }

WorkerSource::RegionPtr WorkerSource::get_preferred_region() { return nullptr; }

void WorkerSource::launch_with_dialog(const RegionPtr&) {}

// The callback is dropped here, so an override that can tell readiness must call it itself.
void WorkerSource::launch_with_dialog_then(const RegionPtr& region, LaunchReady) { launch_with_dialog(region); }

void WorkerSource::start_then(const NodePtr&, LaunchReady) {}

WorkerSource::WorkerLauncher WorkerSource::worker_launcher() { return {}; }
