#pragma once

#include <QStringList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/containers/container_helper.h"

// Asks whether the configured container engine runs. A stopped engine is a successful answer (false); an engine
// that is not installed fails the job with the helper's error, which names the missing program.
class CheckContainerStatusThread : public TVXThread {
  Q_OBJECT

 public:
  explicit CheckContainerStatusThread(QObject* parent, const QString& success_msg = {}, const QString& error_msg = {});

  bool container_is_running = false;
  // Made on the constructing thread, so it takes the engine configured when the job was created.
  tavrixcore::ContainerHelper container_helper;

 protected:
  void _run() override;
};

// Lists the versions of the Cloud Worker images pulled into the engine; an empty list is a successful answer.
class CheckTvxContainerImagesThread : public TVXThread {
  Q_OBJECT

 public:
  explicit CheckTvxContainerImagesThread(QObject* parent, const QString& success_msg = {},
                                         const QString& error_msg = {});

  tavrixcore::ContainerHelper container_helper;
  // Nothing until a run succeeded.
  std::optional<QStringList> image_versions;

 protected:
  void _run() override;
};
