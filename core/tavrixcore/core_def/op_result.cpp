/*
 * Builds operation outcomes and carries them through JSON. The constructor settles success, error
 * and status from whatever the caller gave and can fold in the exception being handled; ok(),
 * fail() and from_exception() are short routes into it. set_success() keeps the three state fields
 * in agreement, whereas from_json() copies them one by one as received. Error codes travel by name
 * through one table that serves both directions.
 */
#include "tavrixcore/core_def/op_result.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
// A code without a row here is written as "INTERNAL", and its own name is refused when read, so a
// new enumerator needs a row as well.
constexpr EnumText<OPResultErrorCode> kCodeNames[] = {
    {OPResultErrorCode::NONE, "NONE"},
    {OPResultErrorCode::ACCESS_DENIED, "ACCESS_DENIED"},
    {OPResultErrorCode::UNAUTHORIZED, "UNAUTHORIZED"},
    {OPResultErrorCode::NOT_FOUND, "NOT_FOUND"},
    {OPResultErrorCode::WEBS_ERROR, "WEBS_ERROR"},
    {OPResultErrorCode::TIMEOUT, "TIMEOUT"},
    {OPResultErrorCode::BUSY, "BUSY"},
    {OPResultErrorCode::CANCELLED, "CANCELLED"},
    {OPResultErrorCode::INVALID_INPUT, "INVALID_INPUT"},
    {OPResultErrorCode::NOT_SUPPORTED, "NOT_SUPPORTED"},
    {OPResultErrorCode::NOT_CONFIGURED, "NOT_CONFIGURED"},
    {OPResultErrorCode::MISSING_DRIVER, "MISSING_DRIVER"},
    {OPResultErrorCode::UNTRUSTED_CODE, "UNTRUSTED_CODE"},
    {OPResultErrorCode::CLOSED, "CLOSED"},
    {OPResultErrorCode::CAPACITY_NOT_AVAILABLE, "CAPACITY_NOT_AVAILABLE"},
    {OPResultErrorCode::INTERNAL, "INTERNAL"},
};
}  // namespace

QString to_string(OPResultErrorCode code) { return enum_text(kCodeNames, code).value_or(QStringLiteral("INTERNAL")); }

OPResultErrorCode OPResultErrorCode_from_string(const QString& text) {
  if (const auto code = enum_from_text(kCodeNames, text)) return *code;
  throw InvalidInputError(QStringLiteral("Unknown error code: %1").arg(text));
}

OPResult::OPResult() = default;

// An UNAUTHORIZED code switches is_unauthorized on even when the caller did not set the flag.
OPResult::OPResult(const OPResultInit& init)
    : warning(init.warning),
      user_error(init.user_error),
      is_unauthorized(init.is_unauthorized || init.error_code == OPResultErrorCode::UNAUTHORIZED),
      error_code(init.error_code),
      msg(init.msg),
      details(init.details) {
  // The test is for null, not empty: an empty message that was set still gets its own line in
  // msgs.
  if (!msg.isNull()) msgs << msg;
  // An explicit success outranks the error flag, which outranks the status text. With none of them
  // the result stays "unknown", with success and error both false.
  if (init.success.has_value()) {
    set_success(*init.success);
  } else if (init.error || init.status == QLatin1String("error")) {
    set_success(false);
  } else if (init.status == QLatin1String("success")) {
    set_success(true);
  }
  // std::current_exception() is null outside a handler, so exc_info set there adds nothing.
  if (init.exc_info && std::current_exception()) {
    const auto [type, text] = Err::current_exception_text();
    exc_type = type;
    exc_text = text;
    const QString line = type + QStringLiteral(": ") + text;
    const QString extra = Err::current_exception_details();
    QString add = line;
    if (!extra.isEmpty()) add += QLatin1Char('\n') + extra;
    // Details given by the caller come first and the exception follows on a new line, for example
    // "while saving", then "SomeError: disk full", then any extra details.
    details = details.isEmpty() ? add : details + QLatin1Char('\n') + add;
    // Users read the message; the class name stays in details, exc_type and the log.
    if (!init.exc_msg_in_details_only) {
      const QString shown = Err::user_text(type, text);
      msgs << shown;
      // A message from the caller stays the headline; the exception text replaces it only when it
      // is null, but is added to msgs in both cases.
      if (msg.isNull()) msg = shown;
    }
    // A caught exception turns the result into a failure even if status said "success"; only an
    // explicit success value is left as it was.
    if (!init.success.has_value()) set_success(false);
  }
}

OPResult OPResult::ok(const QString& m) { return OPResult({.success = true, .msg = m}); }

OPResult OPResult::fail(const QString& m, const QString& d, OPResultErrorCode code) {
  return OPResult({.success = false, .msg = m, .details = d, .error_code = code});
}

// Has to run inside the catch block. Called elsewhere it still gives a failure, but with no
// exception type or text.
OPResult OPResult::from_exception(const QString& m, OPResultErrorCode code) {
  return OPResult({.success = false, .msg = m, .exc_info = true, .error_code = code});
}

// Change the outcome through this method, because writing success alone would leave error and
// status telling a different story.
void OPResult::set_success(bool ok) {
  success = ok;
  error = !ok;
  status = ok ? QStringLiteral("success") : QStringLiteral("error");
}

bool OPResult::is_unknown() const { return status == QLatin1String("unknown"); }

QString OPResult::msgs_text() const { return msgs.join(QLatin1Char('\n')); }

// The first message becomes the headline and later ones just add lines, so after "A" and "B" msg
// is "A" and msgs_text() is "A", a line break, "B".
void OPResult::add_msg(const QString& m) {
  if (msg.isNull()) msg = m;
  msgs << m;
}

QJsonObject OPResult::to_json() const {
  QJsonObject o;
  o[QStringLiteral("status")] = status;
  o[QStringLiteral("success")] = success;
  o[QStringLiteral("error")] = error;
  o[QStringLiteral("warning")] = warning;
  o[QStringLiteral("user_error")] = user_error;
  o[QStringLiteral("is_unauthorized")] = is_unauthorized;
  o[QStringLiteral("error_code")] = to_string(error_code);
  // Null texts are left out of the object, while an empty text that was set is written.
  if (!msg.isNull()) o[QStringLiteral("msg")] = msg;
  if (!details.isNull()) o[QStringLiteral("details")] = details;
  o[QStringLiteral("msgs")] = QJsonArray::fromStringList(msgs);
  if (!exc_type.isEmpty()) o[QStringLiteral("exc_type")] = exc_type;
  if (!exc_text.isEmpty()) o[QStringLiteral("exc_text")] = exc_text;
  return o;
}

OPResult OPResult::from_json(const QString& json_text) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json_text.toUtf8(), &err);
  // Text that is not JSON and JSON that is not an object, such as an array, both come back as a
  // failed result instead of an exception.
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    return fail(QStringLiteral("Malformed result received"), err.errorString(), OPResultErrorCode::INTERNAL);
  return from_json(doc.object());
}

OPResult OPResult::from_json(const QJsonObject& o) {
  OPResult r;
  // A missing status reads as "unknown", and missing flags read as false. Nothing is derived from
  // the other fields here.
  r.status = o.value(QStringLiteral("status")).toString(QStringLiteral("unknown"));
  r.success = o.value(QStringLiteral("success")).toBool();
  r.error = o.value(QStringLiteral("error")).toBool();
  r.warning = o.value(QStringLiteral("warning")).toBool();
  r.user_error = o.value(QStringLiteral("user_error")).toBool();
  r.is_unauthorized = o.value(QStringLiteral("is_unauthorized")).toBool();
  try {
    r.error_code =
        OPResultErrorCode_from_string(o.value(QStringLiteral("error_code")).toString(QStringLiteral("NONE")));
  } catch (const Error&) {
    // A code name this build does not know must not lose the rest of the result, so it becomes
    // INTERNAL; an absent code reads as NONE.
    r.error_code = OPResultErrorCode::INTERNAL;
  }
  if (o.contains(QStringLiteral("msg"))) r.msg = o.value(QStringLiteral("msg")).toString();
  if (o.contains(QStringLiteral("details"))) r.details = o.value(QStringLiteral("details")).toString();
  for (const auto& v : o.value(QStringLiteral("msgs")).toArray()) r.msgs << v.toString();
  r.exc_type = o.value(QStringLiteral("exc_type")).toString();
  r.exc_text = o.value(QStringLiteral("exc_text")).toString();
  return r;
}

}  // namespace tavrixcore
