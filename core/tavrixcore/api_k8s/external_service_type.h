#pragma once

namespace tavrixcore {

// The services of a Kubernetes-hosted region that the application shows as web pages.
enum class ExternalServiceType : int { JUPYTER_LAB = 0, MLFLOW = 1, AIRFLOW = 2 };

}  // namespace tavrixcore
