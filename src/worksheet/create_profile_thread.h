#pragma once

#include <QString>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Asks the worksheet's Cloud Worker to start an advanced data profile under a new id; the report is made
// and shown later by the profile tab.
class CreateProfileThread : public TVXThread {
  Q_OBJECT

 public:
  CreateProfileThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& ws_to_profiling_tab_name,
                      const QString& profile_title, bool compare_to_original = false, const QString& success_msg = {},
                      const QString& error_msg = {});

  // The title a tab's profile gets: "sales DATA" gives "Sales data Profile".
  static QString profile_title_for(const QString& tab_name);

  tavrixcore::WorksheetManagerPtr wsm;
  QString profile_uuid;  // made at construction
  QString ws_to_profiling_tab_name;
  QString profile_title;
  bool compare_to_original = false;

 protected:
  void _run() override;
};
