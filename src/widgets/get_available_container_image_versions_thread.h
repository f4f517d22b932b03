#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/containers/container_helper.h"

// Looks up the Cloud Worker image version that suits this application version, and a newer one that needs a newer
// application.
class GetAvailableContainerImageVersionsThread : public TVXThread {
  Q_OBJECT

 public:
  // An empty error_msg takes DEFAULT_ERROR_MSG, so that a failure always has a text to show.
  explicit GetAvailableContainerImageVersionsThread(QObject* parent, const QString& success_msg = {},
                                                    const QString& error_msg = {});

  tavrixcore::ContainerHelper container_helper;
  QString latest_suitable_image_v = QStringLiteral("latest");
  std::optional<QString> latest_possible_image_v;
  // Worker image versions a launch can start (the simulated ones: launches start simulated workers only); empty
  // when none are, or when they could not be listed.
  QStringList installed_image_versions;

  inline static const QString DEFAULT_ERROR_MSG = QStringLiteral("Could not look up the Cloud Worker image versions");

 protected:
  void _run() override;
};
