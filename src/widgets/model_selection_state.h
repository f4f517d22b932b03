#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace tavrixcore {
class K8sRegion;
class ModelHostUrlResolver;
struct ModelPrefix;
struct ModelMeta;
struct ModelVersionInfo;
}  // namespace tavrixcore

// A model chosen from the model service: its region, prefix, model, version and access token. The URL is
// resolved anew on every read. The token is kept in memory only and never logged.
class ModelSelectionState {
 public:
  // Throws tavrixcore::InvalidInputError without a region.
  explicit ModelSelectionState(std::shared_ptr<tavrixcore::K8sRegion> region,
                               std::shared_ptr<tavrixcore::ModelPrefix> model_prefix = nullptr,
                               std::shared_ptr<tavrixcore::ModelMeta> model_meta = nullptr,
                               std::shared_ptr<tavrixcore::ModelVersionInfo> version_info = nullptr);
  ~ModelSelectionState();
  ModelSelectionState(const ModelSelectionState&) = delete;
  ModelSelectionState& operator=(const ModelSelectionState&) = delete;

  // From the region's host, the prefix of model_meta (not model_prefix), the model's name and the version.
  // Throws tavrixcore::InvalidInputError when no model is set.
  QString model_url() const;
  const std::optional<QString>& token() const { return _token; }
  void set_token(const QString& token) { _token = token; }

  std::shared_ptr<tavrixcore::K8sRegion> region;
  std::shared_ptr<tavrixcore::ModelPrefix> model_prefix;
  std::shared_ptr<tavrixcore::ModelMeta> model_meta;
  std::shared_ptr<tavrixcore::ModelVersionInfo> version_info;

 private:
  std::optional<QString> _token;
  std::unique_ptr<tavrixcore::ModelHostUrlResolver> _url_resolver;
};
