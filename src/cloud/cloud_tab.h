#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSpacerItem>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

#include "shell/tab.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_def/timed_mutex.h"

class CloudAppManager;
class TVXCloudNodeTreeElement;
class TVXCloudNodeTreeModel;

// The one Cloud Workers tab: a region combo above the tree of the chosen region's workers, and every worker
// command as a toolbar button and an entry of the "Cloud" menu. It keeps no worker data: it asks the Cloud
// Worker manager at each redraw, redraws on the manager's regions-changed and workers-changed events and
// hands every command to one manager operation. User-interface thread.
class CloudTab : public Tab {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;

  // Region kinds (CloudRegion::cloud) for which each governed action is shown; other actions always show.
  static const QMap<QString, QSet<QString>>& action_visibility();

  inline static const QString PLEASE_SELECT = QStringLiteral("Please select");
  inline static const QString LOCAL_CONTAINER_TEXT = QStringLiteral("Local Container");
  inline static const QString REGIONS_ERROR = QStringLiteral(
      "An error occurred while loading cloud regions configuration. \n\nPlease open settings and configure again. If "
      "the problem persists, please close the app, delete .tavrix > core.conf file in your home directory and "
      "restart the app.");
  // The provider's guide on attaching a worker's volume to another machine.
  inline static const QUrl REPLICATION_GUIDE_URL =
      QUrl(QStringLiteral("https://docs.aws.amazon.com/ebs/latest/userguide/ebs-attaching-volume.html"));

  // The modal item choice (parent, title, label, items): the chosen text, or none when cancelled. Defaults to
  // QInputDialog::getItem with the first item current and the list not editable; tests replace it.
  using ItemChooser =
      std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QStringList&)>;
  inline static ItemChooser choose_item;
  // Opens a page in the default browser; tests replace it.
  inline static std::function<void(const QUrl&)> open_url;

  CloudTab(int tab_id, const QString& tab_name, TabState state = TabState::UNKNOWN);
  ~CloudTab() override;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;

  std::optional<RegionPtr> last_selected_region() const;
  void set_last_selected_region(const RegionPtr& region);
  void refresh_node_views();

  void on_reset_toolbar_actions() override;
  QStringList get_mainwnd_actions_to_hide() override;
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions() override;

  RegionPtr selected_region() const;

  // Also called by the tab manager (by name) to open the tab and launch at once.
  Q_INVOKABLE void on_launch();

  CloudAppManager* cloud_node_mgr = nullptr;

  QPointer<QVBoxLayout> primary_v_layout;
  QPointer<QHBoxLayout> horizontal_layout;
  QPointer<QLabel> header_label;
  QSpacerItem* horizontalSpacer = nullptr;
  QPointer<QLabel> region_label;
  QPointer<QComboBox> cloud_region_combo;
  QPointer<QTreeView> nodes_tree_view;
  // The tab's status line: what was done at start with workers an ended application left running.
  QPointer<QLabel> status_label;

 protected:
  void _create_actions() override;
  void _create_widgets() override;

  void _create_event_handlers();
  bool _region_combo_items_are_up_to_date(const QList<RegionPtr>& regions) const;
  void _on_regions_changed();
  void _refresh_region_list();
  void _on_cloud_nodes_changed();
  void _show_status_line();
  void _on_region_combo_changed();

  // Throws LockTimeoutError when another refresh keeps the tree for 3 seconds.
  void _refresh_nodes_tree_view();
  void _show_or_hide_disk_stats_for_selected_region();
  // Fits a column to its contents plus the padding.
  void _fit_column(int column);
  // A width fitted to contents plus its padding: a tenth, at most 20 pixels.
  static int _padded_width(int width);
  // Whether `elements` list the shown workers, row by row, under the same names.
  static bool _same_workers(const TVXCloudNodeTreeModel& shown,
                            const QList<std::shared_ptr<TVXCloudNodeTreeElement>>& elements);

  NodePtr _get_selected_node() const;
  // Runs act on the selected worker; without one (with ready_only, without a ready one) tells `missing`.
  void _on_selected_node(const QString& missing, const std::function<void(const NodePtr&)>& act,
                         bool ready_only = false);
  void _on_start_or_reboot(bool reboot);
  void _on_start();
  void _on_reboot();
  void _on_reset();
  void _on_stop();
  void _on_terminate();
  void _on_reload();
  void _on_node_log();
  void _on_replicate();
  NodePtr _select_target_node_for_replication(const NodePtr& source_node);
  void _on_ssh();
  void _on_notebook();
  void _on_mlflow();

  void _create_ui_elements();

  tavrixcore::TimedMutex _refresh_nodes_tree_view_lock{QStringLiteral("cloud nodes tree view")};

 private:
  friend struct CloudTabTestAccess;
};
