#pragma once

#include <QList>
#include <QPair>
#include <QVariant>
#include <optional>

#include "models/tree_element.h"
#include "tavrixcore/cloud_def/node_state.h"

// One Cloud Worker row. Display texts are worked out once at construction; the hash covers the identity
// record, not the free memory and disk figures a statistics refresh changes.
class TVXCloudNodeTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<TVXCloudNodeTreeElement>;

  struct Args {
    tavrixcore::NodeState state = tavrixcore::NodeState::PENDING;
    bool ready = false;
    QString name;
    QString instance_id;
    QString instance_type;
    std::optional<double> cpu_cores;
    std::optional<double> gpu_cores;
    std::optional<double> total_memory_gb;
    std::optional<double> free_memory_gb;
    std::optional<double> free_memory_percentage;
    std::optional<qint64> disk_total;
    std::optional<qint64> disk_free;
    std::optional<double> disk_free_percentage;
    std::optional<int> workers;
    std::optional<int> max_workers;
    QList<Ptr> sub_elements;
  };

  explicit TVXCloudNodeTreeElement(const Args& args);

  // The worker's identity record, in a fixed order.
  QList<QPair<QString, QVariant>> to_dict() const;
  size_t hash_value() const override;

  tavrixcore::NodeState state;
  bool ready;
  QString name;
  QString instance_id;
  QString instance_type;
  double cpu_cores;
  double gpu_cores;
  std::optional<double> total_mem_gb;
  std::optional<double> free_mem_gb;
  std::optional<double> free_mem_percentage;
  std::optional<qint64> disk_total;
  std::optional<qint64> disk_free;
  std::optional<double> disk_free_percentage;
  std::optional<int> workers;
  std::optional<int> max_workers;
  QList<Ptr> sub_elements;

  QString ready_text;
  std::optional<QString> total_mem_text;
  std::optional<QString> free_mem_text;
  std::optional<QString> free_memory_percentage_text;
  std::optional<QString> disk_total_text;
  std::optional<QString> disk_free_text;
  std::optional<QString> disk_free_percentage_text;
};
