/*
 * Lists the workflows of a region through the console client, first asking for the region's
 * workflow services when no key was given, and turns standard exceptions into a failed result.
 */
#include "tavrixcore/api_k8s/airflow_api_client.h"

#include <QJsonArray>
#include <QUrl>

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

AirflowApiClient::AirflowApiClient(std::shared_ptr<K8sRegion> region, QString workflow_service_key)
    : region_(std::move(region)), workflow_service_key_(std::move(workflow_service_key)) {}

std::pair<QList<AirflowDag>, OPResult> AirflowApiClient::get_dags() {
  try {
    // Built inside the try because its constructor throws for a null region.
    K8sConsoleClient client(region_);
    QString key = workflow_service_key_;
    if (key.isEmpty()) {
      const ServiceAnswer s = client.call("GET", QStringLiteral("/api/workflow_services"), {}, 10000);
      if (!s.ok()) return {{}, s.to_op_result(QStringLiteral("Listing the workflow services"))};
      // On an empty list first() is undefined, which reads on as an empty key; a region without
      // workflow services therefore answers success with no workflows.
      key = s.json.value("workflow_services").toArray().first().toObject().value("key").toString();
      if (key.isEmpty()) return {{}, OPResult::ok()};
    }
    // Encoding keeps a key such as a/b in one path segment, as a%2Fb.
    const ServiceAnswer a = client.call(
        "GET", QStringLiteral("/api/workflow_services/%1/dags").arg(QString::fromLatin1(QUrl::toPercentEncoding(key))),
        {}, 10000);
    if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the workflows"))};
    QList<AirflowDag> out;
    for (const QJsonValue& v : a.json.value("dags").toArray())
      out << AirflowDag{v["dag_id"].toString(), v["description"].toString()};
    return {out, OPResult::ok()};
  } catch (const std::exception&) {
    return {{}, OPResult::from_exception(QStringLiteral("Listing the workflows failed"))};
  }
}

}  // namespace tavrixcore
