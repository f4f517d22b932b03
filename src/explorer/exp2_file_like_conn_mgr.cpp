/*
 * Carries the work that file-tree pages have in common. Tree selection, double-click and OK go to
 * the subclass's handlers; a finished preview comes back to _on_preview_ready(), which sets the
 * sampling row and scrolls the tree to the key. A page ends either in _hand_over(), which stores
 * the result and reports OK, or in _on_cancel(). The subclass makes its tree and preview managers
 * and calls _create_panel_managers() before _register_events(), since the handlers use these
 * managers without checking them.
 */
#include "explorer/exp2_file_like_conn_mgr.h"

#include <QTimer>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_events.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_preview_widget_mgr.h"
#include "explorer/exp2_preview_widget_mgr_events.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_tree_nav_widget_events.h"
#include "explorer/tree_nav_widget_mgr.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "models/tvx_directory_tree_model.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::SamplingSettings;

namespace {

// An unset count is logged as "None", which keeps it apart from a real 0.
QString text_of(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("None"); }

}  // namespace

// The connected lambdas hold this page's address while their context is the panel widget, which
// may live longer, so they must be cut here. The non-virtual method is called because virtual
// dispatch in a destructor does not reach a subclass.
Exp2FileLikeConnMgr::~Exp2FileLikeConnMgr() { _un_register_page_events(); }

std::optional<QString> Exp2FileLikeConnMgr::get_selected_key() {
  if (selected_key_widget_mgr) {
    const QString key = selected_key_widget_mgr->selected_key();
    if (!key.isEmpty()) return key;
  }
  return _default_key();
}

void Exp2FileLikeConnMgr::refresh() {
  if (TreeNavWidgetMgr* tree = _tree_mgr()) tree->refresh();
  _reset_panel();
}

QString Exp2FileLikeConnMgr::_preview_log_prefix() const { return QStringLiteral("Node _on_review_ready - has_df : "); }

void Exp2FileLikeConnMgr::_create_panel_managers() {
  sampling_settings_widget_mgr = std::make_unique<Exp2SamplingSettingsWidgetMgr>(conn_widget->sampling_settings_widget);
  selected_key_widget_mgr = std::make_unique<Exp2SelectedKeyWidgetMgr>(conn_widget->selected_key_widget, explore2_task);
  action_buttons_widget_mgr =
      std::make_unique<Exp2ActionButtonsWidgetMgr>(conn_widget->action_buttons_widget, explore2_task);
}

// Each manager is tested for null, so this can also run before the panel has been built.
void Exp2FileLikeConnMgr::_reset_panel() {
  if (Exp2PreviewWidgetMgr* preview = _preview_mgr()) preview->hide();
  if (sampling_settings_widget_mgr) sampling_settings_widget_mgr->hide();
  const bool can_write = explore2_task.can_write();
  if (selected_key_widget_mgr) {
    if (can_write) {
      selected_key_widget_mgr->show();
    } else {
      selected_key_widget_mgr->hide();
    }
  }
  if (action_buttons_widget_mgr) {
    if (can_write) {
      action_buttons_widget_mgr->show();
    } else {
      action_buttons_widget_mgr->hide();
    }
  }
}

void Exp2FileLikeConnMgr::_register_events() {
  auto* tree_events = _tree_mgr()->tree_nav_widget->events.get();
  auto* buttons_events = conn_widget->action_buttons_widget->events.get();
  // With the panel as context, Qt drops these connections when the panel is destroyed, even if the
  // page lives on.
  QWidget* context = conn_widget.data();
  _connections = {
      tree_events->connect_nav_element_selected(context, [this](const ElementPtr& e) { _on_nav_element_selected(e); }),
      tree_events->connect_nav_element_double_clicked(
          context, [this](const ElementPtr& e) { _on_nav_element_double_clicked(e); }),
      _preview_mgr()->events.connect_preview_ready(
          context,
          [this](bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                 std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes) {
            _on_preview_ready(has_df, key, sample_rows, total_rows, total_size_in_bytes);
          }),
      buttons_events->connect_ok(context, [this] { _on_ok(); }),
      buttons_events->connect_cancel(context, [this] { _on_cancel(); }),
  };
}

// Disconnecting a handle whose sender or context is gone has no effect, and the cleared list makes
// a second call do nothing.
void Exp2FileLikeConnMgr::_un_register_page_events() {
  for (const auto& c : std::as_const(_connections)) QObject::disconnect(c);
  _connections.clear();
}

void Exp2FileLikeConnMgr::_un_register_events() { _un_register_page_events(); }

void Exp2FileLikeConnMgr::_on_cancel() { events->on_connection_cancel(this); }

void Exp2FileLikeConnMgr::_on_preview_ready(bool has_df, const std::optional<QString>& key,
                                            std::optional<qint64> sample_rows, std::optional<qint64> total_rows,
                                            std::optional<qint64> total_size_in_bytes) {
  logger->debug(_preview_log_prefix() + (has_df ? QStringLiteral("True") : QStringLiteral("False")) +
                QStringLiteral(" - sample_rows: ") + text_of(sample_rows) + QStringLiteral(" - total_rows : ") +
                text_of(total_rows) + QStringLiteral(" - total_size_in_bytes: ") + text_of(total_size_in_bytes));
  // Having data is not enough: when writing, the row stays hidden and no row total is set, since
  // sampling applies to what is loaded.
  if (has_df && !explore2_task.can_write()) {
    sampling_settings_widget_mgr->show(nullptr, sample_rows, total_rows, total_size_in_bytes);
    _tree_mgr()->set_total_rows(key, total_rows);
  } else {
    sampling_settings_widget_mgr->hide();
  }
  _make_selected_nav_element_visible_on_tree(key.value_or(QString()));
}

void Exp2FileLikeConnMgr::_make_selected_nav_element_visible_on_tree(const QString& key) {
  // The tree is the timer's context: a torn-down tree drops the scroll.
  TreeNavWidgetMgr* tree_mgr = _tree_mgr();
  Exp2TreeNavWidget* tree = tree_mgr ? tree_mgr->tree_nav_widget.data() : nullptr;
  if (!tree) return;
  // Runs 100 ms later from the event loop, after this method has returned, hence the key captured
  // by value.
  QTimer::singleShot(100, tree, [tree, key] { tree->scroll_to_path(key); });
}

bool Exp2FileLikeConnMgr::_confirm_replace(const QString& path) {
  // No is the default button, so pressing Enter does not agree to the replacement; any reply other
  // than Yes counts as a refusal.
  const auto reply = alert_box->question(path + QStringLiteral(" already exists. Replace it?"), {}, {}, {},
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return reply == QMessageBox::Yes;
}

bool Exp2FileLikeConnMgr::_is_existing_file(const QString& key) const {
  TreeNavWidgetMgr* tree_mgr = _tree_mgr();
  if (!tree_mgr || !tree_mgr->tree_nav_widget || key.isEmpty()) return false;
  // A listed key without rows below it; folders carry a placeholder row until listed.
  TVXDirectoryTreeModel* model = tree_mgr->tree_nav_widget->model();
  // A key ending in "/" names a folder, whether or not the tree has rows below it.
  if (!model || key.endsWith(QLatin1Char('/'))) return false;
  const std::optional<QModelIndex> index = model->find_by_key(key);
  return index && !model->hasChildren(*index);
}

// A null record clears the three fields to unset, not to zero. The app size and the node size are
// separate values: sample_size takes the node one.
void Exp2FileLikeConnMgr::_apply_sampling(const std::shared_ptr<SamplingSettings>& sampling_settings) {
  // Every hand-over writes all three: a value left from an earlier hand-over would sample this one.
  conn_conf->sampling_method = sampling_settings ? sampling_settings->sampling_technique : std::nullopt;
  conn_conf->sample_size_app = sampling_settings ? sampling_settings->sample_size_app : std::nullopt;
  conn_conf->sample_size = sampling_settings ? sampling_settings->sample_size_node : std::nullopt;
}

// No choice in the row becomes a default record, because _hand_over() dereferences its argument.
void Exp2FileLikeConnMgr::_hand_over_with_selected_sampling() {
  auto sampling_settings = sampling_settings_widget_mgr->get_selected_sampling_settings();
  _hand_over(sampling_settings ? sampling_settings : std::make_shared<SamplingSettings>());
}

// sampling_settings must not be null: _apply_sampling() would accept that, but the engine
// configuration is created from it.
void Exp2FileLikeConnMgr::_hand_over(const std::shared_ptr<SamplingSettings>& sampling_settings) {
  // Comes before the clone below, or the copy in the result would carry the sampling of an earlier
  // hand-over.
  _apply_sampling(sampling_settings);
  // The configuration is cloned so that a later selection, which rewrites conn_conf, leaves the
  // stored result as it is. The sampling record itself is shared with the result.
  explore2_result = std::make_shared<Explore2Result>(
      conn_conf->clone(), region, node, std::make_shared<tavrixcore::EngConf>(sampling_settings->create_eng_conf()),
      sampling_settings);
  // Sent last: the listener receives this page and can find explore2_result already filled in.
  events->on_connection_ok(this);
}
