// Testing code (the command, its job's result, the console), the result table, applying and cancelling.
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextCursor>
#include <exception>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "tabs/code_tab.h"
#include "tabs/test_code_thread.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/util/sql_util.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_sql_text_edit.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

namespace {

QString exception_details() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return QStringLiteral("Exception traceback:\nNo exception is being handled");
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return QStringLiteral("Exception traceback:\n") + QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Could not receive error details. The error is not a standard exception");
  }
}

}  // namespace

QString CodeTab::console_time(const QDateTime& time) {
  QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // Qt keeps milliseconds; the fraction is written with six digits as the console always showed it.
  const int ms = time.time().msec();
  if (ms != 0) text += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
  return text;
}

std::optional<qint64> CodeTab::parse_sample_size(const QString& text) {
  static const QRegularExpression whole(QStringLiteral(R"(^\s*([+-]?[0-9]+)\s*$)"));
  const auto match = whole.match(text);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = match.captured(1).toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

void CodeTab::add_to_console_text(const QString& message_in, bool newest_at_top, bool also_show_in_status_bar,
                                  bool exc_info) {
  QString message = message_in;
  if (exc_info) message += QStringLiteral("\n") + exception_details();
  if (message.isEmpty()) return;
  const QString previous = console_text_edit->toPlainText();
  console_text_edit->setPlainText(newest_at_top ? message + CONSOLE_SEPARATOR + previous
                                                : previous + QStringLiteral("\n") + message);
  if (also_show_in_status_bar) notifier().show_status_bar(message);
}

void CodeTab::_on_test_toolbar() {
  if (is_gpt)
    _on_exec_gpt();
  else
    _on_test_code(false);
}

void CodeTab::_on_test_code(bool apply_after_finish) {
  // A job of this tab still running (its tab was re-enabled by a declined Cancel) finishes first.
  if (_job_is_running) return;
  const bool on_node = run_on_node();
  if (on_node && !_node_active_check()) return;
  if (!parent_datasheet_tab || parent_datasheet_tab->is_hidden_tab) {
    alert_box->error(QStringLiteral("Cannot test code since the parent worksheet tab is removed. Please load data "
                                    "into a new worksheet and try again"),
                     {}, {}, std::nullopt, false, true);
    return;
  }
  if (!is_sql && !Step::is_valid_method_name(Step::get_method_name_in_code(current_code()))) {
    _show_no_method_found_err();
    return;
  }
  const QString sampling_method = sampling_combo->currentText().toUpper();
  std::optional<qint64> sample_size;
  if (sampling_method != QLatin1String("ALL")) {
    sample_size = parse_sample_size(sample_size_edit->text());
    if (!sample_size) {
      notifier().popup_error(QStringLiteral("Please enter an integer for sample row count"));
      return;
    }
  }
  const QString kind = is_sql ? QStringLiteral("SQL") : QStringLiteral("code");
  add_to_console_text(QStringLiteral("Started testing ") + kind + u' ' +
                      (on_node ? QStringLiteral("in Cloud Worker") : QStringLiteral("in the app")) +
                      QStringLiteral(" at ") + console_time(QDateTime::currentDateTime()) + QStringLiteral("\n\n"));
  notifier().show_status_bar(QStringLiteral("Starting to run code"));
  auto* job =
      new TestCodeThread(tab_widget, parent_datasheet_tab->wsm(), sampling_method, sample_size, current_code(), on_node,
                         is_sql, sql_table_name, apply_after_finish, {}, QStringLiteral("Could not test ") + kind);
  _set_yourself_and_parent_enabled(false);
  _test_job = job;
  _test_stopped = false;
  stop_button->show();
  stop_button->setEnabled(true);
  _start_job(job, [this](TVXThread* finished) { _on_test_code_finished(finished); });
}

void CodeTab::_on_stop_test() {
  if (!_test_job || !_test_job->isRunning()) return;
  _test_stopped = true;
  stop_button->setEnabled(false);
  notifier().show_status_bar(QStringLiteral("Stopping test.."));
  _test_job->request_stop();
}

void CodeTab::_on_test_code_finished(TVXThread* thread) {
  _set_yourself_and_parent_enabled(true);
  _test_job = nullptr;
  stop_button->hide();
  auto* job = static_cast<TestCodeThread*>(thread);
  if (_test_stopped || job->stop_requested()) {
    _test_stopped = false;
    add_to_console_text(QStringLiteral("Test stopped"), true, true);
    return;
  }
  const OPResult& result = job->op_result;
  QString message = run_on_node() ? QStringLiteral("Response from Cloud Worker:\n") : QString();
  if (!result.msg.isEmpty()) message += result.msg;
  if (!result.details.isEmpty()) message += QStringLiteral("\n") + result.details;
  add_to_console_text(message);
  notifier().show_status_bar(QStringLiteral("Completed running request"));
  if (job->success()) {
    try {
      refresh_grid_model(job);
      if (job->apply_after_finish) _on_apply_code();
    } catch (const std::exception& e) {
      alert_box->error(QStringLiteral("Error occurred while updating table data. ") + QString::fromUtf8(e.what()),
                       exception_details(), {}, std::nullopt, false);
    }
    return;
  }
  const QString msg = result.msg.isEmpty() ? QString() : SQLUtil::replace_table_name(result.msg, sql_table_name);
  const QString details =
      result.details.isEmpty() ? QString() : SQLUtil::replace_table_name(result.details, sql_table_name);
  const QString title = (is_sql ? QStringLiteral("SQL") : QStringLiteral("Code")) + QStringLiteral(" error");
  logger().debug(title + QStringLiteral(": ") + (msg.isEmpty() ? QStringLiteral("None") : msg) + QStringLiteral("\n") +
                 (details.isEmpty() ? QStringLiteral("None") : details));
  // The line the error names is marked, as the editor shows it (its first line is line 1).
  if (!is_sql) code_python_text_edit->mark_line(TVXCodeTextEdit::error_line(result.msg));
  alert_box->warning(msg, details, title, std::nullopt, false, code_err_icon_resource);
}

void CodeTab::refresh_grid_model(TVXThread* test_code_thread, bool use_last_test_result) {
  auto* job = static_cast<TestCodeThread*>(test_code_thread);
  if (use_last_test_result && job && job->result_is_not_a_table) {
    alert_box->warning(QStringLiteral("Cannot refresh table, dataframe has no columns.\nYou can try print(df.head()) "
                                      "to see what is wrong."),
                       {}, {}, std::nullopt, false, code_err_icon_resource);
    return;
  }
  if (use_last_test_result && job && job->test_df) {
    update_grid_model(job->test_df, !is_sql);
    return;
  }
  const DataFramePtr df = _worksheet_df();
  if (!df) return;
  DataPrepC dpc;
  update_grid_model(dpc.sample(df, QStringLiteral("TOP"), 10000), false);
}

// Result table.

void CodeTab::update_grid_model(DataFramePtr new_df, bool python_code_executed) {
  code_result_table_view->setModel(nullptr);
  grid_model.reset();
  grid_model = std::make_unique<TVXTM>(nullptr, std::move(new_df));
  code_result_table_view->setModel(grid_model.get());
  code_result_table_view->selectionModel()->clear();
  refresh_model_view();
  if (python_code_executed) {
    code_result_table_view->selectColumn(grid_model->columnCount() - 1);
    code_result_table_view->clearSelection();
  }
}

void CodeTab::refresh_model_view() {
  auto* model = qobject_cast<TVXTM*>(code_result_table_view->model());
  if (!model) return;
  model->beginResetModel();
  model->endResetModel();
}

void CodeTab::_on_table_double_clicked(int item) {
  try {
    if (!grid_model || !grid_model->df) return;
    if (item < 0 || item >= grid_model->df->column_count())
      throw InvalidInputError(QStringLiteral("No column at %1").arg(item));
    QString col = grid_model->df->column_name(item);
    const QString quote = is_sql ? QString() : QStringLiteral("'");
    const QString code = current_code();
    QPlainTextEdit* editor = is_sql ? static_cast<QPlainTextEdit*>(code_sql_text_edit) : code_python_text_edit;
    QTextCursor cursor = editor->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (start == end) {
      editor->moveCursor(QTextCursor::End);
      cursor = editor->textCursor();
      const qsizetype last_break = code.lastIndexOf(u'\n');
      const qsizetype from = last_break < 0 ? code.size() - 1 : last_break;
      const bool marker_found = !code.isEmpty() && from >= 0 && code.indexOf(comment_text, from) >= 0;
      cursor.insertText(marker_found ? QStringLiteral(", ") + quote + col + quote
                                     : QStringLiteral("\n") + comment_text + u' ' + quote + col + quote);
      return;
    }
    const auto is_quote = [](QChar c) { return c == u'"' || c == u'\''; };
    if (start > 0 && !is_quote(code.at(start - 1)) && !quote.isEmpty()) col = quote + col;
    if (end < code.size() && !is_quote(code.at(end)) && !quote.isEmpty()) col = col + quote;
    cursor.insertText(col);
  } catch (const std::exception& e) {
    logger().warning(QStringLiteral("Could not handle double click on col %1: %2").arg(item).arg(e.what()));
  }
}

// Applying and closing.

void CodeTab::_on_apply_toolbar() { _on_apply_code(); }

void CodeTab::_on_apply_code() {
  if (_job_is_running || !parent_datasheet_tab) return;
  // Before any question the editor holds only the instructions: the button and the command alike ask GPT first
  // and stop at the answer, which the user reviews, tests and applies.
  if (is_gpt && gpt_last_user_query.size() < 2) {
    _on_exec_gpt(true);
    return;
  }
  if (run_on_node() && !_node_active_check()) return;
  _apply_to_worksheet();
}

void CodeTab::_apply_to_worksheet() {
  WSTab* ws_tab = parent_datasheet_tab.data();
  if (ws_tab->is_hidden_tab || ws_tab->state() == TabState::DELETED) {
    alert_box->error(QStringLiteral(
        "Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."));
    return;
  }
  const auto ws = ws_tab->wsm()->ws();
  const qsizetype before = ws ? ws->step_list().size() : 0;
  try {
    ws_tab->apply_custom_code(current_code(), is_sql, sql_table_name, run_on_node());
  } catch (const std::exception& e) {
    _on_applied(false, QString::fromUtf8(e.what()));
    return;
  }
  if (ws_tab->core->ready()) {
    _on_applied(false, QStringLiteral("The worksheet did not run the step."));
    return;
  }
  // Done once the worksheet is ready again: the step is kept only when it ran, and a step that ran and failed
  // has shown its own error.
  auto conn = std::make_shared<QMetaObject::Connection>();
  *conn = connect(ws_tab->core.get(), &WSTabCore::ready_changed, this, [this, ws_tab, before, conn](bool ready) {
    if (!ready) return;
    QObject::disconnect(*conn);
    const auto now = ws_tab->wsm()->ws();
    _on_applied(now && now->step_list().size() > before, QString());
  });
}

void CodeTab::_on_applied(bool success, const QString& error_msg) {
  SignalRegistry* hub = signal_hub();
  // The code tab (and the user's code) stays until the step has run: a refused or failed step keeps it open.
  if (!success) {
    if (hub && state() != TabState::DELETED) hub->on_display_tab(tab_id);
    const QString kept = QStringLiteral("The code was not applied; it is kept in its tab.");
    if (error_msg.isEmpty())
      // Shown as long as any note of its length, so that it can be read.
      notifier().show_status_bar(kept);
    else
      alert_box->error(kept, error_msg);
    return;
  }
  if (!hub) return;
  if (parent_datasheet_tab) hub->on_display_tab(parent_datasheet_tab->tab_id);
  hub->on_delete_tab(tab_id);
}

void CodeTab::_on_cancel() {
  // While a test runs, Cancel stops it and the tab stays.
  if (_test_job && _test_job->isRunning()) {
    _on_stop_test();
    return;
  }
  // The worksheet is free at once; the tab itself stays busy while its job runs, so that jobs never overlap.
  if (_holds_parent && parent_datasheet_tab) parent_datasheet_tab->set_ws_ready(true);
  _holds_parent = false;
  if (!_job_is_running) _set_yourself_and_parent_enabled(true);
  if (auto* hub = signal_hub()) hub->on_close_current_tab();
}
