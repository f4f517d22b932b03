/*
 * Drives a tab that lists the workers of one cloud region and hands the user's operations to the
 * cloud app manager. open() connects the events, fills the region box and reloads; the widgets
 * must exist by then. Picking a region stores its key, sets the toolbar and reloads, which redraws
 * the tree from the manager's list and then requests an asynchronous refresh. The manager's change
 * events lead back to the same redraw. The box is the one place that holds the selected region:
 * selected_region() resolves its key anew on each call, and the worker operations find their
 * target through it and the tree's current row.
 */
#include "cloud/cloud_tab.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QInputDialog>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "models/tvx_cloud_node_tree_model.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/node_state.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::NodeState;

namespace {

// Returns nullopt on cancel, so the caller can tell a cancelled dialog from a chosen text. The
// list is not editable and starts on its first item.
std::optional<QString> get_item_with_dialog(QWidget* parent, const QString& title, const QString& label,
                                            const QStringList& items) {
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
  if (!ok) return std::nullopt;
  return chosen;
}

}  // namespace

// Maps an action name to the values of region->cloud for which its toolbar button shows. An action
// without a row is left alone by on_reset_toolbar_actions(): "replicate" is hidden for a "local"
// region, while "reload" has no row and keeps its state.
const QMap<QString, QSet<QString>>& CloudTab::action_visibility() {
  static const QMap<QString, QSet<QString>> table{
      {QStringLiteral("start"), {QStringLiteral("AWS"), QStringLiteral("local")}},
      {QStringLiteral("stop"), {QStringLiteral("AWS"), QStringLiteral("local")}},
      {QStringLiteral("reboot"), {QStringLiteral("AWS"), QStringLiteral("local")}},
      {QStringLiteral("replicate"), {QStringLiteral("AWS")}},
  };
  return table;
}

CloudTab::CloudTab(int tab_id, const QString& tab_name, TabState state)
    : Tab(tab_id, tab_name, QString(), state), cloud_node_mgr(CloudAppManagerFactory::get_singleton()) {
  // The other methods use cloud_node_mgr without a null check, so a tab must not come into being
  // without one.
  if (!cloud_node_mgr) throw tavrixcore::InvalidInputError(QStringLiteral("Cloud App manager is None"));
}

CloudTab::~CloudTab() = default;

// Regions and the worker list.

bool CloudTab::open(const std::optional<QVariantMap>&) {
  _create_event_handlers();
  _refresh_region_list();
  // _refresh_region_list() blocks the box's signals while it restores the remembered region, so
  // _on_region_combo_changed() does not run and the first reload has to be asked for here.
  _on_reload();
  _show_status_line();
  return true;
}

void CloudTab::_create_event_handlers() {
  // Qt emits currentIndexChanged for changes made by code as well as by the user, so code that
  // refills the box must block its signals. Passing this as the context ends the connection when
  // the tab is destroyed.
  connect(cloud_region_combo.data(), &QComboBox::currentIndexChanged, this, [this] { _on_region_combo_changed(); });
  cloud_node_mgr->events.connect_regions_changed(this, [this] { _on_regions_changed(); });
  // The region in the event is ignored: whichever region changed, the views are redrawn for the
  // selected one.
  cloud_node_mgr->events.connect_cloud_nodes_changed(this, [this](const RegionPtr&) { _on_cloud_nodes_changed(); });
}

bool CloudTab::_region_combo_items_are_up_to_date(const QList<RegionPtr>& regions) const {
  // One row is the PLEASE_SELECT entry, so 3 regions need 4 rows. A box that was never filled
  // gives 0 - 1 = -1, which matches no list size, so the first fill goes ahead even with no
  // regions.
  if (cloud_region_combo->count() - 1 != regions.size()) return false;
  // With the counts equal, finding every region's key is enough. Order and text are not compared.
  return std::all_of(regions.begin(), regions.end(), [this](const RegionPtr& region) {
    return cloud_region_combo->findData(region->hash_key()) != -1;
  });
}

void CloudTab::_on_regions_changed() {
  _refresh_region_list();
  refresh_node_views();
}

// Gives nullopt both when no key is stored and when the stored key no longer resolves to a region.
// A returned value never holds a null pointer, so callers may dereference it directly.
std::optional<CloudTab::RegionPtr> CloudTab::last_selected_region() const {
  const std::optional<QString> key = app_prefs.cloud__last_region_key();
  if (!key) return std::nullopt;
  RegionPtr region = tavrixcore::CloudRegions::find_with_hash_key(*key);
  if (!region) return std::nullopt;
  return region;
}

// Both checks throw into the method's own handler, so any failure ends as a logged warning.
// Remembering the region is a convenience and must not stop the region change that called it.
void CloudTab::set_last_selected_region(const RegionPtr& region) {
  try {
    if (!region) throw tavrixcore::InvalidInputError(QStringLiteral("No region to remember"));
    const QString key = region->hash_key();
    // selected_region() takes an empty key to mean no region, so an empty one is not stored.
    if (key.isEmpty()) throw tavrixcore::InvalidInputError(QStringLiteral("The region has no hash key"));
    app_prefs.set_cloud__last_region_key(key);
  } catch (const std::exception& e) {
    logger().warning(QStringLiteral("Could not set last selected region: %1").arg(QString::fromUtf8(e.what())));
  }
}

void CloudTab::_refresh_region_list() {
  // Declared outside the try block so that the handler can see whether the rebuild had begun, and
  // can end the signal block itself.
  std::optional<QSignalBlocker> blocker;
  try {
    const QList<RegionPtr> regions = cloud_node_mgr->get_region_list();
    // Leaving here keeps the user's current selection, which the rebuild below would replace with
    // the remembered region.
    if (_region_combo_items_are_up_to_date(regions)) return;
    logger().debug(QStringLiteral("Updating region combo"));
    // Without the block, clearing, filling and selecting would each run _on_region_combo_changed()
    // and start reloads for passing states of the box.
    blocker.emplace(cloud_region_combo.data());
    cloud_region_combo->clear();
    // This row carries no data, so selected_region() returns null while it is current. Adding it
    // to the empty box also makes it the current row.
    cloud_region_combo->addItem(PLEASE_SELECT);
    for (const RegionPtr& region : regions) {
      const QString text = region->is_local_container() ? LOCAL_CONTAINER_TEXT : region->long_name;
      const std::optional<QIcon> icon = icons().get_icon_by_region(region);
      if (icon)
        cloud_region_combo->addItem(*icon, text, region->hash_key());
      else
        cloud_region_combo->addItem(text, region->hash_key());
    }
    // The list shows whole names even where they are wider than the box.
    int widest = 0;
    const QFontMetrics metrics(cloud_region_combo->view()->font());
    for (int i = 0; i < cloud_region_combo->count(); ++i)
      widest = std::max(widest, metrics.horizontalAdvance(cloud_region_combo->itemText(i)));
    // Adds up the widest text, the icon, the scroll bar and 24 pixels more. With a text of 200, an
    // icon of 16 and a scroll bar of 15, the minimum is 200 + 16 + 15 + 24 = 255.
    cloud_region_combo->view()->setMinimumWidth(widest + cloud_region_combo->iconSize().width() +
                                                cloud_region_combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                                24);
    bool changed = false;
    // After the refill the placeholder at index 0 is current. If no region is remembered, or the
    // remembered one is not in the list, the box stays there and nothing is selected on the user's
    // behalf.
    if (const std::optional<RegionPtr> last = last_selected_region()) {
      const int index = cloud_region_combo->findData((*last)->hash_key());
      if (index != -1 && index != cloud_region_combo->currentIndex()) {
        logger().debug(QStringLiteral("Changing region combo"));
        cloud_region_combo->setCurrentIndex(index);
        // Signals are still blocked, so the change of index does not redraw the tree by itself.
        refresh_node_views();
        changed = true;
      }
    }
    if (!changed) logger().debug(QStringLiteral("Skipping to change region combo"));
    blocker.reset();
    cloud_region_combo->adjustSize();
  } catch (const std::exception& e) {
    // The blocker is set only if the failure struck during the rebuild. If get_region_list()
    // threw, the box was not touched and needs neither unblocking nor resizing.
    if (blocker) {
      blocker.reset();
      cloud_region_combo->adjustSize();
    }
    logger().error(QStringLiteral("Could not load regions: %1").arg(QString::fromUtf8(e.what())));
    // The project's own errors can carry details, which go on a second line. Any other exception
    // shows its what() text alone.
    const auto* error = dynamic_cast<const tavrixcore::Error*>(&e);
    QString details = QString::fromUtf8(e.what());
    if (error && !error->details().isEmpty()) details += QLatin1Char('\n') + error->details();
    alert_box->error(REGIONS_ERROR, details);
  }
}

void CloudTab::refresh_node_views() {
  // The columns follow the tree: a newly set model shows all its columns again.
  _refresh_nodes_tree_view();
  _show_or_hide_disk_stats_for_selected_region();
}

void CloudTab::_on_cloud_nodes_changed() {
  logger().debug(QStringLiteral("Handling Cloud Workers changed event"));
  // Only redraws. Calling _on_reload() here would request another refresh on each change event.
  refresh_node_views();
  _show_status_line();
}

void CloudTab::_on_region_combo_changed() {
  logger().debug(QStringLiteral("Region combo changed"));
  // Going back to the placeholder keeps the stored region as it was. The toolbar also stays as it
  // is, while the reload empties the tree.
  if (const RegionPtr region = selected_region()) set_last_selected_region(region);
  on_reset_toolbar_actions();
  _on_reload();
  cloud_region_combo->adjustSize();
}

// Null before the widgets exist, on the placeholder row, and when the key resolves to no region.
// Callers must check for it.
CloudTab::RegionPtr CloudTab::selected_region() const {
  if (!cloud_region_combo) return nullptr;
  const QString key = cloud_region_combo->currentData().toString();
  if (key.isEmpty()) return nullptr;
  return tavrixcore::CloudRegions::find_with_hash_key(key);
}

void CloudTab::_show_or_hide_disk_stats_for_selected_region() {
  const RegionPtr region = selected_region();
  // The order matters: the null test comes first because the other two use the region. The disk
  // columns are hidden for Kubernetes regions and for empty lists.
  const bool hide = !region || region->is_k8s() || cloud_node_mgr->get_node_list(region).isEmpty();
  for (int column : {TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_TOTAL, TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_FREE,
                     TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_FREE_PERCENTAGE}) {
    // Read before the change, because only a column that is just coming back is fitted. One that
    // was already visible keeps the width the user gave it.
    const bool was_hidden = nodes_tree_view->isColumnHidden(column);
    nodes_tree_view->setColumnHidden(column, hide);
    // A column sized while hidden would come back squeezed.
    if (was_hidden && !hide) _fit_column(column);
  }
}

// Sizes the column to its contents first, then widens the result, so the padding is worked out
// from the fitted width and does not build up over repeated calls.
void CloudTab::_fit_column(int column) {
  nodes_tree_view->resizeColumnToContents(column);
  nodes_tree_view->setColumnWidth(column, _padded_width(nodes_tree_view->columnWidth(column)));
}

// Adds a percentage of the width, rounded down and capped at the maximum padding. If the
// percentage were 20 and the cap 30, a width of 100 would become 120, and a width of 400 would
// become 430 instead of 480.
int CloudTab::_padded_width(int width) {
  return width + std::min(static_cast<int>(width * (AppDef::CLOUD_NODES_TAB_COLUMN_PADDING_PERCENT / 100.0)),
                          AppDef::CLOUD_NODES_TAB_COLUMN_MAX_PADDING);
}

void CloudTab::_refresh_nodes_tree_view() {
  // Held until the method returns, so comparing, swapping the model and restoring the current row
  // all happen under one lock.
  tavrixcore::TimedLock lock(_refresh_nodes_tree_view_lock);
  // Stays empty when no region is selected. The code below then installs an empty model, which
  // clears the rows of the region shown before.
  QList<NodePtr> nodes;
  if (const RegionPtr region = selected_region()) {
    logger().debug(QStringLiteral("Refreshing nodes tree view for region ") + region->long_name);
    nodes = cloud_node_mgr->get_node_list(region);
    logger().debug(QStringLiteral("Node count for region %1 %2").arg(region->long_name).arg(nodes.size()));
  } else {
    logger().debug(QStringLiteral("Current region is empty, skipping to refresh nodes tree view"));
  }
  QList<TVXCloudNodeTreeElement::Ptr> elements;
  elements.reserve(nodes.size());
  for (const NodePtr& node : nodes) {
    elements << std::make_shared<TVXCloudNodeTreeElement>(TVXCloudNodeTreeElement::Args{
        .state = node->state(),
        .ready = node->ready(),
        .name = node->name(),
        .instance_id = node->instance_id(),
        .instance_type = node->instance_type_def().instance_type,
        .cpu_cores = node->cpu_cores(),
        .gpu_cores = node->gpu_cores(),
        .total_memory_gb = node->total_mem_gb(),
        .free_memory_gb = node->free_mem_gb(),
        .free_memory_percentage = node->free_mem_percentage(),
        .disk_total = node->disk_total(),
        .disk_free = node->disk_free(),
        .disk_free_percentage = node->disk_free_percentage(),
        .workers = node->workers_count(),
        .max_workers = node->max_workers(),
        .sub_elements = {},
    });
  }
  // Null on the first call, when the view has no model yet. The in-place update is then skipped.
  auto* shown = qobject_cast<TVXCloudNodeTreeModel*>(nodes_tree_view->model());
  // The same workers under the same names: the rows take the new figures in place, so the current row, the
  // selection and the column widths stay.
  if (shown && !elements.isEmpty() && _same_workers(*shown, elements)) {
    // The node references and root_elements must change together: _get_selected_node() and the
    // next _same_workers() read the references. Indexing rootNodes by row relies on the equal
    // sizes _same_workers() has just checked.
    for (int row = 0; row < elements.size(); ++row) shown->rootNodes[row]->ref = elements[row];
    shown->root_elements = elements;
    shown->reset_data();
    return;
  }
  // The unique_ptr owns the new model until setModel() is reached, so an exception in between does
  // not leak it.
  auto model = std::make_unique<TVXCloudNodeTreeModel>(nodes_tree_view, elements);
  QString current_id;
  if (const auto* node = dynamic_cast<TVXCloudNodeTreeNode*>(TreeModel::get_node(nodes_tree_view->currentIndex())))
    current_id = node->element().instance_id;
  // The old model and selection model are fetched before the swap, because setModel() gives the
  // view a new selection model and the old ones could no longer be reached through it. The current
  // worker's id is read above for the same reason.
  QAbstractItemModel* old = nodes_tree_view->model();
  QItemSelectionModel* old_selection = nodes_tree_view->selectionModel();
  nodes_tree_view->setModel(model.release());
  // The view takes no ownership: the replaced model and its selection model are released here.
  if (old_selection) old_selection->deleteLater();
  if (old) old->deleteLater();
  if (elements.isEmpty()) return;
  const int columns = nodes_tree_view->model()->columnCount();
  // The last column is left out because a QTreeView header stretches it over the remaining width
  // by default.
  for (int column = 0; column < columns - 1; ++column) _fit_column(column);
  // The user's worker stays current while it is still listed.
  for (int row = 0; !current_id.isEmpty() && row < elements.size(); ++row) {
    if (elements[row]->instance_id != current_id) continue;
    // A new model starts with no current index, and _get_selected_node() works from the current
    // index, so it is set along with the row selection.
    nodes_tree_view->selectionModel()->setCurrentIndex(nodes_tree_view->model()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    break;
  }
}

// Compares position by position, so the lists a, b and b, a count as different and lead to a new
// model, as does a renamed worker. Changes in state, memory or disk figures do not. The cast
// relies on the tree's rows holding TVXCloudNodeTreeElement objects, which is what
// _refresh_nodes_tree_view() puts there.
bool CloudTab::_same_workers(const TVXCloudNodeTreeModel& shown, const QList<TVXCloudNodeTreeElement::Ptr>& elements) {
  if (static_cast<qsizetype>(shown.rootNodes.size()) != elements.size()) return false;
  for (int row = 0; row < elements.size(); ++row) {
    const auto& was = static_cast<const TVXCloudNodeTreeElement&>(*shown.rootNodes[row]->ref);
    if (was.instance_id != elements[row]->instance_id || was.name != elements[row]->name) return false;
  }
  return true;
}

// Actions and layout.

void CloudTab::_create_actions() {
  const QString parent = QStringLiteral("cloud_menu");
  create_action(QStringLiteral("cloud_menu"),
                {.text = QStringLiteral("Cloud"), .icon = icons().cloud_icon, .location = QStringLiteral("main_menu")});
  // The names serve as keys elsewhere: action_visibility() and get_tab_name_right_click_actions()
  // find actions by them. A name changed here must be changed there too, or the action silently
  // drops out of those lookups.
  struct Row {
    const char* name;
    const char* text;
    QIcon icon;
    std::function<void()> on_action;
    const char* tooltip;
  };
  const QList<Row> rows{
      {"reload", "Reload", icons().reload_icon(), [this] { _on_reload(); }, "Reload Cloud Workers"},
      {"launch", "Start New", icons().launch_icon(), [this] { on_launch(); }, "Start a new Cloud Worker"},
      {"stop", "Stop", icons().stop_icon(), [this] { _on_stop(); }, "Stop the selected Cloud Worker"},
      {"start", "Resume", icons().start_icon(), [this] { _on_start(); }, "Resume selected (stopped) Cloud Worker"},
      {"reboot", "Reboot", icons().restart_icon(), [this] { _on_reboot(); }, "Reboot the selected Cloud Worker OS"},
      {"reset", "Reset", icons().reset_icon(), [this] { _on_reset(); },
       "Reset the Tavrix AI Service on selected Cloud Worker (faster than reboot)"},
      {"terminate", "Terminate", icons().terminate_icon(), [this] { _on_terminate(); },
       "Terminate the selected Cloud Worker"},
      {"replicate", "Replicate", icons().replicate_icon(), [this] { _on_replicate(); },
       "Copy all user files of one Cloud Worker to another"},
      {"ssh", "Terminal", icons().ssh_icon(), [this] { _on_ssh(); }, "Open SSH terminal"},
      {"notebook", "Notebook", icons().jupyter_icon(), [this] { _on_notebook(); },
       "Start and connect Jupyter Lab Server and connect on Cloud Worker\nConsumes ~100MB RAM"},
      {"mlflow", "MLflow", icons().mlflow_icon(), [this] { _on_mlflow(); },
       "Start and connect MLflow Web Server on Cloud Worker\nConsumes ~200MB RAM"},
      {"node_log", "Worker Log", icons().node_log_icon(), [this] { _on_node_log(); }, "Display Cloud Worker logs"},
  };
  for (const Row& row : rows)
    create_action(QString::fromUtf8(row.name), {.text = QString::fromUtf8(row.text),
                                                .icon = row.icon,
                                                .on_action = row.on_action,
                                                .tooltip = QString::fromUtf8(row.tooltip),
                                                .menu_parent_name = parent});
}

void CloudTab::on_reset_toolbar_actions() {
  const RegionPtr region = selected_region();
  // Without a region there is no cloud to look up, so the buttons keep the visibility they last
  // had.
  if (!region) return;
  const auto& table = action_visibility();
  for (const auto& tab_action : tab_action_list) {
    if (!tab_action->toolbar_action) continue;
    const auto it = table.constFind(tab_action->name);
    if (it == table.cend()) continue;
    // For a region whose cloud is "local", start, stop and reboot are shown and replicate is
    // hidden.
    _change_action_visibility(tab_action.get(), it->contains(region->cloud));
  }
}

QStringList CloudTab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),         QStringLiteral("save"),   QStringLiteral("save_as"),
          QStringLiteral("save_toolbar"), QStringLiteral("rename"), QStringLiteral("export_data"),
          QStringLiteral("apply_steps")};
}

// Offers just reload and launch, the two operations that work without a selected worker. An action
// that has no popup entry is skipped.
std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> CloudTab::get_tab_name_right_click_actions() {
  QList<QAction*> actions;
  for (const auto& tab_action : tab_action_list)
    if ((tab_action->name == QLatin1String("reload") || tab_action->name == QLatin1String("launch")) &&
        tab_action->popup_action)
      actions << tab_action->popup_action.data();
  return {std::nullopt, actions};
}

void CloudTab::_create_widgets() {
  _create_ui_elements();
  // Must follow the creation of the elements, which builds the layout. From here tab_widget owns
  // the layout and the row nested in it.
  tab_widget->setLayout(primary_v_layout);
}

void CloudTab::_create_ui_elements() {
  primary_v_layout = new QVBoxLayout();
  primary_v_layout->setObjectName(QStringLiteral("primary_v_layout"));
  horizontal_layout = new QHBoxLayout();
  horizontal_layout->setObjectName(QStringLiteral("horizontal_layout"));

  header_label = new QLabel(tab_widget);
  header_label->setObjectName(QStringLiteral("header_label"));
  header_label->setEnabled(true);
  change_font_size(header_label, {.increment_size = 2});
  header_label->setText(QStringLiteral("Tavrix AI Cloud Workers"));
  QSizePolicy label_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  label_policy.setHorizontalStretch(0);
  label_policy.setVerticalStretch(0);
  label_policy.setHeightForWidth(header_label->sizePolicy().hasHeightForWidth());
  header_label->setSizePolicy(label_policy);
  horizontal_layout->addWidget(header_label);

  horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontal_layout->addItem(horizontalSpacer);

  region_label = new QLabel(tab_widget);
  region_label->setObjectName(QStringLiteral("region_label"));
  region_label->setText(QStringLiteral("Cloud Region"));
  horizontal_layout->addWidget(region_label);

  cloud_region_combo = new QComboBox(tab_widget);
  cloud_region_combo->setObjectName(QStringLiteral("cloud_region_combobox"));
  QSizePolicy combo_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  combo_policy.setHorizontalStretch(0);
  combo_policy.setVerticalStretch(0);
  combo_policy.setHeightForWidth(cloud_region_combo->sizePolicy().hasHeightForWidth());
  cloud_region_combo->setSizePolicy(combo_policy);
  // With the Fixed policy above, the box takes the width of its contents and does not stretch. The
  // adjustSize() calls elsewhere in the tab apply that width after its contents or selection
  // change.
  cloud_region_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  horizontal_layout->addWidget(cloud_region_combo);

  primary_v_layout->addLayout(horizontal_layout);

  nodes_tree_view = new QTreeView(tab_widget);
  change_font_size(nodes_tree_view, {.increment_size = 1});
  nodes_tree_view->setObjectName(QStringLiteral("nodes_tree_view"));
  nodes_tree_view->setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px 0; }"));
  primary_v_layout->addWidget(nodes_tree_view);
  status_label = new QLabel(tab_widget);
  status_label->setObjectName(QStringLiteral("status_label"));
  status_label->setWordWrap(true);
  status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Stays hidden until _show_status_line() has a note to show.
  status_label->hide();
  primary_v_layout->addWidget(status_label);
}

void CloudTab::_show_status_line() {
  if (!status_label) return;
  const QString note = tavrixcore::CloudManager::left_running_note();
  status_label->setText(note);
  // An empty note hides the label, so it takes up no room under the tree.
  status_label->setVisible(!note.isEmpty());
}

// Worker operations.

CloudTab::NodePtr CloudTab::_get_selected_node() const {
  const RegionPtr region = selected_region();
  if (!region) return nullptr;
  auto* node = dynamic_cast<TVXCloudNodeTreeNode*>(TreeModel::get_node(nodes_tree_view->currentIndex()));
  if (!node || !node->ref) return nullptr;
  // The row holds display values only, so its instance id is used to get the node itself from the
  // manager. The result may be null, and each caller checks it.
  return cloud_node_mgr->find_node_by_instance_id(node->element().instance_id, region);
}

void CloudTab::on_launch() {
  // Checked before the region, so a false answer ends the launch without a prompt to select one.
  if (!cloud_node_mgr->verify_wn_is_active()) return;
  const RegionPtr region = selected_region();
  if (!region) {
    alert_box->information(QStringLiteral("Please select a Cloud Region first"));
    highlight_widget(cloud_region_combo);
    highlight_widget(region_label);
    return;
  }
  cloud_node_mgr->launch_with_dialog(region);
}

void CloudTab::_on_start_or_reboot(bool reboot) {
  const NodePtr node = _get_selected_node();
  if (!node) {
    alert_box->error(QStringLiteral("Please select a Cloud Worker"));
    return;
  }
  cloud_node_mgr->start_or_reboot(node, reboot);
}

void CloudTab::_on_start() { _on_start_or_reboot(false); }

void CloudTab::_on_reboot() { _on_start_or_reboot(true); }

// Runs act on the selected worker or shows the given message. With ready_only, a selected worker
// that is not ready gets the same message as no selection, so the text has to fit both cases.
void CloudTab::_on_selected_node(const QString& missing, const std::function<void(const NodePtr&)>& act,
                                 bool ready_only) {
  const NodePtr node = _get_selected_node();
  if (!node || (ready_only && !node->ready())) {
    alert_box->information(missing);
    return;
  }
  act(node);
}

void CloudTab::_on_reset() {
  _on_selected_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to reset"),
                    [this](const NodePtr& node) { cloud_node_mgr->reset_node(node); });
}

void CloudTab::_on_stop() {
  _on_selected_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to stop."),
                    [this](const NodePtr& node) { cloud_node_mgr->stop_node(node); });
}

void CloudTab::_on_terminate() {
  _on_selected_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to terminate."),
                    [this](const NodePtr& node) { cloud_node_mgr->terminate_node(node); });
}

void CloudTab::_on_reload() {
  // Shows what the manager already has at once, so the tree matches the selected region while the
  // refresh runs. Later changes arrive through _on_cloud_nodes_changed().
  refresh_node_views();
  const RegionPtr region = selected_region();
  if (!region) return;
  cloud_node_mgr->refresh_nodes_async(region);
}

void CloudTab::_on_node_log() {
  // One log is loaded at a time. This test comes before the selection checks, so a busy loader is
  // reported whatever is selected.
  if (cloud_node_mgr->pages.loading_node_logs) {
    alert_box->error(QStringLiteral("View log is busy.\nAlready working on reading Cloud Worker logs.."));
    return;
  }
  const NodePtr node = _get_selected_node();
  if (!node) {
    alert_box->information(
        QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to view its log."));
    return;
  }
  // Tested apart from the selection, so the user learns that the chosen worker is not ready
  // instead of being told to select one.
  if (!node->ready()) {
    alert_box->error(QStringLiteral("Cloud Worker is not ready.\nPlease select a Cloud Worker which is in ready "
                                    "state to view its logs."),
                     {}, {}, {}, false, true);
    return;
  }
  cloud_node_mgr->pages.get_node_logs(node);
}

void CloudTab::_on_replicate() {
  const NodePtr source = _get_selected_node();
  if (!source) {
    alert_box->information(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to replicate"));
    return;
  }
  // The source has to be in the running state, while a target must report ready(). For any other
  // source state the user is only offered the guide, and no copy starts.
  if (source->state() != NodeState::RUNNING) {
    const auto answer = alert_box->question(
        QStringLiteral("You can only replicate the files of a running Cloud Worker. \n\nIf the Cloud Worker does "
                       "start after you try rebooting a few times you can still manually copy your files. \nWould "
                       "you like to open a guide explaining how this is done?"),
        {}, QStringLiteral("Cloud Worker is not running"), {}, QMessageBox::Yes | QMessageBox::No, alert_box->Yes);
    if (answer == alert_box->Yes) {
      // A handler set in open_url takes the place of the desktop's browser.
      if (open_url)
        open_url(REPLICATION_GUIDE_URL);
      else
        QDesktopServices::openUrl(REPLICATION_GUIDE_URL);
    }
    return;
  }
  const NodePtr target = _select_target_node_for_replication(source);
  // Null when the region has gone, no other worker is ready, the choice was cancelled or its text
  // gave no id. Replication then ends without a further message from here.
  if (!target) return;
  cloud_node_mgr->replicate_node(source, target);
}

CloudTab::NodePtr CloudTab::_select_target_node_for_replication(const NodePtr& source_node) {
  const RegionPtr region = selected_region();
  if (!region) return nullptr;
  const QString source_id = source_node->instance_id();
  QStringList candidates;
  for (const NodePtr& node : cloud_node_mgr->get_node_list(region))
    if (node->ready() && node->instance_id() != source_id)
      candidates << node->name() + QStringLiteral(" (") + node->instance_id() + QLatin1Char(')');
  if (candidates.isEmpty()) {
    alert_box->warning(QStringLiteral("To replicate a Cloud Worker to another, you must have at least 2 Cloud "
                                      "Workers. \nPlease launch another."),
                       {}, QStringLiteral("Please launch another Cloud Worker"));
    return nullptr;
  }
  const QString label =
      QStringLiteral("Source Cloud Worker : ") + source_node->name() + QStringLiteral(" \nTarget Cloud Worker : ");
  const QString title = QStringLiteral("Select target Cloud Worker for replication");
  // A choose_item handler, if set, stands in for the dialog. It must return one of the candidate
  // texts, since the id is parsed out of the answer.
  const std::optional<QString> chosen = choose_item ? choose_item(tab_widget, title, label, candidates)
                                                    : get_item_with_dialog(tab_widget, title, label, candidates);
  if (!chosen) return nullptr;
  // The instance id stands in the last parentheses, so a name holding parentheses maps back all the same.
  static const QRegularExpression id_pattern(QStringLiteral("\\(([^()]*)\\)$"));
  // The pattern is tied to the end of the text and its group admits no parentheses: "train (gpu)
  // (i-42)" yields "i-42", not "gpu".
  const QRegularExpressionMatch match = id_pattern.match(*chosen);
  if (!match.hasMatch()) return nullptr;
  // Looks in the source's own region instead of asking the box again, so the pair stays in one
  // region even if the box changed while the dialog was open.
  return cloud_node_mgr->find_node_by_instance_id(match.captured(1), source_node->region());
}

void CloudTab::_on_ssh() {
  _on_selected_node(QStringLiteral("Please select a Cloud Worker to use ssh connection."),
                    [this](const NodePtr& node) { cloud_node_mgr->pages.ssh_node(node); });
}

// The final true demands a ready worker, which is why the message speaks of one that is ready. The
// MLflow action works the same way.
void CloudTab::_on_notebook() {
  _on_selected_node(
      QStringLiteral("Please select a Cloud Worker which is ready to use Jupyter Notebook"),
      [this](const NodePtr& node) { cloud_node_mgr->pages.notebook_node(node); }, true);
}

void CloudTab::_on_mlflow() {
  _on_selected_node(
      QStringLiteral("Please select a Cloud Worker which is ready to use Mlflow"),
      [this](const NodePtr& node) { cloud_node_mgr->pages.mlflow_node(node); }, true);
}
