#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "cloud/cloud_app_manager.h"

// Holds the one CloudAppManager of the process.
class CloudAppManagerFactory {
 public:
  inline static const QString NO_MANAGER = QStringLiteral("Cloud App manager is None");

  CloudAppManagerFactory() = delete;

  // Creates the manager with parent on the first call; later calls return the same manager.
  static CloudAppManager* create_singleton(QWidget* parent);
  // The manager made by create_singleton; throws before it.
  static CloudAppManager* get_singleton();
  // The manager, or null before create_singleton (for callers that may run before start-up).
  static CloudAppManager* find_singleton();
  // Puts manager in the place of the one made by create_singleton (tests use a stand-in); null clears it.
  static void set_singleton(CloudAppManager* manager);

 private:
  static QPointer<CloudAppManager>& _instance();
};
