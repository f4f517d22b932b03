#include "tavrixcore/cloud_def/node_state.h"

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
constexpr EnumTextName<NodeState> kStates[] = {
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

QString value(NodeState state) { return enum_text(kStates, state).value_or(QStringLiteral("unknown")); }

QString name(NodeState state) {
  return enum_text(kStates, state, &EnumTextName<NodeState>::name).value_or(QStringLiteral("UNKNOWN"));
}

NodeState NodeState_from_string(const QString& text) {
  if (const auto state = enum_from_text(kStates, text)) return *state;
  if (const auto state = enum_from_text(kStates, text, Qt::CaseSensitive, &EnumTextName<NodeState>::name))
    return *state;
  throw InvalidInputError(QStringLiteral("Unknown worker state: %1").arg(text));
}

}  // namespace tavrixcore
