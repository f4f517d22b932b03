#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/tvx_thread.h"

namespace tavrixcore {
class K8sRegion;
class WorksheetManager;
}  // namespace tavrixcore

// Asks the GPT code-generation service of a Kubernetes-hosted service region for Python or SQL code that answers
// a question about the worksheet's data. One request per job, through a console client made for it.
class GptThread : public TVXThread {
  Q_OBJECT

 public:
  inline static const QString NO_REGION_MSG =
      QStringLiteral("A Tavrix AI Service based Cloud Worker is required for GPT");

  // (code text, result) for a question, a language ("python" or "sql") and the sample; may throw.
  using GptCall = std::function<std::pair<QString, tavrixcore::OPResult>(
      const std::shared_ptr<tavrixcore::K8sRegion>& region, const QString& user_query, const QString& code_language,
      const std::optional<QString>& sample_data)>;
  // Replace the service call of every later job, and the region choice, when set (tests).
  inline static GptCall gpt_call_for_tests;
  inline static std::function<std::shared_ptr<tavrixcore::K8sRegion>()> region_for_tests;

  // region: the region to ask, chosen by the code tab on the user-interface thread; null when there is none.
  GptThread(QObject* parent, std::shared_ptr<tavrixcore::WorksheetManager> wsm, const QString& user_query,
            const QString& code_language = QStringLiteral("python"), std::optional<QString> sample_data = std::nullopt,
            const QString& success_msg = {}, bool apply_after_finish = false, const QString& error_msg = {},
            std::shared_ptr<tavrixcore::K8sRegion> region = nullptr);

  // The region a GPT request of this worksheet goes to: its worker's region when that is a Kubernetes-hosted
  // one, else the Cloud Worker manager's preferred one; null when there is none.
  static std::shared_ptr<tavrixcore::K8sRegion> choose_region(const std::shared_ptr<tavrixcore::WorksheetManager>& wsm);

  std::shared_ptr<tavrixcore::WorksheetManager> wsm;
  QString user_query;
  QString code_language;
  std::optional<QString> sample_data;
  bool apply_after_finish = false;
  std::optional<QString> generated_code;
  std::shared_ptr<tavrixcore::K8sRegion> region;
  // Set when the request could not be made because no region exists.
  bool no_region = false;

 protected:
  void _run() override;
};
