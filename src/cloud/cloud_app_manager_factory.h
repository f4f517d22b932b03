#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "cloud/cloud_app_manager.h"

// Holds the one CloudAppManager of the process.
class CloudAppManagerFactory {
 public:
  CloudAppManagerFactory() = delete;

  // Creates the manager with parent on the first call; later calls return the same manager.
  static CloudAppManager* create_singleton(QWidget* parent);
  // The manager made by create_singleton, or null before it.
  static CloudAppManager* get_singleton();

 private:
  static QPointer<CloudAppManager>& _instance();
};
