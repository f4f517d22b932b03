#include "explorer/exp2_local_file_conn_mgr.h"

#include <QFileInfo>
#include <QTimer>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_events.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_local_file_conn_nav_widget.h"
#include "explorer/exp2_local_file_conn_widget.h"
#include "explorer/exp2_local_file_preview_widget_mgr.h"
#include "explorer/exp2_preview_widget_mgr_events.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_tree_nav_widget_events.h"
#include "explorer/local_file_tree_nav_widget_mgr.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::LocalFileConnConf;
using tavrixcore::SamplingSettings;

namespace {

QString text_of(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("None"); }

}  // namespace

Exp2LocalFileConnMgr::Exp2LocalFileConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                           QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2ObjectStorageConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)),
      os_open_file(&tavrixcore::OSHelper::open_file) {
  exp2_tree_type = Exp2Tree::LOCAL_FILE;
  // Checked before the panel is built, so a wrong connection leaves no panel behind.
  if (!std::dynamic_pointer_cast<LocalFileConnConf>(conn_conf)) {
    throw tavrixcore::InvalidInputError(QStringLiteral("Expected conn_conf type LocalFileConnConf but found : ") +
                                        (conn_conf ? conn_conf->type_name() : QStringLiteral("None")));
  }
  preview_conn_conf = std::static_pointer_cast<LocalFileConnConf>(conn_conf->clone());
}

Exp2LocalFileConnMgr::~Exp2LocalFileConnMgr() = default;

void Exp2LocalFileConnMgr::create_widgets() {
  Exp2ObjectStorageConnMgr::create_widgets();
  auto* nav = static_cast<Exp2LocalFileConnNavWidget*>(conn_widget->navigation_widget);
  tree_nav_widget_mgr = std::make_unique<LocalFileTreeNavWidgetMgr>(conn_conf, nav->tree_nav_widget);
  preview_widget_mgr = std::make_unique<Exp2LocalFilePreviewWidgetMgr>(conn_widget->preview_widget);
  sampling_settings_widget_mgr = std::make_unique<Exp2SamplingSettingsWidgetMgr>(conn_widget->sampling_settings_widget);
  selected_key_widget_mgr = std::make_unique<Exp2SelectedKeyWidgetMgr>(conn_widget->selected_key_widget, explore2_task);
  action_buttons_widget_mgr =
      std::make_unique<Exp2ActionButtonsWidgetMgr>(conn_widget->action_buttons_widget, explore2_task);
  _register_events();
  // Selects nothing, so no handler runs yet.
  tree_nav_widget_mgr->initialize();
}

void Exp2LocalFileConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2LocalFileConnWidget>(conn_holder_widget.data(), explore2_task);
}

std::shared_ptr<LocalFileConnConf> Exp2LocalFileConnMgr::_local_conn_conf() const {
  return std::static_pointer_cast<LocalFileConnConf>(conn_conf);
}

std::optional<QString> Exp2LocalFileConnMgr::get_selected_key() {
  if (selected_key_widget_mgr) {
    const QString key = selected_key_widget_mgr->selected_key();
    if (!key.isEmpty()) return key;
  }
  return tavrixcore::CorePaths::home();
}

void Exp2LocalFileConnMgr::refresh() {
  tree_nav_widget_mgr->refresh();
  preview_widget_mgr->hide();
  sampling_settings_widget_mgr->hide();
  if (explore2_task.can_write()) {
    selected_key_widget_mgr->show();
    action_buttons_widget_mgr->show();
  } else {
    selected_key_widget_mgr->hide();
    action_buttons_widget_mgr->hide();
  }
}

void Exp2LocalFileConnMgr::_register_events() {
  auto* tree_events =
      static_cast<Exp2LocalFileConnNavWidget*>(conn_widget->navigation_widget)->tree_nav_widget->events.get();
  auto* buttons_events = conn_widget->action_buttons_widget->events.get();
  QWidget* context = conn_widget.data();
  _connections = {
      tree_events->connect_nav_element_selected(context, [this](const ElementPtr& e) { _on_nav_element_selected(e); }),
      tree_events->connect_nav_element_double_clicked(
          context, [this](const ElementPtr& e) { _on_nav_element_double_clicked(e); }),
      preview_widget_mgr->events.connect_preview_ready(
          context,
          [this](bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                 std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes) {
            _on_preview_ready(has_df, key, sample_rows, total_rows, total_size_in_bytes);
          }),
      buttons_events->connect_ok(context, [this] { _on_ok(); }),
      buttons_events->connect_cancel(context, [this] { _on_cancel(); }),
  };
}

void Exp2LocalFileConnMgr::_un_register_events() {
  // Only connections are dropped: safe from any thread, and the widgets may be gone already.
  for (const auto& c : std::as_const(_connections)) QObject::disconnect(c);
  _connections.clear();
}

void Exp2LocalFileConnMgr::_update_conn_conf(const QString& key) {
  _local_conn_conf()->file_path = key;
  preview_conn_conf->file_path = key;
}

QString Exp2LocalFileConnMgr::_create_default_selected_path(const TVXDirectoryTreeElement& element) const {
  return _default_selected_path(element.key, element.is_folder, explore2_task.default_file_name);
}

QString Exp2LocalFileConnMgr::_default_selected_path(const QString& key, bool is_folder,
                                                     const std::optional<QString>& file_name) {
  if (!file_name || file_name->isEmpty()) return key;
  if (is_folder) {
    const bool ends_with_separator = key.endsWith(u'/') || key.endsWith(u'\\');
    return ends_with_separator ? key + *file_name : key + u'/' + *file_name;
  }
  const QString name = file_name->mid(qMax(file_name->lastIndexOf(u'/'), file_name->lastIndexOf(u'\\')) + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || dot == name.size() - 1) return key;
  return key + name.mid(dot);
}

void Exp2LocalFileConnMgr::_on_nav_element_selected(const ElementPtr& element) {
  if (!element) return;
  _update_conn_conf(element->key);
  selected_key_widget_mgr->show(_create_default_selected_path(*element));
  action_buttons_widget_mgr->show();
  sampling_settings_widget_mgr->show_default();
  if (_preview_allowed_for(element->key, element->is_folder)) {
    // A local preview is read here and now; its ready handler has run when this returns.
    if (!preview_widget_mgr->start_preview(preview_conn_conf, element->key)) {
      sampling_settings_widget_mgr->hide();
      preview_widget_mgr->hide();
    }
  } else {
    preview_widget_mgr->hide();
    sampling_settings_widget_mgr->hide();
  }
}

void Exp2LocalFileConnMgr::_on_nav_element_double_clicked(const ElementPtr& element) {
  if (!element || element->is_folder) return;
  if (explore2_task.load() && !tavrixcore::LocalFile::can_app_open(element->key)) {
    _try_opening_other_file_type(element->key);
    return;
  }
  // A file of the tree exists: writing to it replaces it.
  if (explore2_task.can_write() && !_may_replace(element->key)) return;
  _update_conn_conf(element->key);
  _hand_over(std::make_shared<SamplingSettings>());
}

bool Exp2LocalFileConnMgr::_is_launchable(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  return info.isExecutable() || info.fileName().endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

void Exp2LocalFileConnMgr::_try_opening_other_file_type(const QString& path) {
  if (_is_launchable(path)) {
    alert_box->error(QFileInfo(path).fileName() + QStringLiteral(" cannot be opened as a worksheet"), {}, {}, {}, false,
                     true);
    return;
  }
  try {
    os_open_file(path);
  } catch (const std::exception& e) {
    logger->warning(
        QStringLiteral("Issue opening ") + path + QStringLiteral(" with OS: ") + QString::fromUtf8(e.what()), true);
  }
}

bool Exp2LocalFileConnMgr::_preview_allowed_for(const QString& key, bool is_folder) {
  return !is_folder && !key.endsWith(QStringLiteral(".parquet"));
}

void Exp2LocalFileConnMgr::_on_preview_ready(bool has_df, const std::optional<QString>& key,
                                             std::optional<qint64> sample_rows, std::optional<qint64> total_rows,
                                             std::optional<qint64> total_size_in_bytes) {
  logger->debug(QStringLiteral("Local _on_review_ready has_df : ") +
                (has_df ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" - sample_rows: ") +
                text_of(sample_rows) + QStringLiteral(" - total_rows : ") + text_of(total_rows) +
                QStringLiteral(" - total_size_in_bytes: ") + text_of(total_size_in_bytes));
  if (has_df && !explore2_task.can_write()) {
    sampling_settings_widget_mgr->show(nullptr, sample_rows, total_rows, total_size_in_bytes);
    tree_nav_widget_mgr->set_total_rows(key, total_rows);
  } else {
    sampling_settings_widget_mgr->hide();
  }
  _make_selected_nav_element_visible_on_tree(key.value_or(QString()));
}

void Exp2LocalFileConnMgr::_make_selected_nav_element_visible_on_tree(const QString& key) {
  // The tree is the timer's context: a torn-down tree drops the scroll.
  Exp2TreeNavWidget* tree = tree_nav_widget_mgr->tree_nav_widget.data();
  if (!tree) return;
  QTimer::singleShot(100, tree, [tree, key] { tree->scroll_to_path(key); });
}

void Exp2LocalFileConnMgr::_on_ok() {
  const QString path = selected_key_widget_mgr->selected_key();
  if (explore2_task.load() && !tavrixcore::LocalFile::can_app_open(path)) {
    _try_opening_other_file_type(path);
    return;
  }
  if (explore2_task.can_write()) {
    if (!_may_replace(path)) return;
    _update_conn_conf(path);
    // The sampling row is hidden when saving; what it holds is stale.
    _hand_over(std::make_shared<SamplingSettings>());
    return;
  }
  _update_conn_conf(path);
  auto sampling_settings = sampling_settings_widget_mgr->get_selected_sampling_settings();
  if (sampling_settings && sampling_settings->sampling_technique) {
    conn_conf->sampling_method = sampling_settings->sampling_technique;
    conn_conf->sample_size_app = sampling_settings->sample_size_app;
    conn_conf->sample_size = sampling_settings->sample_size_node;
  }
  _hand_over(sampling_settings ? sampling_settings : std::make_shared<SamplingSettings>());
}

void Exp2LocalFileConnMgr::_on_cancel() { events->on_connection_cancel(this); }

bool Exp2LocalFileConnMgr::_may_replace(const QString& path) {
  if (!QFileInfo(path).isFile()) return true;
  const auto reply = alert_box->question(path + QStringLiteral(" already exists. Replace it?"), {}, {}, {},
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return reply == QMessageBox::Yes;
}

void Exp2LocalFileConnMgr::_hand_over(const std::shared_ptr<SamplingSettings>& sampling_settings) {
  explore2_result = std::make_shared<Explore2Result>(
      conn_conf->clone(), region, node, std::make_shared<tavrixcore::EngConf>(sampling_settings->create_eng_conf()),
      sampling_settings);
  events->on_connection_ok(this);
}

void Exp2LocalFileConnMgr::on_new_folder() { tree_nav_widget_mgr->on_new_folder(); }

void Exp2LocalFileConnMgr::on_nav_tree_item_delete_request() { tree_nav_widget_mgr->on_nav_tree_item_delete_request(); }
