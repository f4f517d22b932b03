#pragma once

#include <QString>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Asks the worksheet's Cloud Worker to start an advanced data profile under a new id; the report is made
// and shown later by the profile tab.
class CreateProfileThread : public TVXThread {
  Q_OBJECT

 public:
  CreateProfileThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& profile_title,
                      bool compare_to_original = false, const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QString profile_title;
  bool compare_to_original = false;
  QString profile_uuid;  // made at construction

 protected:
  void _run() override;
};
