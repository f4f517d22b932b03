/*
 * Starts a data profile on the worksheet's Cloud Worker and keeps the worker's answer in
 * op_result. The profile id is created in the constructor, so it can be read before the thread
 * runs and is the same one the request carries.
 */
#include "worksheet/create_profile_thread.h"

#include <QUuid>

#include "tavrixcore/core_def/errors.h"

CreateProfileThread::CreateProfileThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         const QString& ws_to_profiling_tab_name_in, const QString& profile_title_in,
                                         bool compare_to_original_in, const QString& success_msg,
                                         const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      profile_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      ws_to_profiling_tab_name(ws_to_profiling_tab_name_in),
      profile_title(profile_title_in),
      compare_to_original(compare_to_original_in) {}

QString CreateProfileThread::profile_title_for(const QString& tab_name) {
  const QString lower = tab_name.toLower();
  // Lowers the whole name before raising its first letter, so capitals further in are lost. An
  // empty name gives " Profile" with its leading blank.
  return (lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1)) + QStringLiteral(" Profile");
}

void CreateProfileThread::_run() {
  // Both pointers are used by the call below, so a missing one ends the job here with a message
  // naming the tab.
  if (!wsm || !wsm->webs_client())
    throw tavrixcore::Error(QStringLiteral("The worksheet %1 is not on a Cloud Worker").arg(ws_to_profiling_tab_name));
  op_result = wsm->create_profile(wsm->webs_client(), profile_uuid, profile_title, compare_to_original);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_create_profile_thread.cpp"
