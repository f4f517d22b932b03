#pragma once

#include <QString>
#include <memory>

class QObject;
class QWidget;

namespace tavrixcore {
class CloudNode;
class CloudRegion;
}  // namespace tavrixcore

// What the tab manager asks of the Cloud Worker manager: the record it holds now of a worker.
class CloudWorkerLookup {
 public:
  virtual ~CloudWorkerLookup() = default;
  // The manager's current record of the worker (with its latest figures); null when it knows none.
  virtual std::shared_ptr<tavrixcore::CloudNode> find_node_by_instance_id(
      const QString& instance_id, const std::shared_ptr<tavrixcore::CloudRegion>& region) const = 0;
};

// What the main window asks of the Cloud Worker manager, which lives above the shell.
class CloudWorkerManagerAccess {
 public:
  virtual ~CloudWorkerManagerAccess() = default;
  // Creates the process-wide manager with parent on the first call; later calls return the same one.
  virtual QObject* create_manager(QWidget* parent) = 0;
  // The manager made by create_manager; null before.
  virtual QObject* get_manager() const = 0;
  // The workers the manager knows of, in every region.
  virtual int known_worker_count() const = 0;
  // Stops the workers this session started where the user asked for it; run once at shut-down.
  virtual void clean_up_workers_for_all_regions() = 0;
};

// The dialogs the shell's commands open, which live above the shell.
class ShellDialogs {
 public:
  virtual ~ShellDialogs() = default;
  virtual void show_about(QWidget* parent) = 0;
  // Shows text read-only with a save button; true when the user pressed it.
  virtual bool show_log(QWidget* parent, const QString& text, const QString& title) = 0;
  // The settings dialog, modal, on the given panel; true when the user saved.
  virtual bool show_settings(QWidget* parent, const QString& view_tab_name) = 0;
  // A settings dialog that applies configuration text from a file, shown without blocking and deleted when closed.
  virtual void show_settings_with_config(QWidget* parent, const QString& auto_config, const QString& view_tab_name) = 0;
};

// The shell's services, installed once at start-up (tests install fakes). A service not installed does nothing:
// no Cloud Worker manager is made and no dialog opens.
struct ShellServices {
  std::unique_ptr<CloudWorkerManagerAccess> cloud_workers;
  std::unique_ptr<ShellDialogs> dialogs;
};

ShellServices& shell_services_glbl();
