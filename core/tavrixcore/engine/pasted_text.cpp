#include "tavrixcore/frame/pasted_text.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QRegularExpression>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_numbers.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/number_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

// A text column of the paste whose every value is a number written with a decimal comma (dots between thousands
// allowed), by the number rule over all of them, as floats or exact decimals; none for any other column. A column
// whose every comma stands before three digits ("1,234", "12,500") is left as text: its commas may as well separate
// thousands.
std::optional<Column> decimal_comma_column(const Column& col, qint64 rows) {
  static const QRegularExpression thousands(QStringLiteral("^[+-]?[0-9]{1,3},[0-9]{3}$"));
  NumberTally tally;
  bool comma = false, not_thousands = false;
  for (qint64 r = 0; r < rows; ++r) {
    if (!col.is_valid(r)) continue;
    const std::string_view v = col.text_view(r);
    const NumberText n = NumberText::of(v, ',');
    if (!n.is_number() || n.kind == NumberText::Kind::SPECIAL) return std::nullopt;
    if (v.find(',') != std::string_view::npos) {
      comma = true;
      not_thousands = not_thousands || !thousands.match(QString::fromUtf8(v.data(), qsizetype(v.size()))).hasMatch();
    }
    tally.add(n);
  }
  const NumberTally::Column kind = tally.column();
  if (!comma || !not_thousands || (kind != NumberTally::Column::FLOAT && kind != NumberTally::Column::DECIMAL))
    return std::nullopt;
  const bool exact = kind == NumberTally::Column::DECIMAL;
  Column out(col.name(), exact ? DType::OBJECT : DType::FLOAT64);
  out.set_exact_decimal(exact);
  out.reserve(rows);
  for (qint64 r = 0; r < rows; ++r) {
    if (!col.is_valid(r))
      out.append_null();
    else if (exact)
      out.append_text(NumberText::plain(col.text_view(r), ',', tally.scale));
    else
      out.append_double(NumberText::of(col.text_view(r), ',').value);
  }
  return out;
}

}  // namespace

std::shared_ptr<const DataFrame> read_pasted_text(const QString& text, QString* notes) {
  if (notes) notes->clear();
  if (text.trimmed().isEmpty()) return DataFrame::empty_frame();
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/paste_XXXXXX"));
  if (!dir.isValid())
    throw Error(SafeWrite::temp_failure(CorePaths::temp_folder() + QStringLiteral("/paste"), dir.errorString()));
  const QString path = dir.filePath(QStringLiteral("pasted.tsv"));
  SafeWrite::write_temp(path, text.toUtf8());
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const engine::ReadOutcome out =
      engine::FileReader::read(con, path, eng.new_table_name(QStringLiteral("pasted")), engine::SampleSpec{});
  if (notes) {
    // The notes speak of the paste, not of the file it went through.
    *notes = out.warning;
    const QString own = QFileInfo(path).fileName() + QStringLiteral(": ");
    if (notes->startsWith(own)) {
      *notes = notes->mid(own.size());
      if (!notes->isEmpty()) (*notes)[0] = notes->at(0).toUpper();
    }
  }
  // In memory, so that the rows outlive the file they were read from.
  const auto table = DataFrame::from_table(out.table);
  auto frame = table->head(table->row_count());
  // Decimal commas whatever the separator: a column's counts decide.
  std::vector<Column> cols;
  QStringList commas;
  for (int c = 0; c < frame->column_count(); ++c) {
    const Column& col = frame->column(c);
    std::optional<Column> read = dtype_is_text(col.dtype()) && !col.exact_decimal()
                                     ? decimal_comma_column(col, frame->row_count())
                                     : std::nullopt;
    if (read) commas << col.name();
    cols.push_back(read ? std::move(*read) : col);
  }
  if (commas.isEmpty()) return frame;
  if (notes) {
    engine::delimited::NumberPlan plan;
    plan.decimal_comma_names = commas;
    QString said = plan.notes().join(QStringLiteral("; ")) + QLatin1Char('.');
    said[0] = said[0].toUpper();
    *notes = notes->isEmpty() ? said : *notes + QLatin1Char(' ') + said;
  }
  return DataFrame::from_columns(std::move(cols), frame->index());
}

}  // namespace tavrixcore
