/*
 * Runs two container engine queries as jobs, each leaving its answer in a public member to be read
 * after the run.
 */
#include "settings/container_check_threads.h"

CheckContainerStatusThread::CheckContainerStatusThread(QObject* parent, const QString& success_msg,
                                                       const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg) {}

// If the query throws, the flag keeps its earlier value, so false alone does not prove a stopped
// engine.
void CheckContainerStatusThread::_run() { container_is_running = container_helper.container_is_running(); }

CheckTvxContainerImagesThread::CheckTvxContainerImagesThread(QObject* parent, const QString& success_msg,
                                                             const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg) {}

void CheckTvxContainerImagesThread::_run() { image_versions = container_helper.list_tvx_container_image_versions(); }
