// GPT code generation: the language choice, the question, the request and the shaping of its answer.
#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolButton>

#include "foundation/app_conf.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tabs/code_tab.h"
#include "tabs/gpt_thread.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_sql_text_edit.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

namespace {

bool is_gpt_space(QChar c) { return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F); }

QString trimmed_gpt(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && is_gpt_space(text.at(from))) ++from;
  while (to > from && is_gpt_space(text.at(to - 1))) --to;
  return text.mid(from, to - from);
}

// The pieces between line feeds, trimmed, without the empty ones.
QStringList gpt_lines(const QString& text) {
  QStringList lines;
  for (const QString& piece : text.split(u'\n')) {
    const QString line = trimmed_gpt(piece);
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

// The non-blank lines with their ends trimmed and the leading white space they all share removed, so that
// nested blocks keep their depth relative to each other.
QStringList dedented_lines(const QString& text) {
  QStringList lines;
  for (const QString& piece : text.split(u'\n')) {
    QString line = piece;
    while (!line.isEmpty() && is_gpt_space(line.back())) line.chop(1);
    if (!trimmed_gpt(line).isEmpty()) lines << line;
  }
  qsizetype common = -1;
  for (const QString& line : lines) {
    qsizetype lead = 0;
    while (lead < line.size() && is_gpt_space(line.at(lead))) ++lead;
    common = common < 0 ? lead : qMin(common, lead);
  }
  if (common > 0)
    for (QString& line : lines) line = line.mid(common);
  return lines;
}

}  // namespace

// Shaping.

namespace {

// The cleaning without its final trim, which would take the first line's indentation.
QString unquoted_gpt(const QString& code) {
  QString text = code;
  if (text.startsWith(u'"')) text.remove(0, 1);
  if (text.endsWith(u'"')) text.chop(1);
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return text;
}

// The function an answer that is only definitions (imports, decorators, comments and defs at the top level)
// leaves to call: its last top-level def taking an argument; none when the answer has statements of its own.
std::optional<QString> function_to_call(const QStringList& lines) {
  static const QRegularExpression def(QStringLiteral(R"(^def\s+([A-Za-z_]\w*)\s*\(\s*[A-Za-z_*])"));
  std::optional<QString> name;
  for (const QString& line : lines) {
    if (line.isEmpty() || is_gpt_space(line.front())) continue;
    if (const auto m = def.match(line); m.hasMatch()) {
      name = m.captured(1);
    } else if (line.startsWith(u'#') || line.startsWith(u'@') || line.startsWith(QLatin1String("import ")) ||
               line.startsWith(QLatin1String("from ")) || line.startsWith(u')')) {
      continue;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

}  // namespace

QString CodeTab::basic_gpt_clean(const QString& code) { return trimmed_gpt(unquoted_gpt(code)); }

QString CodeTab::prepare_gpt_python(const QString& gpt_query, const QString& code) {
  QString question = QStringLiteral("    # GPT request:\n");
  for (const QString& line : gpt_lines(gpt_query)) question += QStringLiteral("    # ") + line + u'\n';
  QString body;
  const QStringList lines = dedented_lines(unquoted_gpt(code));
  for (const QString& line : lines) body += QStringLiteral("    ") + line + u'\n';
  // An answer that is a whole function is called on the data: defined alone it would change nothing.
  if (const auto name = function_to_call(lines))
    body += QStringLiteral("\n    _gpt_result = %1(df)\n    if _gpt_result is not None:\n        df = _gpt_result\n")
                .arg(*name);
  return QStringLiteral("def gpt_code(df):\n") + question + u'\n' + body + QStringLiteral("\n    return df\n    ");
}

bool CodeTab::replace_placeholder_table(QString& sql, const QString& table_name) {
  static const QRegularExpression placeholder(QStringLiteral(R"("my_table"|(?<![\w"])my_table(?![\w"]))"));
  if (!placeholder.match(sql).hasMatch()) return false;
  sql.replace(placeholder, u'"' + table_name + u'"');
  return true;
}

QString CodeTab::prepare_gpt_sql(const QString& gpt_query, const QString& code) {
  QString sql = basic_gpt_clean(code);
  if (!replace_placeholder_table(sql, sql_table_name))
    add_to_console_text(QStringLiteral("SQL might not run. Please replace table name with \"") + sql_table_name +
                            QStringLiteral("\" and try again"),
                        true, true);
  QString question = QStringLiteral("\n\n-- GPT request:\n");
  for (const QString& line : gpt_lines(gpt_query)) question += QStringLiteral("-- ") + line + u'\n';
  return sql + question;
}

// The language choice.

void CodeTab::_on_gpt_engine_changed() {
  if (gpt_engine_combo->currentText() == GPT_SQL) {
    if (!parent_datasheet_tab || !parent_datasheet_tab->check_and_confirm_non_sql_friendly_columns()) {
      gpt_engine_combo->setCurrentText(GPT_PYTHON);
      return;
    }
    refresh_grid_model(nullptr, false);
  }
  _switch_gpt_engine(gpt_engine_combo->currentText());
}

void CodeTab::_switch_gpt_engine(const QString& new_gpt_engine) {
  is_sql = new_gpt_engine == GPT_SQL;
  is_python = !is_sql;
  _update_widget_visibility();
}

// The request.

std::optional<QString> CodeTab::_get_user_query() {
  const QString question = gpt_text_edit->toPlainText();
  QString error;
  if (question.size() < 3) error = QStringLiteral("Please type a GPT request");
  const qsizetype words = question.count(u' ') + 1;
  if (words > app_prefs.gpt__max_words())
    error = QStringLiteral("Your GPT request is too long. Please make your query shorter.");
  if (!error.isEmpty()) {
    alert_box->error(error, {}, QStringLiteral("GPT query error"), std::nullopt, false, true, gpt_err_icon_resource);
    return std::nullopt;
  }
  return question;
}

std::optional<QString> CodeTab::_get_sample_data() const {
  const DataFramePtr df = _worksheet_df();
  if (!df) return std::nullopt;
  return df->head(1)->to_csv(CsvOptions{.index = false});
}

void CodeTab::_on_exec_gpt(bool apply_after_finish) {
  if (_job_is_running) return;
  const std::optional<QString> question = _get_user_query();
  if (!question) return;
  const QString language_name = is_sql ? QStringLiteral("SQL") : QStringLiteral("Python");
  const QString& stored = is_sql ? gpt_generated_sql_code : gpt_generated_python_code;
  if (!stored.isEmpty() && stored != current_code()) {
    const auto answer = alert_box->question(
        QStringLiteral("You have made some changes to the previously generated ") + language_name +
            QStringLiteral(" code. Running the GPT query again will overwrite your changes.\n\nWould you like to "
                           "continue?"),
        {}, QStringLiteral("Overwrite code?"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->Yes);
    if (answer != alert_box->Yes) return;
  }
  _set_yourself_and_parent_enabled(false);
  add_to_console_text(QStringLiteral("Starting ") + language_name + QStringLiteral(" GPT for query at ") +
                      console_time(QDateTime::currentDateTime()) + u'\n' + *question);
  notifier().show_status_bar(QStringLiteral("Starting GPT request"));
  gpt_last_user_query = gpt_text_edit->toPlainText();
  const QString language = is_sql ? QStringLiteral("sql") : QStringLiteral("python");
  const auto wsm = parent_datasheet_tab ? parent_datasheet_tab->wsm() : nullptr;
  // The region is chosen here, where the Cloud Worker manager lives; the job only makes the request.
  auto* job = new GptThread(tab_widget, wsm, *question, language, _get_sample_data(), {}, apply_after_finish,
                            QStringLiteral("Could not use GPT"), GptThread::choose_region(wsm));
  _start_job(job, [this](TVXThread* finished) { _on_gpt_get_code_finished(finished); });
}

void CodeTab::_on_gpt_get_code_finished(TVXThread* thread) {
  _set_yourself_and_parent_enabled(true);
  auto* job = static_cast<GptThread*>(thread);
  // The answer is placed for the language it was asked in, whatever the selector shows now.
  const bool answer_is_sql = job->code_language == QLatin1String("sql");
  const QString language_name = answer_is_sql ? QStringLiteral("SQL") : QStringLiteral("Python");
  add_to_console_text(QStringLiteral("Finished ") + language_name + QStringLiteral(" GPT for query at ") +
                      console_time(QDateTime::currentDateTime()));
  notifier().show_status_bar(QStringLiteral("Completed GPT request"));
  const OPResult& result = job->op_result;
  if (!job->success()) {
    logger().debug(QStringLiteral("Gpt Error: ") + (result.msgs.isEmpty() ? result.msg : result.msgs_text()));
    QString box_msg = GPT_ERROR_MSG;
    if (job->no_region)
      box_msg = GptThread::NO_REGION_MSG;
    else if (result.error_code == OPResultErrorCode::NOT_CONFIGURED ||
             result.error_code == OPResultErrorCode::NOT_SUPPORTED || result.error_code == OPResultErrorCode::NOT_FOUND)
      box_msg = result.msg;
    alert_box->warning(box_msg, result.msg + u'\n' + result.details, QStringLiteral("GPT error"), std::nullopt, false,
                       gpt_err_icon_resource);
    return;
  }
  const QString question = gpt_text_edit->toPlainText();
  const QString code = job->generated_code.value_or(QString());
  if (answer_is_sql) {
    gpt_generated_sql_code = prepare_gpt_sql(question, code);
    code_sql_text_edit->setPlainText(gpt_generated_sql_code);
  } else {
    gpt_generated_python_code = prepare_gpt_python(question, code);
    code_python_text_edit->setPlainText(gpt_generated_python_code);
  }
  // The generated code is shown for review in the advanced face; it runs only on Test Code or Apply.
  // The remembered choice of face stays as it is.
  if (is_sql != answer_is_sql) {
    const QSignalBlocker quiet(gpt_engine_combo);
    gpt_engine_combo->setCurrentText(answer_is_sql ? GPT_SQL : GPT_PYTHON);
  }
  advanced_button->setArrowType(Qt::DownArrow);
  _switch_gpt_engine(answer_is_sql ? GPT_SQL : GPT_PYTHON);
  add_to_console_text(QStringLiteral("The generated ") + language_name +
                      QStringLiteral(" code is in the editor and has not run. Review it, then press Test Code to "
                                     "test it or Apply to apply it."));
}
