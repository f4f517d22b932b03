#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/steps/step_params.h"

namespace tavrixcore {

// PREDICT_API: the chosen columns sent in batches of JSON records to a signed-in service's model hosting.
class PredictApiStep {
 public:
  // The hosts of the signed-in services ("scheme://host:port", lower case).
  static QStringList signed_in_hosts();
  // A worker has no sign-in of its own: the application vouches for its signed-in hosts with each batch of steps
  // it sends, and each batch replaces the hosts the batch before gave. Hosts only, never a token.
  static void set_vouched_hosts(const QStringList& hosts);
  static QStringList vouched_hosts();
  // Where a step may send rows: the signed-in hosts and the vouched ones.
  static QStringList allowed_hosts();
  // For a step a worker is to run (it holds no sign-in): when the model service refuses the step's read token
  // (expired), one fresh token of the same model from this application's sign-in; nullopt when the token is
  // accepted or the host is not signed in here. A renewal the service refuses throws OperationError.
  static std::optional<QString> renew_refused_token(const StepParams& params);
  // "scheme://host:port" of a URL, lower case; "" for a URL without a host.
  static QString host_of(const QString& url);
  inline static const QString TOKEN_UNREADABLE =
      QStringLiteral("The model service token could not be read; choose the model again with Predict");
};

}  // namespace tavrixcore
