#pragma once

#include <QString>

namespace tavrixcore {

enum class NodeState : int {
  PENDING = 0,
  STARTING = 1,
  RUNNING = 2,
  STOPPING = 3,
  STOPPED = 4,
  SHUTTING_DOWN = 5,
  TERMINATED = 6,
  CAPACITY_NOT_AVAILABLE = 7
};

// Display text: "pending", "shutting-down", ...
QString value(NodeState state);
// Member name: "PENDING", "SHUTTING_DOWN", ...
QString name(NodeState state);
// Accepts the display text or the member name; throws InvalidInputError otherwise.
NodeState NodeState_from_string(const QString& text);

}  // namespace tavrixcore
