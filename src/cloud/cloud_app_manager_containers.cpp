/*
 * Launches container workers in Kubernetes regions and in the local container engine. A Kubernetes
 * launch starts its job directly; a local one first runs a look-up job, whose hand-back either
 * ends the attempt with a message or starts the launch. Both then meet in
 * _on_launch_tvx_container_thread_finished, which refreshes the region and waits for the new
 * worker. A caller's continuation travels along: it sits in _next_launch_on_ready until a job
 * takes it, then in _launch_continuations under that job's pointer.
 */
#include <QInputDialog>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_launch_jobs.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

const QString LAUNCH_ERROR = QStringLiteral("Could not launch Cloud Worker");
const QString LAUNCH_SUCCESS = QStringLiteral("Starting Cloud Worker is successful");
const QString LISTING_ERROR = QStringLiteral("Could not list the Cloud Worker container images");
const QString STARTING_TITLE = QStringLiteral("Starting Cloud Worker");
const QString STARTING_MSG = QStringLiteral("Starting your Cloud Worker.\n\n");

}  // namespace

void CloudAppManager::launch_k8s(const std::shared_ptr<K8sRegion>& region, const InstanceTemplate& instance_template,
                                 const CloudInstanceTypeDef& instance_type, const QString& name,
                                 const std::optional<QString>& startup_script) {
  // The config gets its own copy of the template, because the job can outlive the caller's
  // reference.
  auto config = std::make_shared<CloudInstanceConfig>(CloudInstanceConfig::Init{
      .name = name, .instance_template = std::make_shared<InstanceTemplate>(instance_template)});
  auto* job = new LaunchTvxContainerThread(_job_parent(), region, config, instance_type, startup_script, LAUNCH_SUCCESS,
                                           LAUNCH_ERROR);
  // Must come before the start: the hand-back looks the continuation up by this job's pointer.
  _carry_launch_continuation(job);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_launch_tvx_container_thread_finished(t); });
  // Only a default-style name uses up a number; a name the user made up leaves the counter alone.
  // It moves on when the job is started, whatever the launch's outcome.
  if (name.startsWith(AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX))
    core_conf_glbl().increment_cloud_latest_node_number();
  _alert_box->information(
      QStringLiteral("Launching Cloud ") + name + QStringLiteral(". It should be ready in a moment."), {},
      QStringLiteral("Cloud Worker"));
}

void CloudAppManager::launch_local_container(const RegionPtr& region) {
  // The listings wait for the container engine: they run in a job, and the launch goes on when it has ended.
  if (_local_launch_options_loading) {
    notifier_glbl().show_status_bar(QStringLiteral("Looking for the local container images, please wait."));
    return;
  }
  // Set before the job starts, so a second request made during the look-up only gets the
  // status-bar text.
  _local_launch_options_loading = true;
  auto* job = new GetLocalContainerLaunchOptionsThread(_job_parent(), region, {}, LISTING_ERROR);
  _carry_launch_continuation(job);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_local_launch_options_finished(t); });
}

void CloudAppManager::_on_local_launch_options_finished(TVXThread* thread) {
  // Cleared ahead of all the returns below; otherwise one look-up that ends without a launch would
  // block every later local launch.
  _local_launch_options_loading = false;
  auto* job = static_cast<GetLocalContainerLaunchOptionsThread*>(thread);
  // Handed on only to the launch this look-up starts.
  LaunchReady on_ready = _launch_continuations.take(thread);
  // The worker counts come before success(): a container already found, running or stopped,
  // settles the matter even if the look-up failed. Each early return from here on drops on_ready
  // without calling it.
  if (job->worker_count > 0) {
    _alert_box->warning(
        QStringLiteral("You can only run one local container on your laptop.\n\nTo start a new container, please "
                       "terminate the running one first, or use the cloud for unlimited containers."),
        {}, {}, std::nullopt, false, QStringLiteral(":/rc/img/other/docker.png"));
    return;
  }
  if (job->stopped_worker_count > 0) {
    _alert_box->warning(STOPPED_LOCAL_CONTAINER_MSG, {}, {}, std::nullopt, false,
                        QStringLiteral(":/rc/img/other/docker.png"));
    return;
  }
  if (!job->success()) {
    const QString msg = job->op_result.msg.isEmpty() ? LISTING_ERROR : job->op_result.msg;
    log().error(LISTING_ERROR + QStringLiteral(": ") + msg + QStringLiteral(" ") + job->op_result.details);
    _alert_box->warning(msg, job->op_result.details, STARTING_TITLE);
    return;
  }
  const QList<InstanceTemplate>& templates = job->instance_templates;
  // The attempt ends here even on Yes, which only opens the container settings; after pulling an
  // image the user has to launch again.
  if (templates.isEmpty()) {
    const auto answer = _alert_box->question(
        QStringLiteral("You need to pull (download) a Cloud Worker container image first.\n\nWould you like to pull "
                       "a container image?"),
        {}, QStringLiteral("No Tavrix AI container image"), std::nullopt, QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
      if (auto& hub = session_state_glbl().signal_hub) hub->on_settings(std::nullopt, QStringLiteral("container_tab"));
    }
    return;
  }
  const QStringList versions = _get_versions_from_instance_templates(templates);
  // first() needs a non-empty list, which the check on the templates guarantees. With a single
  // version no dialog is shown.
  QString version = versions.first();
  if (versions.size() > 1) {
    bool ok = false;
    // The list is not editable and its first entry is preselected, so an accepted answer is one of
    // `versions`.
    version = QInputDialog::getItem(_parent, QStringLiteral("Start new Cloud Worker"),
                                    job->workers_note + QStringLiteral("\n\nContainer image version to use:"), versions,
                                    0, false, &ok);
    if (!ok) return;
  }
  // Reached without a dialog when the sole template has no version text; the launch then ends
  // silently.
  if (version.isEmpty()) return;
  const auto instance_template = _find_instance_template_by_version(templates, version);
  if (!instance_template) {
    // The versions come from these templates: only a programming error gets here.
    log().error(QStringLiteral("Instance Template must not be None to launch a new container"));
    return;
  }
  _launch_local_container(*instance_template, std::move(on_ready), job->workers_note);
}

void CloudAppManager::_launch_local_container(const InstanceTemplate& instance_template, LaunchReady on_ready,
                                              const QString& workers_note) {
  // Read before the launch job starts, so ports taken by the new container itself cannot show up
  // in the note.
  const QStringList used_services = TCPTunnelManager::get_used_port_service_names();
  auto config = std::make_shared<CloudInstanceConfig>(
      CloudInstanceConfig::Init{.instance_template = std::make_shared<InstanceTemplate>(instance_template)});
  auto* launch =
      new LaunchTvxContainerThread(_job_parent(), CloudRegions::get_local_container_region(), config,
                                   CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container")),
                                   std::nullopt, LAUNCH_SUCCESS, LAUNCH_ERROR);
  // The look-up's hand-back has already taken the continuation out of the map, so it is put back
  // as the pending one for the launch job to pick up on the next line.
  _next_launch_on_ready = std::move(on_ready);
  _carry_launch_continuation(launch);
  _thread_manager.start_thread(launch, [this](TVXThread* t) { _on_launch_tvx_container_thread_finished(t); });
  // The worker starts either way: a service whose port another program holds takes a free port instead.
  const QString ports_note = used_services.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Note: another program on this computer uses the port of the ") +
                                       _used_port_services_text(used_services) +
                                       QStringLiteral("; the Cloud Worker's service takes another free port.\n\n");
  _alert_box->information(
      STARTING_MSG + QStringLiteral("It should be ready in less than a minute.\n\n") + ports_note + workers_note, {},
      STARTING_TITLE, std::nullopt, QStringLiteral(":/rc/img/toolbar/cloud.png"));
}

void CloudAppManager::_on_launch_tvx_container_thread_finished(TVXThread* thread) {
  auto* job = static_cast<LaunchTvxContainerThread*>(thread);
  // Taken on failure too: an entry left behind would keep a pointer to a finished job, and a later
  // job at the same address could pick up the wrong continuation.
  LaunchReady on_ready = _launch_continuations.take(thread);
  notifier_glbl().notify_thread_result(job);
  refresh_nodes_async(job->region, std::nullopt, 0);
  // Success without a node leaves nothing to wait for, and the continuation is dropped uncalled.
  if (job->success() && job->node) {
    _next_launch_on_ready = std::move(on_ready);
    start_wait_node_until_ready_thread(job->region, job->node->instance_id(), {}, {}, job->node->name(), 1);
    // Empties the slot in case the wait did not take the continuation, which would otherwise
    // attach itself to the next launch.
    _next_launch_on_ready = {};
  }
}

QStringList CloudAppManager::_get_versions_from_instance_templates(const QList<InstanceTemplate>& templates) {
  QStringList out;
  for (const InstanceTemplate& t : templates) out << t.version;
  return out;
}

// Two templates with the same version appear twice in the dialog, but either choice yields the one
// listed first.
std::optional<InstanceTemplate> CloudAppManager::_find_instance_template_by_version(
    const QList<InstanceTemplate>& templates, const QString& version) {
  for (const InstanceTemplate& t : templates)
    if (t.version == version) return t;
  return std::nullopt;
}

// An empty list would give just " service"; the caller asks only when there are names.
QString CloudAppManager::_used_port_services_text(const QStringList& service_names) {
  return service_names.join(QStringLiteral(", ")) + QStringLiteral(" service") +
         (service_names.size() > 1 ? QStringLiteral("s") : QString());
}
