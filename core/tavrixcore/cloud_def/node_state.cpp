#include "tavrixcore/cloud_def/node_state.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
struct StateText {
  NodeState state;
  const char* value;
  const char* name;
};
constexpr StateText kStates[] = {
    {NodeState::PENDING, "pending", "PENDING"},
    {NodeState::STARTING, "starting", "STARTING"},
    {NodeState::RUNNING, "running", "RUNNING"},
    {NodeState::STOPPING, "stopping", "STOPPING"},
    {NodeState::STOPPED, "stopped", "STOPPED"},
    {NodeState::SHUTTING_DOWN, "shutting-down", "SHUTTING_DOWN"},
    {NodeState::TERMINATED, "terminated", "TERMINATED"},
    {NodeState::CAPACITY_NOT_AVAILABLE, "capacity-not-available", "CAPACITY_NOT_AVAILABLE"},
};
}  // namespace

QString value(NodeState state) {
  for (const auto& s : kStates)
    if (s.state == state) return QString::fromLatin1(s.value);
  return QStringLiteral("unknown");
}

QString name(NodeState state) {
  for (const auto& s : kStates)
    if (s.state == state) return QString::fromLatin1(s.name);
  return QStringLiteral("UNKNOWN");
}

NodeState NodeState_from_string(const QString& text) {
  for (const auto& s : kStates)
    if (text == QLatin1String(s.value) || text == QLatin1String(s.name)) return s.state;
  throw InvalidInputError(QStringLiteral("Unknown worker state: %1").arg(text));
}

}  // namespace tavrixcore
