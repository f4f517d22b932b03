#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Downloads Cloud Worker files into a local folder over the worksheet's worker connection. client_dir and
// dynamic_args are kept unchanged for the on-finished handler.
class DownloadFilesThread : public TVXThread {
  Q_OBJECT

 public:
  DownloadFilesThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, QStringList node_path_list,
                      QString client_dir, QString node_path_to_cut, bool recursive, bool skip_unmodified_files,
                      QVariantMap dynamic_args = {}, const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QStringList node_path_list;
  QString client_dir;
  QString node_path_to_cut;
  bool recursive = false;
  bool skip_unmodified_files = false;
  QVariantMap dynamic_args;

 protected:
  void _run() override;
};
