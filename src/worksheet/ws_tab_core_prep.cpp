// The widget-free half of the join, missing-value, histogram filter, code and spreadsheet commands.
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/value_text.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

// Turns the captions and values of the worksheet's commands into Step objects or plain technique
// codes, and hands them back without running anything. Bad input ends in one of two ways:
// hist_filter_value_text answers with no value, while custom_code_step and read_dp_file throw
// InvalidInputError, so their callers must be ready to catch it. start_ws_job stands apart: it
// touches the core's state, pairing _job_started with _job_ended around a thread.
QString WSTabCore::missing_technique(const QString& chosen_text) {
  const QString lower = chosen_text.toLower();
  // Matching is by substring and the first hit in this order wins, so "Custom average" gives
  // "average"; a caption with none of the codes falls through to "delete".
  for (const char* code : {"delete", "average", "minimum", "maximum", "polynomial", "custom"})
    if (lower.contains(QLatin1String(code))) return QLatin1String(code);
  return QStringLiteral("delete");
}

Step WSTabCore::handle_missing_step(const QString& technique, const QStringList& column_list,
                                    const std::optional<QString>& custom_value) {
  // An absent custom value is stored as an invalid QVariant, which keeps it apart from a custom
  // value that is an empty string.
  return Step(StepType::HANDLE_MISSING, StepParams{{StepParam::HANDLE_MISSING_TECHNIQUE, technique},
                                                   {StepParam::COLUMN_LIST, column_list},
                                                   {StepParam::HANDLE_MISSING_CUSTOM_VALUE,
                                                    custom_value ? QVariant(*custom_value) : QVariant()}});
}

Step WSTabCore::quick_filter_step(const QString& col_name, const QString& op, const QString& value_text) {
  // The operator and value go in verbatim, so value_text must already be written in the
  // expression's own syntax.
  const QString expression = FilterExpr::column_ref(col_name) + QLatin1Char(' ') + op + QLatin1Char(' ') + value_text;
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expression}});
}

std::optional<QString> WSTabCore::hist_filter_value_text(const QVariant& value, bool boolean_column) {
  double d = std::nan("");
  if (value.typeId() == QMetaType::Bool) {
    d = value.toBool() ? 1.0 : 0.0;
  } else if (value.typeId() == QMetaType::QString) {
    const QString t = value.toString().trimmed();
    if (boolean_column && (t == QLatin1String("True") || t == QLatin1String("False"))) return t;
    bool ok = false;
    d = t.toDouble(&ok);  // C locale: grouped digits do not read
    if (!ok) return std::nullopt;
  } else {
    bool ok = false;
    d = value.toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  if (boolean_column) return d > 0.5 ? QStringLiteral("True") : QStringLiteral("False");
  return float_text(d);
}

Step WSTabCore::custom_code_step(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                                 bool run_on_node) {
  // Base64 is pure ASCII, so fromLatin1 loses nothing; going through UTF-8 first keeps characters
  // of any script in the code.
  const QString code_block = QString::fromLatin1(custom_code.toUtf8().toBase64());
  std::optional<Step> step;
  if (is_sql) {
    if (sql_table_name.isEmpty()) throw InvalidInputError(QStringLiteral("No SQL able name defined"));
    step = Step(StepType::RUN_SQL,
                StepParams{{StepParam::CODE_BLOCK, code_block}, {StepParam::TABLE_NAME, sql_table_name}});
  } else {
    step = Step(StepType::RUN_CODE,
                StepParams{{StepParam::CODE_BLOCK, code_block}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
  }
  if (run_on_node) step->run_on_node = true;
  return *step;
}

QString WSTabCore::join_technique(const QString& style_text) {
  const QString lower = style_text.toLower();
  // "Left (all rows)" becomes "left"; a caption without a parenthesis is lowercased but not
  // trimmed.
  const qsizetype paren = lower.indexOf(QLatin1Char('('));
  return paren >= 0 ? lower.left(paren).trimmed() : lower;
}

QString WSTabCore::folder_of(const QString& file_name) { return QFileInfo(file_name).absolutePath(); }

QString WSTabCore::read_dp_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw InvalidInputError(QStringLiteral("Could not read \"%1\": %2").arg(path, f.errorString()));
  // readAll returns whatever it got before a failure, so the error state has to be checked
  // afterwards or a cut-off file would pass as complete.
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw InvalidInputError(QStringLiteral("Could not read \"%1\": %2").arg(path, f.errorString()));
  QStringDecoder decode(QStringDecoder::Utf8);
  QString text = decode(bytes);
  if (decode.hasError()) throw InvalidInputError(QStringLiteral("\"%1\" is not a UTF-8 text file.").arg(path));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // Pairs go first: were lone carriage returns replaced before them, "a\r\nb" would end up with
  // two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void WSTabCore::start_ws_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) {
  _job_started();
  thread_manager->start_thread(
      job,
      [self = QPointer<WSTabCore>(this), on_finished = std::move(on_finished)](TVXThread* t) {
        if (!self) return;
        // The job is counted out even on a deleted tab, which keeps the count balanced, and before
        // on_finished runs, so the callback no longer finds this job counted.
        self->_job_ended();
        if (!self->_deleted && on_finished) on_finished(t);
      },
      false);
}
