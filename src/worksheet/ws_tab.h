#pragma once

#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "shell/tab.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/ws_tab_core.h"

class TVXTM;
class WSTabUI;
class LoaderThread;
class StepThread;
class ExportDataThread;

namespace tavrixcore {
class CloudNode;
}

// The worksheet tab: one worksheet shown in a grid. Its work (loading, steps, undo and redo, autosave,
// saving, closing) lives in core; this class shows it and turns the user's commands into calls on it.
class WSTab : public Tab {
  Q_OBJECT

 public:
  inline static const QString CLOUD_WORKER_CONFIG = QStringLiteral("cloud_worker_config");
  inline static const QString ACTIVITY = QStringLiteral("activity");
  static constexpr int WS_NODE_HEARTBEAT_SEC = 30;
  static constexpr int WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT = 3;

  WSTab(int tab_id, const QString& tab_name, tavrixcore::ConnConfPtr conn_conf,
        std::shared_ptr<tavrixcore::CloudNode> node = {}, tavrixcore::EngConfPtr node_eng_conf = {},
        std::optional<tavrixcore::SamplingSettings> sampling_settings = std::nullopt,
        TabState state = TabState::UNKNOWN);
  ~WSTab() override;

  // Tab
  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void save(SaveMode save_mode) override;
  bool has_changes() override;
  void delete_() override;
  std::optional<QIcon> icon() const override;

  // properties
  tavrixcore::WorksheetManagerPtr wsm() const { return core->wsm; }
  tavrixcore::SamplingSettings sampling_settings() const { return core->sampling_settings(); }
  void set_ws_tab_name(const QString& value);
  void set_ws_ready(bool value);

  // readiness
  bool _ws_ready_check() { return core->_ws_ready_check(); }
  void show_tab_is_busy_msg(const QString& busy_msg);
  void hide_tab_is_busy_msg();

  // loading and the grid
  void load() { core->load(); }
  void _update_grid_model();
  void _update_tab();
  void _update_data_tab_with_loaded_data();

  // step pipeline
  bool _run_step(const tavrixcore::Step& step, bool is_undo_redo = false, const QString& success_msg = {});
  bool _run_step_list(const QList<tavrixcore::Step>& step_list, bool is_undo_redo = false, bool reset_steps = false,
                      bool trigger_auto_save = true, const QString& success_msg = {});
  void _display_step_op_result(const std::optional<QList<tavrixcore::OPResult>>& op_result_list);

  // undo and redo
  void on_undo() { core->on_undo(); }
  void on_redo() { core->on_redo(); }
  void clear_undo_history() { core->clear_undo_history(); }

  // change tracking
  void ws_changed(bool auto_save = true) { core->ws_changed(auto_save); }
  void _reset_tab_name_with_edited_info();
  QString _get_autosave_path() const { return core->_get_autosave_path(); }

  // saving and exporting: what the save dialog hands back
  void _on_save_dialog_ok(tavrixcore::ConnConfPtr output_conn_conf, tavrixcore::ConnConfPtr input_conn_conf,
                          bool save_mode, bool include_data);

  // grid helpers used by the pipeline (the full column handling comes with the grid interaction)
  void clear_selection();
  void refresh_model_view();

  // Reports the end of loading of a replacement tab to the tab manager, once.
  void _send_replace_finished_signal(bool success);

  std::optional<int> replacing_current_tab_id;
  bool replicate = false;
  std::unique_ptr<WSTabCore> core;
  std::unique_ptr<WSTabUI> ui;
  QPointer<TVXTM> grid_model;

 protected:
  void _create_actions() override;
  void _create_widgets() override;

 private:
  void _connect_core();
  void _load_finished(LoaderThread* job);
  void _run_step_finished(StepThread* job);
  void _on_export_data_finished(ExportDataThread* job);
  void _on_untrusted_code_question(const QString& msg);
  bool _base_deleted = false;
};
