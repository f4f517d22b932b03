#pragma once

#include <QObject>

// The process's manager of Cloud Workers. This build manages no workers yet: it knows no regions and
// no workers, so there is nothing to clean up at shut-down.
class CloudAppManager : public QObject {
  Q_OBJECT

 public:
  explicit CloudAppManager(QObject* parent = nullptr);

  // Ends the application's processes on every known worker; a failure for one worker does not stop the others.
  void clean_up_workers_for_all_regions();
  // Number of workers the manager knows.
  int known_worker_count() const { return 0; }
  // Number of cloud regions the manager knows; none in this build.
  int known_region_count() const { return 0; }

  // True when cloud use is set up (a region is known). Otherwise asks whether to go online, opens the
  // settings on Yes, and answers false either way.
  bool verify_wn_is_active();
  inline static const QString ONLINE_QUESTION =
      QStringLiteral("You need to be online for this operation.\n\nWould you like to go online?");
  // Number of Kubernetes service configurations (AI services) the manager knows; none in this build.
  int known_k8s_config_count() const { return 0; }
  // True when an AI service is configured. Otherwise asks whether to go online (to the AI cloud when other
  // regions exist), opens the settings on Yes, and answers false either way.
  bool verify_k8s_is_active();
  inline static const QString AI_SERVICE_QUESTION = QStringLiteral(
      "You need an online AI service for this operation.\n\nWould you like to use Tavrix AI Cloud with AI services?");

 private:
  // The "Online" question; on Yes the settings open.
  void _ask_to_go_online(const QString& msg);
};
