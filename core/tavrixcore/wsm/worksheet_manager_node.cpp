// The worker half of WorksheetManager: the worksheet lives in a worker process of its Cloud Worker; this
// manager holds the sample it fetched as its local table.
#include <QUuid>

#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/predict_api_step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace tavrixcore {

namespace {

// The worker answers once the file is written and read back, with progress parts in between: this bounds the
// silence between them, not the whole write.
constexpr int SAVE_SILENCE_TIMEOUT_MS = 10000;

OPResult no_client() {
  return OPResult::fail(QStringLiteral("The worksheet has no worker process on its Cloud Worker"),
                        QStringLiteral("WebSocketBadStatusException: no worker process"),
                        OPResultErrorCode::WEBS_ERROR);
}

}  // namespace

std::shared_ptr<WebsClient> WorksheetManager::webs_client() const {
  TimedLock lock(state_mutex_);
  return webs_client_;
}

APIManager& WorksheetManager::api_manager() const { return api_manager_glbl(); }

QString WorksheetManager::worker_uuid() const {
  auto c = webs_client();
  return c ? c->worker_uuid() : QString();
}

OPResult WorksheetManager::load_on_node(ConnConfPtr conn_conf, EngConfPtr eng_conf) {
  std::shared_ptr<WebsClient> client = webs_client();
  if (!client) {
    auto [created, worker_id, r] = api_manager_glbl().create_worker(node_);
    if (!r.success) return r;
    created->set_owner(shared_from_this());
    client = created;
    TimedLock lock(state_mutex_);
    webs_client_ = client;
  }
  SamplingSettings sampling;
  QString ws_uuid;
  {
    TimedLock lock(state_mutex_);
    sampling = ws_ ? ws_->sampling_settings_copy() : initial_sampling_;
    if (!ws_) {
      ws_ = std::make_shared<Worksheet>();
      ws_->set_sampling_settings(initial_sampling_);
    }
    ws_uuid = ws_->ws_uuid();
  }
  conn_conf->ws_uuid = ws_uuid;
  // The worker reads sample_size_node rows (none = all); the application shows sample_size_app of them.
  SamplingSettings on_worker = sampling;
  on_worker.sample_size_app = sampling.sample_size_node;
  const auto resp =
      api_manager_glbl().ask(LoadWSRequest(conn_conf, eng_conf, on_worker, ws_uuid, std::nullopt), client);
  if (!resp->op_result.success) {
    // A worker process that is gone (404) or unreachable is given up, so that a repair can flush it.
    const OPResultErrorCode code = resp->op_result.error_code;
    if (code == OPResultErrorCode::NOT_FOUND || code == OPResultErrorCode::WEBS_ERROR) {
      WebsClientPool::release(client);
      TimedLock lock(state_mutex_);
      if (webs_client_ == client) webs_client_.reset();
    }
    return resp->op_result;
  }
  // The application's share is taken with the chosen technique: Bottom and Random are not the worker's top rows,
  // and All is every row whatever size the settings name.
  const SamplingTechnique chosen = sampling.technique();
  const bool every_row = chosen == SamplingTechnique::ALL || !sampling.sample_size_app;
  const QString technique = name(every_row ? SamplingTechnique::ALL : chosen);
  auto [df, dr] = api_manager_glbl().get_df(client, GetDFRequest(technique, sampling.sample_size_app));
  if (!dr.success) return dr;
  {
    TimedLock lock(state_mutex_);
    if (closed_) return OPResult::fail(CLOSED_MSG, {}, OPResultErrorCode::CLOSED);
  }
  return adopt_node_loaded(conn_conf, *resp, df);
}

// The worksheet the worker loaded, with `df` the application's share of its rows: the worker's row count and
// steps.
OPResult WorksheetManager::adopt_node_loaded(const ConnConfPtr& conn_conf, const LoadWSResponse& resp,
                                             std::shared_ptr<const DataFrame> df) {
  update_df(df);
  auto w = ws();
  if (!w) return OPResult::fail(CLOSED_MSG, {}, OPResultErrorCode::CLOSED);
  w->set_row_count(resp.row_count);
  w->set_original_row_count(resp.row_count);
  w->set_original_df(w->df());
  update_steps_with_columns(get_steps_from_dict(resp.step_dict_list), resp.step_columns.value_or(QList<QJsonObject>()));
  SamplingSettings s = w->sampling_settings_copy();
  s.total_rows = resp.row_count;
  w->set_sampling_settings(s);
  reset_col_view_stat_list();
  add_sys_log_success(QStringLiteral("Loaded %1 on the Cloud Worker").arg(conn_conf->friendly_desc()));
  OPResult res = OPResult::ok(QStringLiteral("Loaded %1").arg(conn_conf->friendly_desc()));
  if (resp.op_result.warning) {
    res.warning = true;
    res.msg = resp.op_result.msg;
    res.msgs = QStringList{res.msg};
  }
  return res;
}

OPResult WorksheetManager::run_step_list_on_node(const QList<Step>& step_list, bool reset_steps) {
  if (closed_) return OPResult::fail(CLOSED_MSG, {}, OPResultErrorCode::CLOSED);
  if (!node_)
    return OPResult::fail(QStringLiteral("This worksheet is not on a Cloud Worker"), {},
                          OPResultErrorCode::INVALID_INPUT);
  auto client = webs_client();
  if (!client) return no_client();
  QList<QJsonObject> dicts;
  for (const Step& s : step_list) {
    Step sent = s;
    // The worker cannot renew a model's read token: an expired one is renewed here once, before it goes.
    if (s.step_type == StepType::PREDICT_API) {
      try {
        if (const auto fresh = PredictApiStep::renew_refused_token(s.step_params))
          sent.step_params.insert(StepParam::PREDICT_API_TOKEN, *fresh);
      } catch (const OperationError& e) {
        return e.op_result();
      }
    }
    dicts.append(sent.to_dict(SecretForm::CLEAR));
  }
  // The worker has no sign-in: this application vouches for its signed-in model services.
  return api_manager_glbl().get_op_result(RunStepsRequest(dicts, reset_steps, PredictApiStep::signed_in_hosts()),
                                          client);
}

OPResult WorksheetManager::save_ws_on_node(ConnConfPtr conn_conf, bool include_data) {
  auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(conn_conf);
  if (!nf)
    return OPResult::fail(QStringLiteral("Invalid Cloud Worker file configuration"), {},
                          OPResultErrorCode::INVALID_INPUT);
  auto client = webs_client();
  if (!client) return no_client();
  auto resp = client->send(SaveWSRequest(nf->file_path, include_data, nf->sampling_method, nf->sample_size),
                           SAVE_SILENCE_TIMEOUT_MS);
  if (!resp->op_result.success) return resp->op_result;
  add_sys_log_success(QStringLiteral("Saved worksheet to %1 on the Cloud Worker").arg(nf->file_path));
  return resp->op_result;
}

OPResult WorksheetManager::create_profile(std::shared_ptr<WebsClient> webs_client, const QString& profile_uuid,
                                          const QString& profile_title, bool compare_to_original) {
  auto client = webs_client ? webs_client : this->webs_client();
  if (!client) return no_client();
  return api_manager_glbl().get_op_result(CreateProfileRequest(profile_uuid, profile_title, compare_to_original),
                                          client);
}

}  // namespace tavrixcore
