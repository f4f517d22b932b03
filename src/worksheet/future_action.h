#pragma once

#include <QVariantMap>
#include <optional>

#include "worksheet/future_action_type.h"

// A follow-up queued on a worksheet tab, carried out after a later local step run.
struct FutureAction {
  explicit FutureAction(FutureActionType future_action_type_in,
                        const std::optional<QVariantMap>& extra_params_in = std::nullopt)
      : future_action_type(future_action_type_in), extra_params(extra_params_in) {}

  FutureActionType future_action_type;
  std::optional<QVariantMap> extra_params;
};
