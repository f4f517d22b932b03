#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"

// Moves a worksheet to another set-up (worker, source, engine, sampling, or a replica): after an optional
// upload of local or in-memory data to the worker, asks the tab manager to replace the tab.
class ReconfigureWorksheetThread : public TVXThread {
  Q_OBJECT

 public:
  ReconfigureWorksheetThread(QObject* parent, tavrixcore::ConnConfPtr conn_conf,
                             std::shared_ptr<const tavrixcore::SamplingSettings> sampling_settings, int current_tab_id,
                             const QString& current_tab_name, bool requires_cloud_upload,
                             std::shared_ptr<tavrixcore::CloudNode> node = {},
                             std::optional<QList<tavrixcore::Step>> existing_steps = std::nullopt,
                             bool replicate = false, const QString& success_msg = {}, const QString& error_msg = {});

  // The file name an in-memory upload is written under: letters, digits, "_", "-" and "." kept, anything
  // else "_", no leading dot.
  static QString temp_csv_name(const QString& tab_name);

  tavrixcore::ConnConfPtr conn_conf;
  std::shared_ptr<const tavrixcore::SamplingSettings> sampling_settings;
  int current_tab_id = 0;
  QString current_tab_name;
  bool requires_cloud_upload = false;
  std::shared_ptr<tavrixcore::CloudNode> node;
  QList<tavrixcore::Step> existing_steps;
  bool replicate = false;
  std::optional<QString> upload_node_file_path;
  std::unique_ptr<tavrixcore::FileTransferManager> file_transfer_mgr;

 protected:
  void _run() override;

 private:
  void _upload();
  void _transfer(const QString& file_path);
};
