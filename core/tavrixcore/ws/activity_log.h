#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/ws/activity_state.h"

namespace tavrixcore {

// One line of a worksheet's activity log: a system line or a user's comment.
struct ActivityLog {
  QString activity_text;
  std::optional<QString> activity_username;
  std::optional<QDateTime> log_time;
  ActivityState activity_state = ActivityState::INFO;
  bool is_comment = false;
  bool is_sys_log = false;

  bool belongs_to(const QString& user_name) const;
  bool operator==(const ActivityLog&) const = default;

  QJsonObject to_json() const;  // log_time as ISO 8601 in UTC, so files read the same in every time zone
  // Throws InvalidInputError for malformed values.
  static ActivityLog from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
