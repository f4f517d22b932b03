/*
 * Runs a PREDICT_API step by sending the previous rows to a model service and joining the answers
 * back as a column. compile_predict_api checks the host and the parameters, then passes control
 * through predict_input, predictions and with_predictions. The requests are made while the step is
 * compiled, so the SQL it returns only joins values already fetched. A token renewed on the way
 * goes back to the caller in the compiled step's parameters. The vouched hosts are process-wide
 * state behind a mutex, while the signed-in hosts are read from the configuration at each call.
 */
#include "tavrixcore/dataprep/predict_api_step.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

namespace {

// Two minutes for one request, not for the step: each batch gets its own, and a batch repeated
// with a new token gets it again.
constexpr int REQUEST_TIMEOUT_MS = 120000;
const QString REFUSED =
    QStringLiteral("The model service %1 refused the model's token; choose the model again with Predict");

// A status of 0 means that no HTTP answer came; only then is network_error filled.
struct Answer {
  int status = 0;
  QByteArray body;
  QString network_error;
};

// One POST through the hosted-service client: the token goes only into the header, never into a log line or a
// message, and no event loop runs under the step.
Answer post_json(const QUrl& url, const QString& token, const QByteArray& body) {
  ServiceRequest req;
  req.method = "POST";
  req.url = url;
  req.bearer = token.toUtf8();
  req.body = body;
  req.timeout_ms = REQUEST_TIMEOUT_MS;
  const ServiceAnswer answer = ServiceHttp::send_once(req);
  return {answer.status, answer.body, answer.status == 0 ? answer.network_error : QString()};
}

// Reads {"error": {"message": ...}}. A body that is not JSON or has another shape yields empty
// objects rather than a failure, so the text falls back to, for example, "HTTP 502".
QString answer_message(const Answer& a) {
  const QJsonObject e = QJsonDocument::fromJson(a.body).object().value(QStringLiteral("error")).toObject();
  const QString m = e.value(QStringLiteral("message")).toString();
  return m.isEmpty() ? QStringLiteral("HTTP %1").arg(a.status) : m;
}

QJsonValue cell_json(const DataFrame& df, qint64 r, int c) {
  if (df.is_null(r, c)) return QJsonValue(QJsonValue::Null);
  const ValueType type = value_type_of(df, c);
  // Numbers and booleans keep their JSON type and the rest goes as text. Exact decimals are kept
  // out of the number branch because a JSON value here holds a double; records_json writes them
  // itself.
  if ((type.is_number() && !type.decimal) || type.is_bool()) return QJsonValue::fromVariant(df.iat(r, c));
  return df.value_text(r, c);
}

// The type of the predicted column: the one the service names for its predictions (the objective's), else the
// one the answer's values share: texts stay text ("yes", "1"), whole numbers are integers, other numbers floats,
// booleans booleans; a mix is text.
DType prediction_dtype(const QJsonArray& values, const QString& named) {
  // Named integer types of every width become INT64 and float types FLOAT64. An unknown name, or a
  // type outside these groups, falls through to the look at the values below.
  if (!named.isEmpty()) {
    try {
      const DType t = dtype_from_name(named);
      if (dtype_is_integer(t)) return DType::INT64;
      if (dtype_is_float(t)) return DType::FLOAT64;
      if (t == DType::BOOL || dtype_is_text(t)) return t == DType::BOOL ? DType::BOOL : DType::OBJECT;
    } catch (const InvalidInputError&) {
    }
  }
  bool texts = false, numbers = false, bools = false, whole = true;
  for (const QJsonValue& v : values) {
    if (v.isNull() || v.isUndefined()) continue;
    if (v.isBool()) {
      bools = true;
    } else if (v.isDouble()) {
      numbers = true;
      const double d = v.toDouble();
      // The bound 9.2e18 lies just under the largest qint64, about 9.223e18, so a value that
      // passes can be cast to an integer without overflow. One fraction or larger number makes the
      // whole column FLOAT64.
      whole = whole && d == std::trunc(d) && std::abs(d) < 9.2e18;
    } else {
      texts = true;
    }
  }
  // The three flags add up to the number of kinds seen. [1, 2] gives 1 and INT64, [1, 2.5] gives 1
  // and FLOAT64, [1, true] gives 2 and therefore text; only nulls give 0, which is text too.
  if (texts + numbers + bools != 1 || texts) return DType::OBJECT;
  if (bools) return DType::BOOL;
  return whole ? DType::INT64 : DType::FLOAT64;
}

QString prediction_text(const QJsonValue& v) {
  if (v.isBool()) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (v.isDouble()) return value_text(QVariant(v.toDouble()));
  if (v.isString()) return v.toString();
  // A QJsonDocument takes only an array or an object at its top, so the value is wrapped in an
  // array and the two outer brackets are cut off again: [{"a":1}] becomes {"a":1}.
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The predictions as the column "pred_value" of type `t`; false when a value does not fit it.
bool fill_predictions(Column& col, const QJsonArray& values, DType t) {
  // On false the column is left partly filled, so the caller has to drop it. With OBJECT every
  // value finds a text form and the result is true.
  for (const QJsonValue& v : values) {
    if (v.isNull() || v.isUndefined()) {
      col.append_null();
    } else if (t == DType::OBJECT) {
      col.append_text(prediction_text(v));
    } else if (t == DType::BOOL) {
      if (!v.isBool()) return false;
      col.append_bool(v.toBool());
    } else {
      bool ok = v.isDouble();
      double d = v.toDouble();
      // A number sent as text is accepted for a numeric column, as " 3 " is for 3; ok then tells
      // whether the text parsed.
      if (v.isString()) d = v.toString().trimmed().toDouble(&ok);
      if (!ok || (t == DType::INT64 && (d != std::trunc(d) || std::abs(d) >= 9.2e18))) return false;
      if (t == DType::INT64)
        col.append_int(static_cast<qint64>(d));
      else
        col.append_double(d);
    }
  }
  return true;
}

std::shared_ptr<const DataFrame> predictions_frame(const QJsonArray& values, const QString& named) {
  DType t = prediction_dtype(values, named);
  Column col(QStringLiteral("pred_value"), t);
  if (!fill_predictions(col, values, t)) {
    // Starts again with a new text column, since the first try may have stopped after some rows.
    // If the service names an integer type but answers 1.5, all predictions become text instead of
    // failing the step.
    col = Column(QStringLiteral("pred_value"), DType::OBJECT);
    fill_predictions(col, values, DType::OBJECT);
  }
  std::vector<Column> cols;
  cols.push_back(std::move(col));
  return DataFrame::from_columns(std::move(cols));
}

// A fresh read token of the model from the signed-in service of host; fails "Sign in to <host> ..." when no
// entry of that host holds a sign-in or the service refuses it.
QString fresh_read_token(const QString& host, qint64 model_id) {
  const QString sign_in = QStringLiteral("Sign in to %1 to predict with this model").arg(host);
  // Several entries may point to one host; those without a stored sign-in are passed over, and so
  // is one that cannot be read, so a broken entry does not block the others.
  for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get()) {
    std::shared_ptr<K8sConfig> conf;
    try {
      conf = K8sConfig::from_map(m);
    } catch (const std::exception&) {
      continue;
    }
    if (PredictApiStep::host_of(conf->host_url()) != host || conf->refresh_token().value_or(QString()).isEmpty())
      continue;
    K8sConsoleClient client(std::make_shared<K8sRegion>(conf));
    auto [token, r] = client.get_model_token(model_id, false);
    if (r.success && !token.isEmpty()) {
      // The token is registered for redaction before it leaves this function, so no caller can log
      // it first.
      log_manager_glbl().add_redaction(token);
      return token;
    }
    // A refused sign-in ends the search and leads to the errors after the loop. Another failure
    // throws at once with the service's own message.
    if (r.is_unauthorized) break;
    throw OperationError(OPResult::fail(
        QStringLiteral("The model service %1 gave no new token for the model: %2").arg(host, r.msg), {}, r.error_code));
  }
  // On a worker the host is signed in only in the application that sent the step.
  if (PredictApiStep::vouched_hosts().contains(host) && !PredictApiStep::signed_in_hosts().contains(host))
    throw OperationError(OPResult::fail(REFUSED.arg(host), {}, OPResultErrorCode::UNAUTHORIZED));
  throw OperationError(OPResult::fail(sign_in, {}, OPResultErrorCode::UNAUTHORIZED));
}

// The rows a prediction step sends: the chosen columns (all without a choice) under the model's names.
struct PredictInput {
  std::shared_ptr<const DataFrame> df;
  // idx and names run in parallel: frame column idx[k] is sent under names[k].
  QList<int> idx;
  QStringList names;
};

PredictInput predict_input(engine::StepInput& in, const QStringList& cols, const QStringList& model_cols) {
  if (!in.prev_handle) throw Error(QStringLiteral("The step has no data to run on"));
  auto& eng = engine::Engine::instance();
  PredictInput out;
  // A previous result whose row_count() is negative is first written to a table of its own, sorted
  // by POS_COL. That is the order in which with_predictions later numbers the rows, so the
  // predictions must be asked for in it.
  out.df = DataFrame::from_table(
      in.prev_handle->row_count() >= 0
          ? in.prev_handle
          : eng.create_table_as(
                in.con, eng.new_table_name(QStringLiteral("api_in")),
                QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(in.prev_handle->quoted_name(), engine::POS_COL)));
  const DataFrame& df = *out.df;
  for (const QString& c : cols) {
    const int i = df.column_index(c);
    // A missing column fails here, before any row has been sent.
    if (i < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(c));
    out.idx << i;
  }
  if (cols.isEmpty())
    for (int i = 0; i < df.column_count(); ++i) out.idx << i;
  // model_cols[k] stays in range because compile_predict_api has already required a non-empty
  // model list to be as long as the chosen columns. Columns a, b with model names x, y send a as x
  // and b as y.
  for (int k = 0; k < out.idx.size(); ++k)
    out.names << (model_cols.isEmpty() ? df.column_name(out.idx[k]) : model_cols[k]);
  return out;
}

// Used for the keys written by hand in records_json, so that quotes and backslashes in a column
// name are escaped as JSON needs.
QByteArray json_text(const QJsonValue& v) {
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Rows start..end-1 of the input as a JSON list of records. An exact decimal goes as a JSON number of its every
// digit (a QJsonValue holds only a double); the service reads it as a model takes it, as the double nearest it.
QByteArray records_json(const PredictInput& input, qint64 start, qint64 end) {
  const DataFrame& df = *input.df;
  // Holds positions in input.idx, not column numbers of the frame; exact_keys runs parallel to it
  // and is built once for all rows.
  QList<int> exact;
  QList<QByteArray> exact_keys;
  for (int k = 0; k < input.idx.size(); ++k)
    if (value_type_of(df, input.idx[k]).decimal) {
      exact << k;
      exact_keys << json_text(input.names[k]);
    }
  QByteArray out = "[";
  for (qint64 r = start; r < end; ++r) {
    QJsonObject rec;
    for (int k = 0; k < input.idx.size(); ++k)
      if (!exact.contains(k)) rec.insert(input.names[k], cell_json(df, r, input.idx[k]));
    QByteArray text = QJsonDocument(rec).toJson(QJsonDocument::Compact);
    if (!exact.isEmpty()) {
      // Reopens the object to add the decimals: {"a":1} loses its closing brace, gains ,"d":1.10
      // and is closed again. When all columns are decimals the record starts as a bare brace, and
      // the first key takes no comma.
      text.chop(1);
      for (qsizetype e = 0; e < exact.size(); ++e) {
        const int c = input.idx[exact[e]];
        if (e > 0 || !rec.isEmpty()) text += ',';
        text += exact_keys[e] + ':' + (df.is_null(r, c) ? QByteArray("null") : df.value_text(r, c).toUtf8());
      }
      text += '}';
    }
    if (r > start) out += ',';
    out += text;
  }
  return out + ']';
}
// The predictions of every row, batch by batch, as the answers' values (`named`: the type the service names for
// them, "" when none). An expired or refused read token is renewed once (`token` then holds the new one, and
// `renewed` is set).
QJsonArray predictions(const PredictInput& input, const QUrl& url, const QString& host, const StepParams& p, int batch,
                       QString& token, bool& renewed, QString* named) {
  const DataFrame& df = *input.df;
  QJsonArray values;
  // With 2500 rows and a batch of 1000 the requests cover 0 to 999, 1000 to 1999 and 2000 to 2499.
  // With no rows nothing is sent, and both the values and the named type stay empty.
  for (qint64 start = 0; start < df.row_count(); start += batch) {
    // Cancelling is looked at between batches, so a request already under way is first waited for.
    if (PythonCancelScope::cancelled()) throw CancelledError(QStringLiteral("Cancelled"));
    const qint64 end = std::min<qint64>(df.row_count(), start + batch);
    // Sent uncompressed; COMPRESSION_ALGO is recorded in the step only.
    const qint64 model_id = p.value_or(StepParam::PREDICT_API_MODEL_ID, 0).toLongLong();
    const QByteArray sent =
        "{\"model_id\":" + QByteArray::number(model_id) + ",\"records\":" + records_json(input, start, end) + '}';
    Answer a = post_json(url, token, sent);
    // An expired or refused read token: one fresh token of the same model from the signed-in service.
    if (a.status == 401 && !renewed) {
      token = fresh_read_token(host, model_id);
      renewed = true;
      a = post_json(url, token, sent);
    }
    // Comes before the status checks, because a status of 0 would otherwise be reported as rows
    // the service failed.
    if (!a.network_error.isEmpty())
      throw OperationError(OPResult::fail(QStringLiteral("Could not reach the model service %1").arg(host),
                                          a.network_error, OPResultErrorCode::WEBS_ERROR));
    if (a.status == 401) throw OperationError(OPResult::fail(REFUSED.arg(host), {}, OPResultErrorCode::UNAUTHORIZED));
    // The message counts rows from 1: start 1000 and end 2000 read as rows 1001 to 2000.
    if (a.status < 200 || a.status >= 300)
      throw OperationError(OPResult::fail(QStringLiteral("The model service %1 failed rows %2 to %3: %4")
                                              .arg(host)
                                              .arg(start + 1)
                                              .arg(end)
                                              .arg(answer_message(a))));
    const QJsonObject answer = QJsonDocument::fromJson(a.body).object();
    const QJsonArray preds = answer.value(QStringLiteral("predictions")).toArray();
    // Only the first answer names the type; what later batches name is not read.
    if (start == 0) *named = answer.value(QStringLiteral("prediction_dtype")).toString();
    // The values are matched to the rows by position alone, so one missing or extra prediction
    // would shift all that follow it.
    if (preds.size() != end - start)
      throw Error(QStringLiteral("The model service %1 answered %2 predictions for %3 rows")
                      .arg(host)
                      .arg(preds.size())
                      .arg(end - start));
    for (const QJsonValue& v : preds) values.append(v);
  }
  return values;
}

// The previous rows with the predictions in new_col (replacing a column of that name), in row order.
engine::CompiledStep with_predictions(engine::StepInput& in, const QJsonArray& values, const QString& named,
                                      const QString& new_col) {
  auto& eng = engine::Engine::instance();
  auto pred_df = predictions_frame(values, named);
  auto t = eng.table_of(in.con, *pred_df);
  // The label and position columns are carried over from the previous rows, so the result keeps
  // their labels and order.
  QStringList select{QStringLiteral("p.") + engine::quote_identifier(engine::LABEL_COL),
                     QStringLiteral("p.") + engine::quote_identifier(engine::POS_COL)};
  bool replaced = false;
  for (const auto& c : in.prev.columns()) {
    // A column of the same name is replaced where it stands; a new name goes to the end of the
    // list.
    if (c.name == new_col) {
      select << QStringLiteral("v.pred_value AS %1").arg(engine::quote_identifier(new_col));
      replaced = true;
    } else {
      select << QStringLiteral("p.") + engine::quote_identifier(c.name);
    }
  }
  if (!replaced) select << QStringLiteral("v.pred_value AS %1").arg(engine::quote_identifier(new_col));
  engine::CompiledStep out;
  // Both sides are numbered from 1 in position order and joined on that number, so gaps in the
  // previous positions do no harm: positions 0, 4 and 9 meet predictions 1, 2 and 3. The four
  // texts go into one arg call, which replaces all markers in a single pass; chained calls would
  // also replace a "%2" inside a column name.
  out.sql = QStringLiteral(
                "SELECT %1 FROM (SELECT *, row_number() OVER (ORDER BY %2) AS pred_row_no FROM %3) p "
                "JOIN (SELECT pred_value, row_number() OVER (ORDER BY %2) AS pred_row_no FROM %4) v "
                "ON p.pred_row_no = v.pred_row_no ORDER BY p.%2")
                .arg(select.join(QStringLiteral(", ")), engine::quote_identifier(engine::POS_COL),
                     in.prev.quoted_name(), t->quoted_name());
  out.in_order = true;
  // The SQL reads the prediction table by name, so its handle travels with the compiled step.
  out.tables.push_back(t);
  return out;
}

// All checks of host, token and column lists come before the first request, so a step with bad
// parameters sends no data. The step itself is const; a changed token can leave only through the
// returned parameters.
engine::CompiledStep compile_predict_api(engine::StepInput& in, const Step& step) {
  const auto& p = step.step_params;
  const QString base = p.value_or(StepParam::PREDICT_API_URL, QString()).toString().trimmed();
  const QString host = PredictApiStep::host_of(base);
  if (host.isEmpty()) throw InvalidInputError(QStringLiteral("PREDICT_API_URL is not a URL: %1").arg(base));
  // Rows go only to the hosting of a signed-in service (on a worker: one the application vouched for).
  if (!PredictApiStep::allowed_hosts().contains(host))
    throw InvalidInputError(QStringLiteral("%1 is not a signed-in model service").arg(host));
  QString token = p.value_or(StepParam::PREDICT_API_TOKEN, QString()).toString();
  bool renewed = false;
  if (token.isEmpty()) throw InvalidInputError(PredictApiStep::TOKEN_UNREADABLE);
  // At least 1, since a batch of 0 would never move the loop in predictions forward.
  const int batch = std::max(1, p.value_or(StepParam::PREDICT_API_BATCH_SIZE, 1000).toInt());
  const QStringList cols = p.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList();
  const QStringList model_cols = p.value_or(StepParam::MODEL_COLUMN_LIST, QStringList()).toStringList();
  // predict_input indexes the model names by the chosen columns, so the lengths must agree. Model
  // names without chosen columns fail here as well.
  if (!model_cols.isEmpty() && model_cols.size() != cols.size())
    throw InvalidInputError(QStringLiteral("MODEL_COLUMN_LIST names %1 columns for %2 chosen columns")
                                .arg(model_cols.size())
                                .arg(cols.size()));
  QString new_col = p.value_or(StepParam::NEW_COLUMN_NAME, QString()).toString();
  if (new_col.isEmpty()) new_col = QStringLiteral("prediction");
  const PredictInput input = predict_input(in, cols, model_cols);
  const QUrl url(base.endsWith(QLatin1Char('/')) ? base + QStringLiteral("predict")
                                                 : base + QStringLiteral("/predict"));
  QString named;
  const QJsonArray values = predictions(input, url, host, p, batch, token, renewed, &named);
  engine::CompiledStep out = with_predictions(in, values, named, new_col);
  // The parameters are returned only when the token changed, as a full copy with that one entry
  // replaced.
  if (renewed) {
    out.step_params = p;
    out.step_params->insert(StepParam::PREDICT_API_TOKEN, token);
  }
  return out;
}

// The initialiser registers the compiler as a side effect when static objects are set up; nothing
// reads the bool, hence maybe_unused.
[[maybe_unused]] const bool registered = [] {
  engine::StepCompiler::register_compiler(StepType::PREDICT_API, compile_predict_api, [](const Step&) { return true; });
  return true;
}();

}  // namespace

// Reduces a URL to scheme, host and port, the form in which hosts are compared here. Letter case
// and path drop out, and the default port is written in, so an https URL without a port equals one
// with 443. Schemes other than https default to 80. Text without a host gives an empty string,
// which callers treat as no host.
QString PredictApiStep::host_of(const QString& url) {
  const QUrl u(url.trimmed());
  if (!u.isValid() || u.host().isEmpty()) return {};
  const int port = u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
  return QStringLiteral("%1://%2:%3").arg(u.scheme().toLower(), u.host().toLower()).arg(port);
}

namespace {
struct Vouched {
  TimedMutex mutex{QStringLiteral("PredictApiStep.vouched")};
  QStringList hosts;
};
// A function-local static is built on first use, so it does not depend on the order in which
// static objects are set up.
Vouched& vouched() {
  static Vouched v;
  return v;
}
}  // namespace

// Replaces the earlier list rather than adding to it. Entries that are not URLs and repeats are
// dropped, and the new list is built before the lock is taken, so the lock covers only the
// assignment.
void PredictApiStep::set_vouched_hosts(const QStringList& hosts) {
  QStringList out;
  for (const QString& h : hosts) {
    const QString n = host_of(h);
    if (!n.isEmpty() && !out.contains(n)) out << n;
  }
  auto& v = vouched();
  TimedLock lock(v.mutex);
  v.hosts = out;
}

QStringList PredictApiStep::vouched_hosts() {
  auto& v = vouched();
  TimedLock lock(v.mutex);
  // Returns a copy made under the lock, so the caller can go through it while another thread sets
  // a new list.
  return v.hosts;
}

std::optional<QString> PredictApiStep::renew_refused_token(const StepParams& p) {
  const QString base = p.value_or(StepParam::PREDICT_API_URL, QString()).toString().trimmed();
  const QString host = host_of(base);
  const QString token = p.value_or(StepParam::PREDICT_API_TOKEN, QString()).toString();
  // A host that is only vouched for does not qualify, because a new token can be fetched only with
  // a sign-in stored here.
  if (host.isEmpty() || token.isEmpty() || !signed_in_hosts().contains(host)) return std::nullopt;
  // The model's own address answers its description: the token is checked, no row is sent.
  ServiceRequest req;
  req.url = QUrl(base);
  req.bearer = token.toUtf8();
  req.timeout_ms = REQUEST_TIMEOUT_MS;
  // Only a 401 leads to a renewal. A working token, another error or an unreachable service
  // (status 0) gives none and leaves the token as it is. fresh_read_token may throw, and that
  // reaches the caller.
  if (ServiceHttp::send_once(req).status != 401) return std::nullopt;
  return fresh_read_token(host, p.value_or(StepParam::PREDICT_API_MODEL_ID, 0).toLongLong());
}

QStringList PredictApiStep::allowed_hosts() { return signed_in_hosts() + vouched_hosts(); }

QStringList PredictApiStep::signed_in_hosts() {
  QStringList out;
  for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get()) {
    // The try stands inside the loop, so an entry that cannot be read is skipped and the hosts
    // after it are still listed.
    try {
      const QString h = host_of(K8sConfig::from_map(m)->host_url());
      if (!h.isEmpty()) out << h;
    } catch (const std::exception&) {
    }
  }
  return out;
}

}  // namespace tavrixcore
