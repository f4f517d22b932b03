// Shared pieces of the source page tests: a Cloud Worker manager stand-in that lists the workers a test gives
// it and records launch and reload requests, ready workers, and a recorder of the message boxes shown.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_worker_node_widget.h"
#include "forms/form_classes.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"

namespace source_page_fixture {

class StandInCloudManager : public CloudAppManager {
 public:
  explicit StandInCloudManager(QWidget* parent) : CloudAppManager(parent) {}
  QList<NodePtr> get_node_list(const RegionPtr& /*region*/) const override { return nodes; }
  void refresh_nodes_async(const RegionPtr& /*region*/, std::optional<int> = {}, std::optional<int> = {},
                           bool = true) override {
    ++reloads;
  }
  void launch_with_dialog(const RegionPtr& /*region*/, const QString& = {}, const QString& = {}) override {
    ++launches;
  }
  void refresh_node_system_stat(const NodePtr& /*node*/) override {}
  // Replaces the region's workers and announces the change.
  void set_nodes(const QList<NodePtr>& list, const RegionPtr& region) {
    nodes = list;
    events.on_cloud_nodes_changed(region);
  }

  QList<NodePtr> nodes;
  int reloads = 0;
  int launches = 0;
};

inline std::shared_ptr<tavrixcore::CloudNode> ready_node(const QString& uuid,
                                                         const std::shared_ptr<tavrixcore::CloudRegion>& region) {
  tavrixcore::CloudNodeData d;
  d.uuid = uuid;
  d.instance_id = QStringLiteral("i-") + uuid;
  d.name = QStringLiteral("Worker-") + uuid;
  d.region = region;
  d.state = tavrixcore::NodeState::RUNNING;
  d.ready = true;
  return std::make_shared<tavrixcore::CloudNode>(d);
}

inline std::shared_ptr<tavrixcore::CloudRegion> test_region() {
  return std::make_shared<tavrixcore::AWSRegion>(QStringLiteral("us-east-1"), QStringLiteral("US East"));
}

// Picks the combo entry whose item data is the given marker text (LAUNCH_NEW, RELOAD) or worker.
inline void pick_entry(Exp2WorkerNodeWidget& wn, const QString& marker) {
  QComboBox* combo = wn.ui->worker_node_combo;
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemData(i).toString() == marker) {
      combo->setCurrentIndex(i);
      return;
    }
  }
}

// Picks the entry of the worker with that uuid, as the user would.
inline void pick_node(Exp2WorkerNodeWidget& wn, const QString& uuid) {
  QComboBox* combo = wn.ui->worker_node_combo;
  for (int i = 0; i < combo->count(); ++i) {
    const auto node = combo->itemData(i).value<std::shared_ptr<tavrixcore::CloudNode>>();
    if (node && node->uuid() == uuid) {
      combo->setCurrentIndex(i);
      return;
    }
  }
}

// Presses the page's OK or Cancel as the user does: the button must be shown on the page and enabled.
inline void press(Exp2ConnMgr& page, QDialogButtonBox::StandardButton which) {
  QVERIFY(page.conn_widget && page.conn_widget->action_buttons_widget);
  QPushButton* button = page.conn_widget->action_buttons_widget->ui->button_box->button(which);
  QVERIFY(button);
  QVERIFY(button->isVisibleTo(page.conn_widget));
  QVERIFY(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
}

using Box = tavrix_test::ShownBox;

// Records every box and answers OK (or `answer`) when the box has that button.
class BoxRecorder : public tavrix_test::BoxRecorder {
 public:
  BoxRecorder() : tavrix_test::BoxRecorder(QMessageBox::Ok) {}
  QList<Box> with_text(const QString& text) const {
    QList<Box> out;
    for (const Box& b : boxes)
      if (b.text == text) out << b;
    return out;
  }
};

}  // namespace source_page_fixture
