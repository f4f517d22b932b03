/*
 * Drives a simulated worker through the client that SimWorker holds: bytes go up as a file, the
 * file is loaded into a worksheet, and a model build is followed to its end. The load names the
 * file by its path on the node, so a test uploads first and loads afterwards. Trouble comes back
 * as false, a failed OPResult or a null pointer and nothing here asserts, so the calling test has
 * to check the results.
 */
#pragma once

// Files, worksheets and model builds on a simulated worker, for the model tests.

#include <QDebug>
#include <QTest>
#include <memory>

#include "core/common/sim_worker.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"

namespace tavrix_test {

inline bool upload_to_worker(const SimWorker& w, const QString& node_path, const QByteArray& bytes) {
  auto resp =
      w.client->send(tavrixcore::UploadFileRequest(node_path, 0, bytes.size(), 1.7e9, true), 10000, bytes, "bytes");
  return resp && resp->op_result.success;
}

// Loads the worker's file into the worksheet ws_id.
inline tavrixcore::OPResult load_on_worker(const SimWorker& w, const QString& node_path, const QString& ws_id) {
  using namespace tavrixcore;
  // An answer of another type casts to null, just like no answer, and becomes a failed result
  // below.
  auto r = std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
      LoadWSRequest(std::make_shared<NodeFileConnConf>(node_path), nullptr, SamplingSettings(), ws_id, std::nullopt),
      w.client));
  return r ? r->op_result : OPResult::fail(QStringLiteral("no LoadWSResponse"));
}

// With check false the request starts the build; with check true it asks how the build stands.
inline std::shared_ptr<tavrixcore::CreateModelResponse> ask_model(const SimWorker& w,
                                                                  const tavrixcore::ModelConfigPtr& c, bool check,
                                                                  qint64 from = 0) {
  using namespace tavrixcore;
  return std::dynamic_pointer_cast<CreateModelResponse>(
      api_manager_glbl().get_response(CreateModelRequest(c, check, from), w.client));
}

// Starts the build and polls until it completes or fails; none (with the reason as a warning) when it did not
// start.
inline tavrixcore::ModelConfigPtr build_on_worker(const SimWorker& w, const tavrixcore::ModelConfigPtr& c) {
  auto start = ask_model(w, c, false);
  if (!start || !start->op_result.success) {
    qWarning() << (start ? start->op_result.msg : QStringLiteral("no answer"));
    return nullptr;
  }
  tavrixcore::ModelConfigPtr cur = start->model_config;
  (void)QTest::qWaitFor(
      [&] {
        auto r = ask_model(w, cur, true);
        // A poll without an answer keeps the last known state and the wait goes on.
        if (r && r->model_config) cur = r->model_config;
        return cur->state == QLatin1String("completed") || cur->state == QLatin1String("failed");
      },
      120000);
  // After 120 seconds this may still be an unfinished build, so callers test its state too.
  return cur;
}

}  // namespace tavrix_test
