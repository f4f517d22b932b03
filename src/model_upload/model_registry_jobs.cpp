/*
 * Background jobs that talk to the model registry of a Kubernetes service region. Each constructor
 * converts the region and builds the client on the caller's thread, while the registry calls run
 * later in _run(). Results go into public members together with op_result, which the owner reads
 * after the job has ended. The calls go through virtual methods, so a subclass can replace them
 * without touching the order of steps.
 */
#include "model_upload/model_registry_jobs.h"

#include <algorithm>

#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// A null region fails the cast too and throws the same error, so a job that exists has a usable
// region.
std::shared_ptr<K8sRegion> k8s_region_of(const std::shared_ptr<CloudRegion>& region) {
  auto k8s = std::dynamic_pointer_cast<K8sRegion>(region);
  if (!k8s) throw InvalidInputError(QStringLiteral("The model registry needs a Kubernetes service region"));
  return k8s;
}

}  // namespace

GetModelDeploymentsThread::GetModelDeploymentsThread(QObject* parent, const std::shared_ptr<CloudRegion>& region_in,
                                                     const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(k8s_region_of(region_in)),
      client(std::make_unique<K8sConsoleClient>(region)) {}

GetModelDeploymentsThread::~GetModelDeploymentsThread() = default;

std::pair<QList<ModelDeployment>, OPResult> GetModelDeploymentsThread::_get_model_deployments() {
  return client->get_model_deployments();
}

void GetModelDeploymentsThread::_run() {
  auto [deployments, result] = _get_model_deployments();
  // The list is stored even when the call failed, so a filled optional proves nothing; op_result
  // decides.
  model_deployments = std::move(deployments);
  op_result = std::move(result);
}

CreateModelAndVersionThread::CreateModelAndVersionThread(QObject* parent, QString prefix_key_in,
                                                         const std::shared_ptr<CloudRegion>& region_in,
                                                         QString deployment_key_in,
                                                         std::optional<qint64> existing_model_id_in,
                                                         std::optional<QString> new_model_name_in,
                                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      prefix_key(std::move(prefix_key_in)),
      region(k8s_region_of(region_in)),
      deployment_key(std::move(deployment_key_in)),
      existing_model_id(existing_model_id_in),
      new_model_name(std::move(new_model_name_in)),
      client(std::make_unique<K8sConsoleClient>(region)) {
  // A creation call may be under way at shut-down, so the job has to be waited for and not
  // terminated.
  set_writes_data(true);
}

CreateModelAndVersionThread::~CreateModelAndVersionThread() = default;

std::pair<qint64, OPResult> CreateModelAndVersionThread::_create_model(const QString& name, const QString& key) {
  return client->create_model(name, key);
}
std::pair<ModelMeta, OPResult> CreateModelAndVersionThread::_get_model_by_id(qint64 model_id) {
  return client->get_model_by_id(model_id);
}
std::pair<ModelMetaVersion, OPResult> CreateModelAndVersionThread::_create_model_meta_version(qint64 model_id,
                                                                                              const QString& key) {
  return client->create_model_meta_version(model_id, key);
}

// Takes the first match in the listing's order. A model with no versions at all counts as
// unpublished, because any_of is false for an empty list; a single published version rules the
// model out. A failed listing gives no id, just like no match.
std::optional<qint64> CreateModelAndVersionThread::_unpublished_model(const QString& name, const QString& key) {
  auto [models, listed] = client->get_models(key);
  if (!listed.success) return std::nullopt;
  for (const ModelMeta& m : models) {
    if (m.name != name) continue;
    const bool published = std::any_of(m.model_versions.begin(), m.model_versions.end(),
                                       [](const ModelMetaVersion& v) { return v.published; });
    if (!published) return m.model_id;
  }
  return std::nullopt;
}

void CreateModelAndVersionThread::_run() {
  qint64 model_id = 0;
  if (!existing_model_id) {
    const QString name = new_model_name.value_or(QString());
    auto [created_id, result] = _create_model(name, prefix_key);
    op_result = std::move(result);
    if (!op_result.success) {
      // The refusal is kept in op_result while the lookup runs, so without a leftover model the
      // user sees the original error.
      const auto left = _unpublished_model(name, prefix_key);
      if (!left) return;
      created_id = *left;
      op_result = OPResult::ok();
    }
    model_id = created_id;
  } else {
    model_id = *existing_model_id;
  }
  // The new and the existing model share this path from here on: the id is the only thing carried
  // over, and the details come from the registry.
  auto [meta, read_result] = _get_model_by_id(model_id);
  op_result = std::move(read_result);
  if (!op_result.success) return;
  model_meta = std::move(meta);
  auto [version, version_result] = _create_model_meta_version(model_id, deployment_key);
  op_result = std::move(version_result);
  // When this last step fails, model_meta is already set but the version is not, so readers must
  // check success first.
  if (op_result.success) model_meta_version = std::move(version);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_model_registry_jobs.cpp"
