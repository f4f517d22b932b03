/*
 * Converts a log entry to JSON and back, and tells whose entry it is. An absent user or time is
 * written as null and read back as absent, so the two directions mirror each other; times keep
 * millisecond precision.
 */
#include "tavrixcore/ws/activity_log.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

// An entry without a user belongs to nobody, not even to an empty user name.
bool ActivityLog::belongs_to(const QString& user_name) const {
  return activity_username.has_value() && *activity_username == user_name;
}

QJsonObject ActivityLog::to_json() const {
  return QJsonObject{
      {QStringLiteral("activity_text"), activity_text},
      {QStringLiteral("activity_username"),
       activity_username ? QJsonValue(*activity_username) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("log_time"),
       log_time ? QJsonValue(log_time->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("activity_state"), to_string(activity_state)},
      {QStringLiteral("is_comment"), is_comment},
      {QStringLiteral("is_sys_log"), is_sys_log},
  };
}

ActivityLog ActivityLog::from_json(const QJsonObject& o) {
  ActivityLog a;
  a.activity_text = o.value(QStringLiteral("activity_text")).toString();
  const QJsonValue user = o.value(QStringLiteral("activity_username"));
  if (user.isString()) a.activity_username = user.toString();
  const QJsonValue time = o.value(QStringLiteral("log_time"));
  // A missing, null or non-text time leaves log_time unset; only text that does not parse is an
  // error.
  if (time.isString()) {
    const QDateTime t = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    if (!t.isValid()) throw InvalidInputError(QStringLiteral("Malformed activity time: %1").arg(time.toString()));
    a.log_time = t;
  }
  // A missing state reads as INFO, while an unknown name throws.
  a.activity_state =
      ActivityState_from_string(o.value(QStringLiteral("activity_state")).toString(QStringLiteral("INFO")));
  a.is_comment = o.value(QStringLiteral("is_comment")).toBool();
  a.is_sys_log = o.value(QStringLiteral("is_sys_log")).toBool();
  return a;
}

}  // namespace tavrixcore
