#pragma once

#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Fetches the worksheet's sampled data frame from its Cloud Worker into the worksheet manager; a failed fetch
// leaves the data as it is.
class GetDFThread : public TVXThread {
  Q_OBJECT

 public:
  GetDFThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm,
              std::optional<bool> prev_req_had_node_only_step = std::nullopt,
              std::optional<qint64> sample_size_app = std::nullopt,
              std::optional<QString> sampling_method = std::nullopt, const QString& success_msg = {},
              const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::optional<bool> prev_req_had_node_only_step;
  std::optional<qint64> sample_size_app;
  std::optional<QString> sampling_method;

 protected:
  void _run() override;
};
