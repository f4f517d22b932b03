#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore {

// PREDICT_API: the chosen columns sent in batches of JSON records to a signed-in service's model hosting.
class PredictApiStep {
 public:
  // The hosts of the signed-in services ("scheme://host:port", lower case).
  static QStringList signed_in_hosts();
  // "scheme://host:port" of a URL, lower case; "" for a URL without a host.
  static QString host_of(const QString& url);
  inline static const QString TOKEN_UNREADABLE =
      QStringLiteral("The model service token could not be read; choose the model again with Predict");
};

}  // namespace tavrixcore
