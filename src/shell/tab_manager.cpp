#include "shell/tab_manager.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolBar>

#include "cloud/cloud_app_manager_factory.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/text_util.h"
#include "settings/settings_dialog.h"
#include "shell/deleted_tab.h"
#include "shell/tab.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_status_bar.h"

namespace {

const QString NOT_AVAILABLE = QStringLiteral(" is not available in this build yet.");

// How often files waiting for their worksheet's load are checked.
constexpr int REMOVAL_CHECK_MSEC = 100;

}  // namespace

TabManager::TabManager(const TabKindRegistry& kinds) : tab_kinds(kinds) {
  cloud_node_mgr = nullptr;
  alert_box = std::make_unique<MsgBox>(mainwnd());
  _removal_timer = new QTimer(this);
  _removal_timer->setInterval(REMOVAL_CHECK_MSEC);
  connect(_removal_timer, &QTimer::timeout, this, &TabManager::_check_pending_removals);
  _connect_actions();
  _connect_to_events();
}

TabManager::~TabManager() {
  for (const auto& c : _hub_connections) disconnect(c);
  if (QTabWidget* holder = tab_holder()) disconnect(holder, nullptr, this, nullptr);
}

tavrixcore::Logger& TabManager::logger() { return tavrixcore::log_manager_glbl().get_logger(); }
AppState& TabManager::session_state() { return session_state_glbl(); }
AppConf& TabManager::app_prefs() { return app_prefs_glbl(); }
IconManager& TabManager::icons() { return icons_glbl(); }
Notifier& TabManager::notifier() { return notifier_glbl(); }

QMainWindow* TabManager::mainwnd() const { return session_state().mainwnd.data(); }
QTabWidget* TabManager::tab_holder() const { return session_state().tab_holder.data(); }

void TabManager::assign_cloud_node_mgr() { cloud_node_mgr = CloudAppManagerFactory::get_singleton(); }

// Lookups.

Tab* TabManager::get_tab(int tab_id) const {
  for (Tab* tab : tab_list)
    if (tab->tab_id == tab_id) return tab;
  return nullptr;
}

int TabManager::get_tab_id(int tab_holder_index) const {
  QTabWidget* holder = tab_holder();
  QWidget* page = holder ? holder->widget(tab_holder_index) : nullptr;
  if (!page) return -1;
  const QString name = page->objectName();
  const qsizetype sep = name.indexOf(QLatin1Char('_'));
  bool ok = false;
  const int id = sep < 0 ? -1 : name.mid(sep + 1).toInt(&ok);
  return ok ? id : -1;
}

int TabManager::get_current_tab_id() const {
  QTabWidget* holder = tab_holder();
  if (!holder || holder->currentIndex() < 0) return -1;
  return get_tab_id(holder->currentIndex());
}

Tab* TabManager::get_current_tab() const {
  const int id = get_current_tab_id();
  return id >= 0 ? get_tab(id) : nullptr;
}

Tab* TabManager::get_current_datasheet_tab() const {
  Tab* tab = get_current_tab();
  return _is_datasheet(tab) ? tab : nullptr;
}

std::optional<int> TabManager::_get_tab_index_of(const Tab* tab) const {
  QTabWidget* holder = tab_holder();
  if (!holder || !tab || !tab->tab_widget) return std::nullopt;
  const int index = holder->indexOf(tab->tab_widget);
  if (index > -1) return index;
  return std::nullopt;
}

QList<TabManager::WsmPtr> TabManager::get_active_wsm_list() const {
  QList<WsmPtr> out;
  const WorksheetTabFactory* worksheets = _worksheet_kind();
  if (!worksheets) return out;
  for (Tab* tab : tab_list)
    if (_is_datasheet(tab))
      if (WsmPtr wsm = worksheets->wsm_of(tab)) out << wsm;
  return out;
}

int TabManager::open_tab_count() const {
  int count = 0;
  for (const Tab* tab : tab_list)
    if (tab->state() != TabState::DELETED) ++count;
  return count;
}

bool TabManager::_is_singleton(const Tab* tab) const {
  return tab && (tab == single_explore2_tab || tab == single_cloud_nodes_tab);
}

bool TabManager::_is_datasheet(const Tab* tab) const {
  if (!tab || tab->state() == TabState::DELETED) return false;
  return tab_kinds.is_kind(tab, TabKind::WORKSHEET);
}

const WorksheetTabFactory* TabManager::_worksheet_kind() const {
  return dynamic_cast<const WorksheetTabFactory*>(tab_kinds.factory(TabKind::WORKSHEET));
}

// Registration and display.

Tab* TabManager::_take_ownership(std::unique_ptr<Tab> tab) {
  Tab* raw = tab.get();
  _owned_tabs.push_back(std::move(tab));
  return raw;
}

Tab* TabManager::add_tab(std::unique_ptr<Tab> new_tab, std::optional<int> tab_index, bool display_immediately) {
  if (!new_tab) return nullptr;
  Tab* tab = tab_list.contains(new_tab.get()) ? new_tab.release() : _take_ownership(std::move(new_tab));
  if (!tab_list.contains(tab)) {
    tab_list.append(tab);
    _update_tab_name_to_be_session_unique(tab);
  }
  QTabWidget* holder = tab_holder();
  if (_is_singleton(tab)) {
    _display_singleton_tab(tab);
    return tab;
  }
  QWidget* page = tab->tab_widget;
  const std::optional<QIcon> icon = tab->icon();
  if (icon && tab_index)
    holder->insertTab(*tab_index, page, *icon, tab->tab_name());
  else if (icon)
    holder->addTab(page, *icon, tab->tab_name());
  else if (tab_index)
    holder->insertTab(*tab_index, page, tab->tab_name());
  else
    holder->addTab(page, tab->tab_name());
  tab->is_hidden_tab = false;
  holder->setTabToolTip(holder->indexOf(page), tab->tool_tip);
  if (display_immediately) holder->setCurrentWidget(page);
  return tab;
}

void TabManager::_display_singleton_tab(Tab* tab) {
  QTabWidget* holder = tab_holder();
  if (tab->is_hidden_tab) {
    tab->is_hidden_tab = false;
    if (tab == single_explore2_tab) {
      holder->addTab(tab->tab_widget, icons().explore_icon, tab->tab_name());
    } else if (tab == single_cloud_nodes_tab) {
      const int position = single_explore2_tab && !single_explore2_tab->is_hidden_tab ? 1 : 0;
      holder->insertTab(position, tab->tab_widget, icons().cloud_details_icon, tab->tab_name());
    } else {
      throw tavrixcore::Error(QStringLiteral("Unknown singleton tab type"));
    }
  }
  holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_display_tab(Tab* tab) {
  QTabWidget* holder = tab_holder();
  if (!tab || !tab->tab_widget || holder->indexOf(tab->tab_widget) < 0) return;
  holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_on_display_tab(int tab_id) {
  if (Tab* tab = get_tab(tab_id)) _display_tab(tab);
}

void TabManager::_on_remove_tab(int tab_id) {
  if (Tab* tab = get_tab(tab_id)) remove_tab(tab);
}

// Tab switching.

void TabManager::_connect_actions() {
  if (QTabWidget* holder = tab_holder())
    connect(holder, &QTabWidget::currentChanged, this, [this](int) { _on_tab_holder_changed(); });
}

void TabManager::_on_tab_holder_changed() {
  try {
    const int current_id = get_current_tab_id();
    previous_tab_id = active_tab_id;
    active_tab_id = current_id;
    QStatusBar* status = session_state().statusbar.data();
    if (auto* bar = qobject_cast<TVXStatusBar*>(status))
      bar->clearMessage();
    else if (status)
      status->clearMessage();
    // Copies: a tab's callbacks may not change the list, but the walk must not depend on it.
    const QList<Tab*> tabs = tab_list;
    for (Tab* tab : tabs) {
      tab->remove_actions();
      if (tab->tab_id == previous_tab_id) {
        tab->set_has_focus(false);
        tab->lost_focus();
      }
    }
    for (Tab* tab : tabs) {
      if (tab->tab_id != active_tab_id) continue;
      tab->set_has_focus(true);
      tab->insert_actions();
      tab->on_reset_toolbar_actions();
      tab->gained_focus();
      if (SignalRegistry* hub = session_state().signal_hub.get())
        hub->on_mainwnd_toggle_actions(tab->get_mainwnd_actions_to_hide());
    }
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Could not handle tab change");
    logger().error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(msg, QString::fromUtf8(e.what()));
  } catch (...) {
    const QString msg = QStringLiteral("Could not handle tab change");
    logger().error(msg);
    alert_box->error(msg, QStringLiteral("unknown error"));
  }
}

// Names.

QString TabManager::_increment_tab_name(const QString& tab_name) {
  const qsizetype blank = tab_name.lastIndexOf(QLatin1Char(' '));
  if (blank >= 0) {
    const QString tail = tab_name.mid(blank + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!tail.isEmpty() && digits.match(tail).hasMatch()) {
      // Long digit runs cannot overflow: the number is incremented as text.
      QString number = tail;
      number.remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
      int i = static_cast<int>(number.size()) - 1;
      while (i >= 0 && number[i] == QLatin1Char('9')) number[i--] = QLatin1Char('0');
      if (i < 0)
        number.prepend(QLatin1Char('1'));
      else
        number[i] = QChar(number[i].unicode() + 1);
      return tab_name.left(blank + 1) + number;
    }
  }
  return tab_name + QStringLiteral(" 2");
}

int TabManager::_tab_name_count(const QString& tab_name) const {
  int count = 0;
  for (const Tab* tab : tab_list)
    if (tab->tab_name() == tab_name) ++count;
  return count;
}

bool TabManager::_tab_name_exists(const QString& tab_name) const { return get_tab_by_name(tab_name) != nullptr; }

Tab* TabManager::get_tab_by_name(const QString& tab_name) const {
  for (Tab* tab : tab_list)
    if (tab->tab_name() == tab_name) return tab;
  return nullptr;
}

QString TabManager::_get_session_unique_tab_name(const std::optional<QString>& tab_name) const {
  QString name = tab_name && !tab_name->isEmpty() ? *tab_name : DEFAULT_TAB_NAME;
  name = TextUtil::clean_tab_name(name);
  QSet<QString> taken;
  for (const Tab* tab : tab_list) taken.insert(tab->tab_name());
  for (int tries = 0;; ++tries) {
    if (tries > TAB_NAME_TRY_LIMIT) throw TabNameError(TAB_NAME_LIMIT_MSG.toStdString());
    if (!taken.contains(name)) return name;
    name = _increment_tab_name(name);
  }
}

void TabManager::_update_tab_name_to_be_session_unique(Tab* tab) {
  tab->set_tab_name(TextUtil::clean_tab_name(tab->tab_name()));
  for (int tries = 0;; ++tries) {
    if (tries > TAB_NAME_TRY_LIMIT) throw TabNameError(TAB_NAME_LIMIT_MSG.toStdString());
    if (_tab_name_count(tab->tab_name()) <= 1) return;
    tab->set_tab_name(_increment_tab_name(tab->tab_name()));
  }
}

QString TabManager::generate_tab_name_from_file_path(const std::optional<QString>& file_path) const {
  if (!file_path) return QStringLiteral("sheet");
  QString base = *file_path;
  // Windows rules on every platform: either separator, and a drive prefix is dropped.
  const qsizetype sep = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
  if (sep >= 0)
    base = base.mid(sep + 1);
  else if (base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter())
    base = base.mid(2);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) {
    bool has_non_dot = false;
    for (qsizetype i = 0; i < dot; ++i)
      if (base[i] != QLatin1Char('.')) has_non_dot = true;
    if (has_non_dot) base = base.left(dot);
  }
  return _get_session_unique_tab_name(TextUtil::clean_tab_name(base));
}

void TabManager::_on_rename_tab(int tab_id, const QString& new_name) {
  const QString unique_name = _get_session_unique_tab_name(new_name);
  Tab* tab = get_tab(tab_id);
  if (!tab) {
    logger().debug(QStringLiteral("Rename request for an unknown tab id: %1").arg(tab_id));
    return;
  }
  tab->update_tab_name(unique_name);
}

// Worksheets.

bool TabManager::_refuse_at_tab_limit() {
  // Only open tabs count: placeholders of closed tabs would otherwise exhaust the limit for the session.
  if (open_tab_count() < AppDef::MAX_OPEN_WS) return false;
  alert_box->error(QStringLiteral("You can have a maximum of %1 number of worksheets.").arg(AppDef::MAX_OPEN_WS));
  return true;
}

std::unique_ptr<Tab> TabManager::create_datasheet_tab(ConnConfPtr conn_conf, const QString& tab_name,
                                                      SignalRegistry::CloudNodePtr node,
                                                      SignalRegistry::EngConfPtr eng_conf,
                                                      SignalRegistry::SamplingSettingsPtr sampling_settings) {
  ++last_tab_id;
  if (_refuse_at_tab_limit()) return nullptr;
  if (node && find_node_by_instance_id) {
    // The manager's record holds the worker's current figures.
    const SignalRegistry::CloudNodePtr current = find_node_by_instance_id(node->instance_id(), node->region());
    const std::optional<int> free_workers = current ? current->free_workers() : std::nullopt;
    if (free_workers) {
      if (*free_workers < 1) {
        alert_box->error(QStringLiteral("You have used all the processes available on the Cloud Worker.\n\nPlease try "
                                        "opening with another Cloud Worker, or free resources on the existing one."),
                         {}, {}, std::nullopt, false, true);
        return nullptr;
      }
      _warn_user_if_there_is_low_capacity(current);
    }
  }
  const QString unique_name = _get_session_unique_tab_name(tab_name);
  if (!tab_kinds.has_kind(TabKind::WORKSHEET)) {
    _on_not_available_msg(WORKSHEETS_NOT_AVAILABLE);
    return nullptr;
  }
  TabSpec spec;
  spec.tab_id = last_tab_id;
  spec.tab_name = unique_name;
  spec.conn_conf = std::move(conn_conf);
  spec.node = std::move(node);
  spec.eng_conf = std::move(eng_conf);
  spec.sampling_settings = std::move(sampling_settings);
  return tab_kinds.create(TabKind::WORKSHEET, spec);
}

void TabManager::_warn_user_if_there_is_low_capacity(const SignalRegistry::CloudNodePtr& node) {
  if (!node) return;
  const QString intro = QStringLiteral("Your Cloud Worker : ") + node->name();
  const std::optional<double> disk = node->disk_free_percentage();
  if (disk && *disk <= tavrixcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE && !node->is_local_container())
    alert_box->warning(
        intro + QStringLiteral(" is running low on disk space. \nPlease free up some space to use the Cloud Worker "
                               "as expected."));
  const std::optional<double> mem = node->free_mem_percentage();
  if (mem && *mem <= tavrixcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE) {
    QString number = QString::number(*mem, 'g', QLocale::FloatingPointShortest);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) number += QStringLiteral(".0");
    alert_box->warning(intro + QStringLiteral(" is running low on memory (% ") + number +
                       QStringLiteral("). \nPlease consider launching a new Cloud Worker with more memory capacity"));
  }
}

void TabManager::_on_open_datasheet_tab(const QString& file_path, const QString& tab_name, bool delete_after_open) {
  if (file_path.isEmpty()) return;
  const QString name = tab_name.isEmpty() ? generate_tab_name_from_file_path(file_path) : tab_name;
  std::unique_ptr<Tab> created = create_datasheet_tab(std::make_shared<tavrixcore::LocalFileConnConf>(file_path), name);
  if (!created) return;
  Tab* tab = nullptr;
  if (created->open()) tab = add_tab(std::move(created));
  // A file whose worksheet did not open stays on disk.
  if (!delete_after_open || !tab) return;
  // The loading job reads the file in the background: remove it only once loading has ended.
  _pending_removals.push_back({tab, file_path});
  _check_pending_removals();
  if (!_pending_removals.empty()) _removal_timer->start();
}

void TabManager::_check_pending_removals() {
  for (auto it = _pending_removals.begin(); it != _pending_removals.end();) {
    const TabState state = it->tab ? it->tab->state() : TabState::DELETED;
    if (state == TabState::READY || state == TabState::DELETED || state == TabState::ERROR) {
      if (QFile::exists(it->file_path) && !QFile::remove(it->file_path))
        logger().error(QStringLiteral("Could not remove the file %1 after opening it").arg(it->file_path));
      it = _pending_removals.erase(it);
    } else {
      ++it;
    }
  }
  if (_pending_removals.empty()) _removal_timer->stop();
}

void TabManager::_on_explore_2_ok(const Explore2Result& explore2_result) {
  const auto* local = dynamic_cast<const tavrixcore::LocalFileConnConf*>(explore2_result.conn_conf.get());
  const QString name =
      local ? generate_tab_name_from_file_path(local->file_path)
            : _get_session_unique_tab_name(explore2_result.conn_conf
                                               ? std::optional<QString>(explore2_result.conn_conf->friendly_desc())
                                               : std::nullopt);
  std::unique_ptr<Tab> created = create_datasheet_tab(explore2_result.conn_conf, name, explore2_result.node,
                                                      explore2_result.eng_conf, explore2_result.sampling_settings);
  if (created && created->open()) add_tab(std::move(created));
}

void TabManager::_on_replace_datasheet_tab(int current_tab_id, SignalRegistry::CloudNodePtr node, ConnConfPtr conn_conf,
                                           SignalRegistry::EngConfPtr eng_conf,
                                           SignalRegistry::SamplingSettingsPtr sampling_settings,
                                           SignalRegistry::StepListPtr initial_steps, bool replicate) {
  // A tab closed while its data was being prepared is not replaced: there is nothing left to take over.
  Tab* old_tab = get_tab(current_tab_id);
  if (!old_tab || old_tab->state() == TabState::DELETED) {
    logger().debug(QStringLiteral("No open tab to replace with id %1").arg(current_tab_id));
    return;
  }
  std::unique_ptr<Tab> created = create_datasheet_tab(std::move(conn_conf), QString(), std::move(node),
                                                      std::move(eng_conf), std::move(sampling_settings));
  if (!created) return;
  QVariantMap open_dict;
  open_dict.insert(QStringLiteral("replacing_current_tab_id"), current_tab_id);
  open_dict.insert(QStringLiteral("replicate"), replicate);
  if (initial_steps && !initial_steps->isEmpty())
    open_dict.insert(QStringLiteral("initial_steps"), QVariant::fromValue(initial_steps));
  if (!created->open(open_dict)) return;
  created->set_tab_name(_get_session_unique_tab_name(old_tab->tab_name()));
  std::optional<int> index = _get_tab_index_of(old_tab);
  if (index && replicate) *index += 1;
  add_tab(std::move(created), index);
}

void TabManager::_on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id,
                                                    bool success, bool replicate) {
  try {
    if (replacing_current_tab_id < 0 || replacing_new_tab_id < 0) return;
    Tab* old_tab = get_tab(replacing_current_tab_id);
    Tab* new_tab = get_tab(replacing_new_tab_id);
    if (!old_tab || !new_tab || new_tab->state() == TabState::DELETED) return;
    if (success && replicate) {
      logger().debug(QStringLiteral("Replicating tab finished. Will not delete the old one"));
    } else if (success) {
      // A placeholder means the user closed the old tab meanwhile: the new one keeps its own name.
      if (old_tab->state() != TabState::DELETED) {
        const QString old_name = old_tab->tab_name();
        delete_tab(old_tab);
        new_tab->update_tab_name(_get_session_unique_tab_name(old_name));
      }
      logger().debug(QStringLiteral("Deleting old one after replace finished."));
    } else {
      delete_tab(new_tab);
      logger().debug(QStringLiteral("Replacing tab is not success. Deleting new tab."));
    }
  } catch (const std::exception&) {
    logger().error(QStringLiteral("Couldn't replace tab id : %1 with the new : %2")
                       .arg(replacing_current_tab_id)
                       .arg(replacing_new_tab_id));
  }
}

void TabManager::_on_display_in_memory_conn(const SignalRegistry::DataFramePtr& df, const QString& tab_name,
                                            const QString& activity_log) {
  const QString name = _get_session_unique_tab_name(tab_name);
  std::unique_ptr<Tab> created =
      create_datasheet_tab(std::make_shared<tavrixcore::InMemoryConnConf>(QString(), df), name);
  if (!created || !created->open()) return;
  if (const WorksheetTabFactory* worksheets = _worksheet_kind(); worksheets && !activity_log.isEmpty())
    worksheets->add_sys_log_success(created.get(), activity_log);
  Tab* tab = add_tab(std::move(created));
  tab_holder()->setCurrentWidget(tab->tab_widget);
}

void TabManager::on_create_chart_tab(Tab* parent_datasheet_tab, const SignalRegistry::LayerStructPtr& layer_struct,
                                     const QString& graph_title) {
  ++last_tab_id;
  if (_refuse_at_tab_limit()) return;
  if (!parent_datasheet_tab) return;
  if (!tab_kinds.has_kind(TabKind::CHART)) {
    _on_not_available(QStringLiteral("The chart tab"));
    return;
  }
  TabSpec spec;
  spec.tab_id = last_tab_id;
  spec.tab_name = _get_session_unique_tab_name(parent_datasheet_tab->tab_name() + QStringLiteral(" graph"));
  spec.parent_tab = parent_datasheet_tab;
  spec.layer_struct = layer_struct;
  spec.options.insert(QStringLiteral("graph_title"), graph_title);
  std::unique_ptr<Tab> created = tab_kinds.create(TabKind::CHART, spec);
  if (!created->open()) {
    created->delete_();
    return;
  }
  Tab* tab = add_tab(std::move(created));
  tab_holder()->setCurrentWidget(tab->tab_widget);
}

void TabManager::_on_file_transfer_request(const SignalRegistry::FileTransferDefPtr& file_transfer_def) {
  ++last_tab_id;
  if (!tab_kinds.has_kind(TabKind::FILE_TRANSFER)) {
    _on_not_available(QStringLiteral("File transfer"));
    return;
  }
  TabSpec spec;
  spec.tab_id = last_tab_id;
  spec.tab_name = _get_session_unique_tab_name(QStringLiteral("File Transfer"));
  spec.file_transfer_def = file_transfer_def;
  std::unique_ptr<Tab> created = tab_kinds.create(TabKind::FILE_TRANSFER, spec);
  if (!created->open()) {
    created->delete_();
    return;
  }
  Tab* tab = add_tab(std::move(created));
  tab_holder()->setCurrentWidget(tab->tab_widget);
}

void TabManager::on_create_profiling_tab(const SignalRegistry::CloudNodePtr& cloud_node, const QString& tab_name,
                                         const QString& profile_uuid) {
  ++last_tab_id;
  if (_refuse_at_tab_limit()) return;
  if (!tab_kinds.has_kind(TabKind::PROFILE)) {
    _on_not_available(QStringLiteral("The profile tab"));
    return;
  }
  TabSpec spec;
  spec.tab_id = last_tab_id;
  spec.tab_name = _get_session_unique_tab_name(tab_name);
  spec.node = cloud_node;
  spec.options.insert(QStringLiteral("profile_uuid"), profile_uuid);
  std::unique_ptr<Tab> created = tab_kinds.create(TabKind::PROFILE, spec);
  if (!created->open()) {
    created->delete_();
    return;
  }
  Tab* tab = add_tab(std::move(created));
  tab_holder()->setCurrentWidget(tab->tab_widget);
}

void TabManager::on_create_script_tab(Tab* parent_datasheet_tab, const QString& mode, const QString&) {
  ++last_tab_id;
  if (!parent_datasheet_tab) return;
  _generate_script_tab_name(parent_datasheet_tab->tab_name(), mode);
  _on_not_available(QStringLiteral("The code tab"));
}

QString TabManager::_generate_script_tab_name(const QString& parent_tab_name, const QString& mode) const {
  if (mode == QLatin1String("sql")) return _get_session_unique_tab_name(parent_tab_name + QStringLiteral(" sql"));
  if (mode == QLatin1String("python")) return _get_session_unique_tab_name(parent_tab_name + QStringLiteral(" code"));
  if (mode == QLatin1String("gpt")) return _get_session_unique_tab_name(parent_tab_name + QStringLiteral(" gpt"));
  throw tavrixcore::InvalidInputError(QStringLiteral("Unknown coding mode ") + mode);
}

void TabManager::_on_apply_code(int datasheet_tab_id, int script_tab_id, const QString& custom_code, bool is_sql,
                                const QString& sql_table_name, bool run_on_node) {
  Tab* datasheet_tab = get_tab(datasheet_tab_id);
  if (!datasheet_tab) {
    logger().debug(QStringLiteral("Could not find datasheet_tab_id: %1").arg(datasheet_tab_id));
    return;
  }
  if (datasheet_tab->is_hidden_tab || !_is_datasheet(datasheet_tab)) {
    alert_box->error(QStringLiteral(
        "Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."));
    return;
  }
  const WorksheetTabFactory* worksheets = _worksheet_kind();
  if (!worksheets || !worksheets->can_apply_custom_code()) {
    _on_not_available(QStringLiteral("Applying code to a worksheet"));
    return;
  }
  QPointer<Tab> ws_guard(datasheet_tab);
  // The code tab (and the user's code) stays until the step has run: a refused or failed step keeps it open.
  worksheets->apply_custom_code(
      datasheet_tab, custom_code, is_sql, sql_table_name, run_on_node,
      [this, ws_guard, datasheet_tab_id, script_tab_id](bool success, const QString& error_msg) {
        Tab* script_tab = get_tab(script_tab_id);
        if (!success) {
          if (script_tab && script_tab->state() != TabState::DELETED) _display_tab(script_tab);
          alert_box->error(QStringLiteral("The code was not applied; it is kept in its tab."), error_msg);
          return;
        }
        if (ws_guard && get_tab(datasheet_tab_id) == ws_guard.data()) _display_tab(ws_guard);
        if (script_tab && script_tab->state() != TabState::DELETED)
          delete_tab(script_tab);
        else
          logger().debug(QStringLiteral("Could not find script_tab_id: %1").arg(script_tab_id));
      });
}

// Closing.

void TabManager::close_tab(Tab* tab, int tab_id, int tab_holder_index, bool ask_close_confirmation) {
  if (!tab) {
    if (tab_holder_index >= 0) tab_id = get_tab_id(tab_holder_index);
    if (tab_id >= 0) tab = get_tab(tab_id);
    // A request that names a tab that is not there closes nothing: never a different tab.
    if (!tab && (tab_holder_index >= 0 || tab_id >= 0)) return;
    if (!tab) tab = get_current_tab();
    if (!tab) return;
  }
  if (tab->state() == TabState::DELETED) return;
  const bool ask = ask_close_confirmation && app_prefs().confirmation_settings__warn_for_unsaved_while_closing();
  if (ask && tab->has_changes()) {
    if (_is_datasheet(tab)) {
      const auto answer =
          alert_box->question(QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"), {},
                              QStringLiteral("Not Saved"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
      if (answer != alert_box->Yes) return;
    } else if (tab_kinds.is_kind(tab, TabKind::CODE)) {
      const auto* code_kind = dynamic_cast<const CodeTabFactory*>(tab_kinds.factory(TabKind::CODE));
      const bool is_sql = code_kind && code_kind->is_sql(tab);
      const QString msg = QStringLiteral("Your ") + (is_sql ? QStringLiteral("SQL") : QStringLiteral("code")) +
                          QStringLiteral(" is not applied to the worksheet.\nAre you sure you want to close it?");
      const auto answer = alert_box->question(msg, {}, QStringLiteral("Code not Applied"), std::nullopt,
                                              alert_box->Yes | alert_box->No, alert_box->Yes);
      if (answer != alert_box->Yes) return;
    }
  }
  if (_is_singleton(tab))
    remove_tab(tab);
  else
    delete_tab(tab);
  if (tab_holder()->count() == 0)
    if (QToolBar* toolbar = session_state().toolbar.data()) toolbar->setVisible(true);
}

void TabManager::close_current_tab() { close_tab(); }

void TabManager::on_close_tab(Tab* tab) {
  // A tab that is not (or no longer) listed is not ours to close.
  if (tab && tab_list.contains(tab)) close_tab(tab);
}

void TabManager::on_close_current_tab() { close_tab(); }

void TabManager::remove_tab(Tab* tab) {
  if (!tab) tab = get_current_tab();
  if (!tab) return;
  QTabWidget* holder = tab_holder();
  const int index = tab->tab_widget ? holder->indexOf(tab->tab_widget) : -1;
  if (index > -1) holder->removeTab(index);
  tab->is_hidden_tab = true;
  session_state().shift_pressed = false;
  session_state().ctl_pressed = false;
}

void TabManager::delete_tab(Tab* tab) {
  if (!tab) return;
  tab->set_state(TabState::DELETED);
  remove_tab(tab);
  tab->remove_actions();
  tab->delete_();
  _replace_with_deleted_tab(tab);
  session_state().shift_pressed = false;
  session_state().ctl_pressed = false;
}

void TabManager::_replace_with_deleted_tab(Tab* tab) {
  const qsizetype length = tab_list.size();
  const int id = tab->tab_id;
  const QString name = tab->tab_name() + QStringLiteral("_deleted");
  for (qsizetype i = 0; i < length; ++i) {
    if (tab_list[i]->tab_id != id) continue;
    tab_list[i] = _take_ownership(Tab::create<DeletedTab>(id, name));
  }
}

bool TabManager::can_safely_close_tabs() {
  if (!app_prefs().confirmation_settings__warn_for_unsaved_while_closing()) return true;
  bool any_changes = false;
  for (Tab* tab : tab_list)
    if (tab && tab->has_changes()) {
      any_changes = true;
      break;
    }
  if (!any_changes) return true;
  const auto answer =
      alert_box->question(QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"), {},
                          QStringLiteral("Not Saved"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  return answer == alert_box->Yes;
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> TabManager::get_get_tab_name_right_click_actions(
    int tab_holder_index) const {
  Tab* tab = get_tab(get_tab_id(tab_holder_index));
  if (!tab) return {std::nullopt, std::nullopt};
  return tab->get_tab_name_right_click_actions();
}

void TabManager::on_delete_key_pressed() {
  Tab* tab = get_current_datasheet_tab();
  const WorksheetTabFactory* worksheets = _worksheet_kind();
  if (tab && worksheets) worksheets->on_delete_column(tab);
}

// Singleton tabs and other windows.

void TabManager::on_explore2() {
  if (!single_explore2_tab) {
    _prepare_explore2_tab();
    return;
  }
  _display_singleton_tab(single_explore2_tab);
}

void TabManager::_prepare_explore2_tab() {
  ++last_tab_id;
  if (!tab_kinds.has_kind(TabKind::EXPLORE)) {
    _on_not_available(QStringLiteral("The Explore tab"));
    return;
  }
  std::unique_ptr<Tab> tab =
      tab_kinds.create(TabKind::EXPLORE, {.tab_id = AppDef::TAB_ID_EXPLORE, .tab_name = QStringLiteral("Explore")});
  if (!tab) return;
  if (const auto* explore = dynamic_cast<const ExploreTabFactory*>(tab_kinds.factory(TabKind::EXPLORE))) {
    explore->connect_explore2_ok(tab.get(), [this](const std::shared_ptr<Explore2ResultBase>& result) {
      if (const auto* picked = dynamic_cast<const Explore2Result*>(result.get())) _on_explore_2_ok(*picked);
    });
  }
  single_explore2_tab = tab.get();
  if (!tab->open()) {
    single_explore2_tab = nullptr;
    tab->delete_();
    return;
  }
  add_tab(std::move(tab));
}

void TabManager::on_cloud() { _on_open_cloud_nodes_tab_requested(false); }

void TabManager::_on_open_cloud_nodes_tab_requested(bool also_start_launch) {
  _show_cloud_nodes_tab();
  // The tab kind lives above this layer: its launch command is reached by name.
  if (also_start_launch && single_cloud_nodes_tab)
    QMetaObject::invokeMethod(single_cloud_nodes_tab, "on_launch", Qt::DirectConnection);
}

void TabManager::_show_cloud_nodes_tab() {
  if (!single_cloud_nodes_tab) {
    ++last_tab_id;
    if (!tab_kinds.has_kind(TabKind::CLOUD_WORKERS)) {
      _on_not_available(QStringLiteral("Managing Cloud Workers"));
      return;
    }
    std::unique_ptr<Tab> tab = tab_kinds.create(
        TabKind::CLOUD_WORKERS, {.tab_id = AppDef::TAB_ID_CLOUD, .tab_name = QStringLiteral("Cloud Workers")});
    if (!tab) return;
    single_cloud_nodes_tab = tab.get();
    if (!tab->open()) {
      single_cloud_nodes_tab = nullptr;
      return;
    }
    add_tab(std::move(tab));
    return;
  }
  _display_singleton_tab(single_cloud_nodes_tab);
}

void TabManager::on_settings(const QString& auto_config, const QString& view_tab_name) {
  if (!auto_config.isEmpty() && !SettingsDialog::can_apply_auto_config) {
    // Configuration from a file is applied only through the dialog's explicit save, which this build lacks.
    _on_not_available_msg(SettingsDialog::AUTO_CONFIG_REFUSED_TEXT);
    return;
  }
  SettingsDialog dialog(mainwnd(), auto_config, view_tab_name);
  if (dialog.exec() == QDialog::Accepted)
    if (auto* bar = qobject_cast<TVXStatusBar*>(session_state().statusbar.data()))
      bar->showMessage(QStringLiteral("Successfully saved settings"));
}

void TabManager::_on_not_available(const QString& what) { _on_not_available_msg(what + NOT_AVAILABLE); }

void TabManager::_on_not_available_msg(const QString& msg) { alert_box->information(msg); }

// File commands.

void TabManager::on_save(SaveMode save_mode) {
  if (Tab* tab = get_current_tab()) tab->save(save_mode);
}

void TabManager::on_copy() {
  if (Tab* tab = get_current_tab()) tab->copy();
}

void TabManager::on_paste() {
  Tab* tab = get_current_tab();
  if (tab && tab == single_explore2_tab) {
    tab->paste();
    return;
  }
  SignalRegistry::DataFramePtr df = _create_df_from_clipboard();
  if (!df) {
    alert_box->error(QStringLiteral("Nothing to paste"), {}, {}, std::nullopt, false, true);
    return;
  }
  _on_display_in_memory_conn(df, DEFAULT_TAB_NAME, QStringLiteral("Pasted from clipboard"));
}

SignalRegistry::DataFramePtr TabManager::_create_df_from_clipboard() {
  return _create_df_from_text(QGuiApplication::clipboard()->text());
}

SignalRegistry::DataFramePtr TabManager::_create_df_from_text(const QString& text) {
  try {
    SignalRegistry::DataFramePtr df = tavrixcore::DataFrame::read_csv_text(text, QLatin1Char('\t'));
    if (!df || df->row_count() == 0) return nullptr;
    return df->drop_all_na_columns_then_rows();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Application signals.

void TabManager::_guarded(const QString& context, const std::function<void()>& handler) {
  // Errors must not cross Qt's signal delivery: they are logged and shown here.
  try {
    handler();
  } catch (const std::exception& e) {
    logger().error(context + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(QString::fromUtf8(e.what()), {}, context);
  }
}

void TabManager::_connect_to_events() {
  SignalRegistry* hub = session_state().signal_hub.get();
  if (!hub) return;
  _hub_connections << hub->connect_to_on_close_current_tab(
      [this]() { _guarded(QStringLiteral("Could not handle the request"), [&]() { on_close_current_tab(); }); });
  _hub_connections << hub->connect_to_on_close_tab(
      [this](Tab* tab) { _guarded(QStringLiteral("Could not handle the request"), [&]() { on_close_tab(tab); }); });
  _hub_connections << hub->connect_to_on_display_tab([this](int tab_id) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_display_tab(tab_id); });
  });
  _hub_connections << hub->connect_to_on_remove_tab([this](int tab_id) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_remove_tab(tab_id); });
  });
  _hub_connections << hub->connect_to_on_file_transfer_request([this](const SignalRegistry::FileTransferDefPtr& def) {
    _guarded(QStringLiteral("Could not start file transfer request"), [&]() { _on_file_transfer_request(def); });
  });
  _hub_connections << hub->connect_to_on_create_chart_tab(
      [this](Tab* parent, const SignalRegistry::LayerStructPtr& layers, const QString& title) {
        _guarded(QStringLiteral("Could not open the chart"), [&]() { on_create_chart_tab(parent, layers, title); });
      });
  _hub_connections << hub->connect_to_on_create_script_tab(
      [this](Tab* parent, const QString& mode, const QString& code) {
        _guarded(QStringLiteral("Could not open the code tab"), [&]() { on_create_script_tab(parent, mode, code); });
      });
  _hub_connections << hub->connect_to_on_apply_code(
      [this](int ws_id, int script_id, const QString& code, bool is_sql, const QString& table, bool on_node) {
        _guarded(QStringLiteral("Could not handle the request"),
                 [&]() { _on_apply_code(ws_id, script_id, code, is_sql, table, on_node); });
      });
  _hub_connections << hub->connect_to_on_create_profiling_tab(
      [this](const SignalRegistry::CloudNodePtr& node, const QString& name, const QString& uuid) {
        _guarded(QStringLiteral("Could not open the profile"), [&]() { on_create_profiling_tab(node, name, uuid); });
      });
  _hub_connections << hub->connect_to_on_display_in_memory_conn(
      [this](const SignalRegistry::DataFramePtr& df, const QString& name, const QString& log) {
        _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_display_in_memory_conn(df, name, log); });
      });
  _hub_connections << hub->connect_to_on_open_web_page(
      [this](const QString&, const QString&) { _on_not_available(QStringLiteral("Web pages")); });
  _hub_connections << hub->connect_to_on_open_ext_svc_web_page(
      [this](QString, QString, SignalRegistry::K8sRegionPtr, SignalRegistry::CloudNodePtr, QString, QString, QString,
             int) { _on_not_available(QStringLiteral("Service pages")); });
  _hub_connections << hub->connect_to_on_open_help(
      [this](bool) { _on_not_available(QStringLiteral("The documentation")); });
  _hub_connections << hub->connect_to_on_open_tutorial(
      [this](bool) { _on_not_available(QStringLiteral("The tutorial")); });
  _hub_connections << hub->connect_to_on_open_datasheet_tab(
      [this](const QString& path, const QString& name, bool delete_after_open) {
        _guarded(QStringLiteral("Could not open the file"),
                 [&]() { _on_open_datasheet_tab(path, name, delete_after_open); });
      });
  _hub_connections << hub->connect_to_on_open_cloud_nodes_tab_requested([this](bool also_start_launch) {
    _guarded(QStringLiteral("Could not handle the request"),
             [&]() { _on_open_cloud_nodes_tab_requested(also_start_launch); });
  });
  _hub_connections << hub->connect_on_replace_datasheet_tab(
      [this](int current_tab_id, const SignalRegistry::CloudNodePtr& node, const SignalRegistry::ConnConfPtr& conn_conf,
             const SignalRegistry::EngConfPtr& eng_conf, const SignalRegistry::SamplingSettingsPtr& sampling_settings,
             const SignalRegistry::StepListPtr& initial_steps, bool replicate) {
        _guarded(QStringLiteral("Could not move the worksheet"), [&]() {
          _on_replace_datasheet_tab(current_tab_id, node, conn_conf, eng_conf, sampling_settings, initial_steps,
                                    replicate);
        });
      });
  _hub_connections << hub->connect_to_on_replace_datasheet_tab_finished(
      [this](int old_id, int new_id, bool success, bool replicate) {
        _on_replace_datasheet_tab_finished(old_id, new_id, success, replicate);
      });
  _hub_connections << hub->connect_to_on_settings([this](const QString& auto_config, const QString& view_tab_name) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { on_settings(auto_config, view_tab_name); });
  });
  _hub_connections << hub->connect_to_on_rename_tab([this](int tab_id, const QString& new_name) {
    _guarded(QStringLiteral("Could not rename the tab"), [&]() { _on_rename_tab(tab_id, new_name); });
  });
}
