#include "tavrixcore/api_k8s/model_host_client.h"

#include <QStringList>

namespace tavrixcore {

namespace {
OPResult host_not_available() {
  return OPResult::fail(QStringLiteral("The model host is not available in this build yet"), {},
                        OPResultErrorCode::NOT_SUPPORTED);
}
}  // namespace

QStringList ModelHostClient::known_model_files() {
  return {QStringLiteral("model.json"), QStringLiteral("model.pkl"), QStringLiteral("model_signature.json"),
          QStringLiteral("requirements.txt"), QStringLiteral("summary.txt")};
}

std::pair<std::shared_ptr<ModelConfig>, OPResult> ModelHostClient::get_model_config(
    const QString&, const QString&, const QString&, const QString&, const std::optional<ModelVersionInfo>&) {
  return {nullptr, host_not_available()};
}

std::pair<std::optional<QString>, OPResult> ModelHostClient::model_upload_files(const QString&, const QString&,
                                                                                const QString&, const QString&, qint64,
                                                                                const QString&, const QString&,
                                                                                const QString&) {
  return {std::nullopt, host_not_available()};
}

}  // namespace tavrixcore
