#pragma once

#include <QSet>

namespace tavrixcore {

// The services of a Kubernetes-hosted region that the application shows as web pages.
enum class ExternalServiceType : int { JUPYTER_LAB = 0, MLFLOW = 1, AIRFLOW = 2 };

// Services that keep their own sign-in and windows: on a hosted service they open in the system browser.
inline const QSet<ExternalServiceType> KNOWN_COMPLEX_WEB_SERVICES = {ExternalServiceType::JUPYTER_LAB};

}  // namespace tavrixcore
