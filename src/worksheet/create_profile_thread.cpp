#include "worksheet/create_profile_thread.h"

#include <QUuid>

CreateProfileThread::CreateProfileThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         const QString& profile_title_in, bool compare_to_original_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      profile_title(profile_title_in),
      compare_to_original(compare_to_original_in),
      profile_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void CreateProfileThread::_run() {
  op_result = wsm->create_profile(wsm->webs_client(), profile_uuid, profile_title, compare_to_original);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_create_profile_thread.cpp"
