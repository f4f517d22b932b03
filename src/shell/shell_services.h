#pragma once

#include <QString>
#include <memory>

#include "foundation/service_slot.h"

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

// What the main window asks of the Cloud Worker manager, which lives above the shell. Not installed (tests that
// need none), no manager is made.
class CloudWorkerManagerAccess : public ServiceSlot<CloudWorkerManagerAccess> {
 public:
  virtual ~CloudWorkerManagerAccess() = default;
  // Creates the process-wide manager with parent on the first call; later calls return the same one.
  virtual QObject* create_manager(QWidget* parent);
  // The manager made by create_manager; null before.
  virtual QObject* get_manager() const;
  // The workers the manager knows of, in every region.
  virtual int known_worker_count() const;
  // Stops the workers this session started where the user asked for it; run once at shut-down.
  virtual void clean_up_workers_for_all_regions();
};

// The dialogs the shell's commands open, which live above the shell. Not installed, no dialog opens.
class ShellDialogs : public ServiceSlot<ShellDialogs> {
 public:
  virtual ~ShellDialogs() = default;
  virtual void show_about(QWidget* parent);
  // Shows text read-only with a save button; true when the user pressed it.
  virtual bool show_log(QWidget* parent, const QString& text, const QString& title);
  // The settings dialog, modal, on the given panel; true when the user saved.
  virtual bool show_settings(QWidget* parent, const QString& view_tab_name);
  // A settings dialog that applies configuration text from a file, shown without blocking and deleted when closed.
  virtual void show_settings_with_config(QWidget* parent, const QString& auto_config, const QString& view_tab_name);
};
