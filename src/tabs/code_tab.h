#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "shell/tab.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TVXCodeTextEdit;
class TVXSQLTextEdit;
class TVXTM;
class TVXThread;
class WSTab;

// A tab attached to one worksheet in which the user writes Python or SQL over the worksheet's data, or asks the
// GPT service for it, tests it on a sample (in the application or on the worksheet's Cloud Worker) and applies it
// as one worksheet step. Modes "python", "sql" and "gpt"; in GPT mode one of is_python and is_sql follows the
// chosen language. While a job of the tab runs, the tab's controls but Cancel are disabled and its worksheet is
// not ready; the tab's own state never changes.
class CodeTab : public Tab {
  Q_OBJECT

 public:
  inline static const QString RUN_LOCAL = QStringLiteral("Local (Pandas)");
  inline static const QString RUN_ON_NODE = QStringLiteral("Cloud Worker");
  inline static const QString GPT_PYTHON = QStringLiteral("Python");
  inline static const QString GPT_SQL = QStringLiteral("SQL");
  inline static const QString ACTION_CANCEL = QStringLiteral("cancel");

  inline static const QString NO_METHOD_MSG = QStringLiteral(
      "Please have at least one data processing function defined which doesn't start with underscore (_). Such "
      "as:\n\ndef some_function(df):\n    # some operation on your DataFrame\n    return df");
  inline static const QString CONSOLE_SEPARATOR = QStringLiteral("\n\n--- Previous message ---\n");
  inline static const QString GPT_ERROR_MSG = QStringLiteral("A GPT service error occurred. Please try again later.");

  CodeTab(int tab_id, const QString& tab_name, WSTab* parent_datasheet_tab,
          const QString& mode = QStringLiteral("python"),
          const std::optional<QString>& initial_code_block = std::nullopt, TabState state = TabState::UNKNOWN,
          const QString& tool_tip = {});
  ~CodeTab() override;

  // Tab
  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  bool has_changes() override;
  std::optional<QIcon> icon() const override;
  QStringList get_mainwnd_actions_to_hide() override;
  // Also frees the worksheet that a running job of this tab holds.
  void delete_() override;

  // The worksheet's name as an SQL table name: lower case, runs of anything but a-z and 0-9 as "_", a leading
  // digit after "_".
  static QString sql_table_name_for(const QString& worksheet_name);
  // The current language's editor text.
  QString current_code() const;
  bool run_on_node() const;
  bool node_available() const;
  bool advanced_options_on() const;
  // Whether a test or GPT job of this tab is running.
  bool job_running() const { return _job_is_running; }

  // The console: newest text at the top unless asked otherwise.
  void add_to_console_text(const QString& message, bool newest_at_top = true, bool also_show_in_status_bar = false,
                           bool exc_info = false);
  // The local time as the console writes it: "yyyy-MM-dd HH:mm:ss", then ".ffffff" unless the microseconds are 0.
  static QString console_time(const QDateTime& time);
  // A sample size as typed: a base-10 whole number with optional sign and surrounding white space.
  static std::optional<qint64> parse_sample_size(const QString& text);

  // Result table.
  void update_grid_model(tavrixcore::DataFramePtr new_df, bool python_code_executed = false);
  void refresh_model_view();
  QString get_first_numeric_column() const;
  bool has_col_with_space() const;

  // GPT answer shaping.
  static QString basic_gpt_clean(const QString& code);
  static QString prepare_gpt_python(const QString& gpt_query, const QString& code);
  QString prepare_gpt_sql(const QString& gpt_query, const QString& code);
  // Replaces "my_table" standing as a whole name by the quoted table name; false when there was none.
  static bool replace_placeholder_table(QString& sql, const QString& table_name);

  // The worksheet's first row as CSV text with its header (the header alone without rows).
  std::optional<QString> _get_sample_data() const;
  // The question, or none after saying why it was refused.
  std::optional<QString> _get_user_query();

  QPointer<WSTab> parent_datasheet_tab;
  QString mode;
  bool is_python = false;
  bool is_sql = false;
  bool is_gpt = false;
  std::unique_ptr<TVXTM> grid_model;
  std::optional<QString> last_saved_snippet_location;
  std::optional<QString> sample_code;
  std::optional<tavrixcore::TVXEng> node_engine_type;
  bool cloud_only = false;
  QString gpt_last_user_query;
  QString gpt_generated_python_code;
  QString gpt_generated_sql_code;
  QString sql_table_name;
  QString gpt_err_icon_resource = QStringLiteral(":/rc/img/logos/open_ai_logo.png");
  QString code_err_icon_resource;
  QString comment_text;

  // Widgets (every mode has all of them).
  QVBoxLayout* vertical_layout = nullptr;
  QSplitter* splitter = nullptr;
  QTableView* code_result_table_view = nullptr;
  QFont code_result_table_view_font;
  QPlainTextEdit* gpt_text_edit = nullptr;
  QToolButton* advanced_button = nullptr;
  TVXSQLTextEdit* code_sql_text_edit = nullptr;
  TVXCodeTextEdit* code_python_text_edit = nullptr;
  QWidget* test_code_group_widget = nullptr;
  QHBoxLayout* test_code_group_h_layout = nullptr;
  QLabel* gpt_engine_label = nullptr;
  QComboBox* gpt_engine_combo = nullptr;
  QLabel* test_label = nullptr;
  QComboBox* sampling_combo = nullptr;
  QLineEdit* sample_size_edit = nullptr;
  QLabel* rows_label = nullptr;
  QComboBox* engine_combo = nullptr;
  QPushButton* test_code_button = nullptr;
  QPushButton* apply_code_button = nullptr;
  QPushButton* cancel_button = nullptr;
  // Shown while a test runs.
  QPushButton* stop_button = nullptr;
  QPlainTextEdit* console_text_edit = nullptr;

  // Commands (public so that one handler serves a button and an action alike).
  void _on_test_toolbar();
  void _on_test_code(bool apply_after_finish = false);
  void _on_apply_toolbar();
  void _on_apply_code();
  // Runs the code as a step of the worksheet; the tab goes once the step has run.
  void _apply_to_worksheet();
  void _on_applied(bool success, const QString& error_msg);
  void _on_cancel();
  // Ends a running test (its Python process with it); the test reports "Test stopped".
  void _on_stop_test();
  void _on_exec_gpt(bool apply_after_finish = false);
  void _on_advanced_button();
  void _on_gpt_engine_changed();
  void _on_table_double_clicked(int item);
  void _on_save_as_snippet();
  void refresh_grid_model(TVXThread* test_code_thread = nullptr, bool use_last_test_result = true);

 protected:
  void _create_widgets() override;
  void _create_actions() override;
  // The save dialog of a snippet; empty when cancelled (tests answer it).
  virtual QString _ask_snippet_path(const QString& proposed);

 private:
  void _create_editors();
  void _create_test_row();
  void _connect_widgets();
  void _switch_mode(const QString& new_mode);
  void _update_widget_visibility();
  void _switch_gpt_engine(const QString& new_gpt_engine);
  bool _node_active_check();
  void _set_yourself_and_parent_enabled(bool enabled);
  void _start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished);
  void _show_no_method_found_err();
  void _on_test_code_finished(TVXThread* thread);
  void _on_gpt_get_code_finished(TVXThread* thread);
  std::optional<tavrixcore::SnippetMeta> _validate_snippet();
  tavrixcore::DataFramePtr _worksheet_df() const;

  bool _job_is_running = false;
  QPointer<TVXThread> _test_job;
  bool _test_stopped = false;
  // Whether this tab has marked its worksheet not ready and not yet released it.
  bool _holds_parent = false;
};
