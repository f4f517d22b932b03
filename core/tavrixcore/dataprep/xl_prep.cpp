/*
 * Exports a frame to a workbook with an editable sheet, a metadata sheet and a second copy of the
 * rows, and later reads the user's edits back as data preparation steps. Import works by
 * comparison: the metadata gives the original names and dtypes, columns are matched first, cells
 * are then compared with the copy, and leftover columns are read as formulas. WorkbookEdits
 * carries the state between these passes, so each relies on the ones before it. Edits that cannot
 * be expressed as steps are reported as warnings, while a workbook that cannot be read back gives
 * no steps at all.
 */
#include "tavrixcore/dataprep/xl_prep.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/engine/xl_prep/dp_commands.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore::engine {

namespace {

constexpr double kNsPerDay = 86400.0 * 1e9;
constexpr double kUnixEpochSerial = 25569.0;
const QString kEditsIgnored = QStringLiteral("Rows were added, removed or reordered; cell edits are ignored");

using Grid = QList<QList<XlsxCell>>;

// Positions outside the grid read as an empty cell, so callers can walk rows of unequal length
// without their own bounds checks.
XlsxCell at(const Grid& g, qsizetype r, qsizetype c) {
  if (r < 0 || r >= g.size() || c < 0 || c >= g[r].size()) return {};
  return g[r][c];
}

QString cell_text(const QVariant& v) {
  if (!v.isValid()) return QString();
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    // Whole numbers print without a decimal part, so a numeric header 2024.0 reads "2024". The
    // 1e15 bound keeps the cast to qint64 well within range.
    if (std::floor(d) == d && std::abs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return float_text(d);
  }
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  return v.toString();
}

// Two empty cells are equal, an empty and a filled one are not, and values of different types
// never match: the number 1 differs from the text "1".
bool same(const QVariant& a, const QVariant& b) {
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  if (a.typeId() != b.typeId()) return false;
  if (a.typeId() == QMetaType::Double) return a.toDouble() == b.toDouble();
  return a == b;
}

// The type id in front keeps the number 1 and the text "1" in separate groups, in line with
// same().
QString value_key(const QVariant& v) { return QString::number(v.isValid() ? v.typeId() : 0) + u':' + cell_text(v); }

bool is_int_dtype(const QString& d) { return d.startsWith(u"int") || d.startsWith(u"uint"); }

// Serials count days, with the fraction as time of day: 25570.5 is 1.5 days after the Unix epoch,
// that is 1970-01-02 12:00. Rounding absorbs the floating-point error of the fraction.
Timestamp serial_to_ts(double serial, const QString& dtype) {
  return Timestamp{static_cast<qint64>(std::llround((serial - kUnixEpochSerial) * kNsPerDay)),
                   dtype.contains(u"UTC") ? QStringLiteral("UTC") : QString()};
}

// The exported cell read back as the column's own value (what the step compares with).
QVariant old_value(const QVariant& raw, const QString& dtype) {
  if (!raw.isValid()) return {};
  if (raw.typeId() == QMetaType::Double) {
    const double d = raw.toDouble();
    // Numeric cells are handled as double, so the dtype from the metadata decides which type the
    // value goes back to.
    if (is_int_dtype(dtype) && std::floor(d) == d) return QVariant(static_cast<qint64>(d));
    if (dtype.startsWith(u"datetime")) return QVariant::fromValue(serial_to_ts(d, dtype));
    if (dtype == u"object" || dtype == u"category") return cell_text(raw);
    return d;
  }
  return raw;
}

// An edited cell as a step value (null, qint64, double or text); nullopt for values no step can write.
std::optional<QVariant> new_value(const QVariant& raw, const QString& dtype) {
  // A cleared cell is a valid edit to null; this differs from the nullopt below, which rejects the
  // edit.
  if (!raw.isValid()) return QVariant();
  if (raw.typeId() == QMetaType::Bool) return std::nullopt;
  if (raw.typeId() == QMetaType::Double) {
    const double d = raw.toDouble();
    // Dates go out as text here, whereas old_value keeps a Timestamp.
    if (dtype.startsWith(u"datetime")) return QVariant(serial_to_ts(d, dtype).to_string());
    // The bound lies just below 2^53, up to which a double holds every whole number exactly.
    // Larger values, and fractions such as 2.5 typed into an integer column, stay double.
    if (is_int_dtype(dtype) && std::floor(d) == d && std::abs(d) < 9e15) return QVariant(static_cast<qint64>(d));
    if (dtype == u"object" || dtype == u"category") return QVariant(cell_text(raw));
    return d;
  }
  return QVariant(raw.toString());
}

// Only rows at the end are dropped. An empty row in the middle must stay, because the two sheets
// are compared by row position.
void trim_empty_rows(Grid& g) {
  auto row_empty = [](const QList<XlsxCell>& r) {
    for (const auto& c : r)
      if (!c.empty()) return false;
    return true;
  };
  while (!g.isEmpty() && row_empty(g.last())) g.removeLast();
}

}  // namespace

QStringList XlPrep::export_for_xl_prep(const DataFrame& frame, const QString& path, const QString& ws_uuid,
                                       const QString& tab_name) {
  // The order is a contract with the reader: refusal_of looks at row 0, and WorkbookEdits::read
  // takes the column count from row 4 and the columns from row 5 on. A row inserted in between
  // would shift them.
  QList<QVariantList> meta{
      {MARK, FORMAT_VERSION},
      {QStringLiteral("ws_uuid"), ws_uuid},
      {QStringLiteral("tab_name"), tab_name},
      {QStringLiteral("export_time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
      {QStringLiteral("columns"), frame.column_count()},
  };
  for (int c = 0; c < frame.column_count(); ++c) meta << QVariantList{frame.column_name(c), frame.dtype_name(c)};
  // The reader expects frame column i at sheet column i in the exported DATA_SHEET, but at i + 1
  // in ORIG_SHEET, where column 0 holds the row label.
  return XlsxExport::write_sheets({XlsxExport::Sheet{DATA_SHEET, false, &frame, false, {}},
                                   XlsxExport::Sheet{META_SHEET, true, nullptr, false, meta},
                                   XlsxExport::Sheet{ORIG_SHEET, true, &frame, true, {}}},
                                  path);
}

OPResult XlPrep::export_to_xl(std::shared_ptr<const DataFrame> frame, const QString& export_file_path,
                              const QString& sampling_method, qint64 sample_size, bool for_xl_prep,
                              const QString& ws_uuid, const QString& tab_name) {
  try {
    DataPrepC dp;
    // A blank method means ALL; any other text is passed on untrimmed.
    const QString method = sampling_method.trimmed().isEmpty() ? QStringLiteral("ALL") : sampling_method;
    const auto sample = dp.sample(frame, method, sample_size);
    const QStringList warnings = for_xl_prep ? export_for_xl_prep(*sample, export_file_path, ws_uuid, tab_name)
                                             : XlsxExport::write_xlsx(*sample, export_file_path);
    OPResult r = OPResult::ok(QStringLiteral("Exported %1 rows to %2").arg(sample->row_count()).arg(export_file_path));
    for (const QString& w : warnings) r.add_msg(w);
    // Warnings do not make the export fail; the result stays ok with the flag set.
    r.warning = !warnings.isEmpty();
    return r;
  } catch (const InvalidInputError& e) {
    // This handler stands before the general one so that bad input keeps its own error code.
    return OPResult::fail(e.message(), {}, OPResultErrorCode::INVALID_INPUT);
  } catch (const std::exception& e) {
    return OPResult::fail(QString::fromUtf8(e.what()));
  }
}

namespace {

// A workbook exported for data preparation, read back: its original and edited sheets, how their columns match,
// and the steps and warnings found so far.
struct WorkbookEdits {
  // Row 0 holds the headers and column 0 the row labels, so original column i is read at i + 1.
  Grid orig;
  // Row 0 holds the headers; there is no label column, so edited column j is read at j.
  Grid data;
  int ncols = 0;
  QStringList orig_names, dtypes, headers;
  QStringList current;  // the names after the renames
  QList<int> data_of;   // original column -> edited column, -1 when deleted
  // Whatever is still absent from this set after match_columns is treated as a new column.
  QSet<int> used;       // edited columns matched to an original one
  QList<Step> steps;
  QStringList warn;

  void read(const XlsxCells& book, const Grid& meta);
  void match_columns();
  void read_value_edits();
  void read_value_edits_of(int i, qsizetype rows);
  void read_new_columns();
  // The formula expression of a new column, or why it is ignored (`problem`).
  QString new_column_formula(int j, QString& problem) const;
  bool has_formula(int j) const;
};

void WorkbookEdits::read(const XlsxCells& book, const Grid& meta) {
  // Text that is not a number gives 0, and the workbook is then read as having no original
  // columns.
  ncols = cell_text(at(meta, 4, 1).value).toInt();
  for (int i = 0; i < ncols; ++i) {
    orig_names << cell_text(at(meta, 5 + i, 0).value);
    dtypes << cell_text(at(meta, 5 + i, 1).value);
  }
  orig = book.sheet(XlPrep::ORIG_SHEET);
  data = book.sheet(XlPrep::DATA_SHEET);
  trim_empty_rows(orig);
  trim_empty_rows(data);
  const qsizetype data_width = data.isEmpty() ? 0 : data[0].size();
  for (qsizetype j = 0; j < data_width; ++j) headers << cell_text(at(data, 0, j).value);
  // Trailing columns without a header are dropped only when they are empty all the way down. One
  // with content is kept, so that new_column_formula can report the missing header.
  while (!headers.isEmpty() && headers.last().isEmpty()) {
    bool in_use = false;
    for (qsizetype r = 1; r < data.size() && !in_use; ++r) in_use = !at(data, r, headers.size() - 1).empty();
    if (in_use) break;
    headers.removeLast();
  }
}

bool WorkbookEdits::has_formula(int j) const {
  for (qsizetype r = 1; r < data.size(); ++r)
    if (!at(data, r, j).formula.isEmpty()) return true;
  return false;
}

// Columns: names kept, renamed (a changed header in the same place), deleted or new.
void WorkbookEdits::match_columns() {
  // All name matches are made before any rename is considered, so a moved column keeps its
  // identity. With originals a, b, c, the headers a, x, c rename b to x; the headers a, c leave b
  // at -1, deleted, because position 1 already belongs to c. The used set also pairs duplicate
  // names one to one, from the left.
  data_of = QList<int>(ncols, -1);
  for (int i = 0; i < ncols; ++i)
    for (int j = 0; j < headers.size(); ++j)
      if (!used.contains(j) && headers[j] == orig_names[i]) {
        data_of[i] = j;
        used.insert(j);
        break;
      }
  current = orig_names;
  for (int i = 0; i < ncols; ++i) {
    // A rename needs an unclaimed, non-empty header in the same position that is not itself an
    // original name. Formulas below it point to a new column put in place of a deleted one.
    if (data_of[i] >= 0 || i >= headers.size() || used.contains(i) || headers[i].isEmpty() || has_formula(i) ||
        orig_names.contains(headers[i]))
      continue;
    data_of[i] = i;
    used.insert(i);
    // Rename steps come first in the list, so every later step must address the column by this new
    // name.
    current[i] = headers[i];
    steps << Step(StepType::RENAME_COLUMN,
                  {{StepParam::FROM_COLUMN_NAME, orig_names[i]}, {StepParam::TO_COLUMN_NAME, headers[i]}});
  }
}

// Rows and values.
void WorkbookEdits::read_value_edits() {
  const qsizetype rows = orig.size() - 1;
  bool rows_ok = rows == data.size() - 1;
  QList<int> kept;
  for (int i = 0; i < ncols; ++i)
    if (data_of[i] >= 0) kept << i;
  // Equal row counts do not rule out sorting or replaced rows, so a row in which every kept column
  // differs is taken as a sign of that. With two kept columns, ("A", 1) becoming ("B", 1) is an
  // edit, but ("B", 2) rejects all value edits. With a single column any edit would look like
  // this, hence the minimum of two.
  if (rows_ok && kept.size() >= 2) {
    for (qsizetype r = 1; r <= rows && rows_ok; ++r) {
      bool all_changed = true;
      for (int i : kept) all_changed = all_changed && !same(at(orig, r, i + 1).value, at(data, r, data_of[i]).value);
      if (all_changed) rows_ok = false;
    }
  }
  if (!rows_ok) warn << kEditsIgnored;
  // Only value edits are skipped for mismatched rows; renames, new columns and deletions are still
  // read.
  for (int i : rows_ok ? kept : QList<int>()) read_value_edits_of(i, rows);
}

// UPDATE_VALUES names an old and a new value, not a row, so an edit counts only if every row with
// the old value got the same new one. If "NY" stands in three rows, changing all three to "New
// York" gives one step; changing one gives a warning.
void WorkbookEdits::read_value_edits_of(int i, qsizetype rows) {
  const int j = data_of[i];
  QHash<QString, QList<qsizetype>> rows_of;  // old value -> rows holding it
  // QHash has no fixed order; this list emits the steps in order of first appearance.
  QStringList order;
  for (qsizetype r = 1; r <= rows; ++r) {
    const QString k = value_key(at(orig, r, i + 1).value);
    if (!rows_of.contains(k)) order << k;
    rows_of[k] << r;
  }
  for (const QString& k : order) {
    const QList<qsizetype>& rs = rows_of[k];
    QList<qsizetype> changed;
    // A formula counts as a change even when its result equals the old value, and the consistency
    // check below then rejects it.
    for (qsizetype r : rs)
      if (!same(at(orig, r, i + 1).value, at(data, r, j).value) || !at(data, r, j).formula.isEmpty()) changed << r;
    if (changed.isEmpty()) continue;
    const QString label = cell_text(at(orig, changed.first(), 0).value);
    bool consistent = changed.size() == rs.size();
    for (qsizetype r : changed)
      consistent = consistent && at(data, r, j).formula.isEmpty() &&
                   same(at(data, r, j).value, at(data, changed.first(), j).value);
    if (!consistent) {
      warn << QStringLiteral(
                  "Row %1, column '%2': the edit is ignored because the cells holding the same value "
                  "were not all changed the same way")
                  .arg(label, current[i]);
      continue;
    }
    const std::optional<QVariant> nv = new_value(at(data, changed.first(), j).value, dtypes[i]);
    if (!nv) {
      warn << QStringLiteral("Row %1, column '%2': this kind of edit is not supported").arg(label, current[i]);
      continue;
    }
    // Any row of the group can supply the old value, since all of them share the same key.
    steps << Step(StepType::UPDATE_VALUES,
                  {{StepParam::COLUMN_NAME, current[i]},
                   {StepParam::OLD_VALUE, old_value(at(orig, rs.first(), i + 1).value, dtypes[i])},
                   {StepParam::NEW_VALUE, *nv}});
  }
}

// Builds two strings per row: an expression with column names and a pattern with column numbers.
// Row numbers are left out of the pattern, so =B2*2 and =B3*2 both give {1}*2 and count as one
// formula. The result is usable only while `problem` stays empty.
QString WorkbookEdits::new_column_formula(int j, QString& problem) const {
  // Groups 1 and 2 are a cell's column and row, 3 a number, 4 an operator or bracket. The $ signs
  // are accepted and dropped. Function names, ranges and other sheets match nothing.
  static const QRegularExpression tok(
      QStringLiteral(R"(\s+|\$?([A-Z]{1,3})\$?([0-9]+)|([0-9]+(?:\.[0-9]+)?)|([-+*/()]))"));
  QString expr, pattern;
  if (headers[j].isEmpty()) problem = QStringLiteral("has no header");
  if (problem.isEmpty() && data.size() < 2) problem = QStringLiteral("has no rows");
  for (qsizetype r = 1; r < data.size() && problem.isEmpty(); ++r) {
    QString f = at(data, r, j).formula.trimmed();
    if (f.startsWith(u'=')) f = f.mid(1);
    if (f.isEmpty()) {
      problem = QStringLiteral("is not a formula in every row");
      break;
    }
    QString e, p;
    qsizetype pos = 0;
    while (pos < f.size() && problem.isEmpty()) {
      // Anchoring at pos makes unknown text fail here; an ordinary search would skip over it and
      // lose part of the formula.
      const QRegularExpressionMatch m =
          tok.match(f, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      if (!m.hasMatch() || m.capturedLength(0) == 0) {
        problem = QStringLiteral("uses more than + - * / over cells of its own row");
        break;
      }
      pos = m.capturedEnd(0);
      if (!m.captured(1).isEmpty()) {
        const int col = XlsxCells::column_index(m.captured(1));
        const int ref_row = m.captured(2).toInt();
        int orig_i = -1;
        for (int i = 0; i < ncols; ++i)
          if (data_of[i] == col) orig_i = i;
        // Sheet rows count from 1 and grid rows from 0, so grid row 1 must refer to row 2.
        if (ref_row != r + 1 || orig_i < 0) {
          problem = QStringLiteral("refers to cells outside its row or to columns that are not original");
          break;
        }
        e += FilterExpr::column_ref(current[orig_i]);
        p += QStringLiteral("{%1}").arg(col);
      } else if (!m.captured(3).isEmpty() || !m.captured(4).isEmpty()) {
        e += m.captured(0);
        p += m.captured(0);
      } else {
        // Spaces go into the expression but not the pattern, so rows that differ only in spacing
        // still agree.
        e += u' ';
      }
    }
    if (!problem.isEmpty()) break;
    // The first data row supplies the expression; later rows are only checked against its pattern.
    if (r == 1) {
      expr = e.simplified();
      pattern = p;
    } else if (p != pattern) {
      problem = QStringLiteral("does not use the same formula in every row");
    }
  }
  return expr;
}

// New columns: a formula of one pattern over same-row cells of original columns becomes RUN_FORMULA.
void WorkbookEdits::read_new_columns() {
  for (int j = 0; j < headers.size(); ++j) {
    if (used.contains(j)) continue;
    const QString name = headers[j];
    QString problem;
    const QString expr = new_column_formula(j, problem);
    if (!problem.isEmpty()) {
      warn << QStringLiteral("New column '%1' %2; it is ignored").arg(name, problem);
      continue;
    }
    steps << Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expr}});
  }
}

// Why a workbook cannot be read back; none when it can.
std::optional<OPResult> refusal_of(const XlsxCells& book) {
  const auto not_exported = [] {
    return OPResult::fail(QStringLiteral("This workbook was not exported for data preparation"), {},
                          OPResultErrorCode::INVALID_INPUT);
  };
  if (!book.has_sheet(XlPrep::META_SHEET) || !book.has_sheet(XlPrep::ORIG_SHEET) || !book.has_sheet(XlPrep::DATA_SHEET))
    return not_exported();
  const Grid& meta = book.sheet(XlPrep::META_SHEET);
  if (cell_text(at(meta, 0, 0).value) != XlPrep::MARK) return not_exported();
  // Compared as text, which works because cell_text prints a whole number without decimals.
  if (cell_text(at(meta, 0, 1).value) != QString::number(XlPrep::FORMAT_VERSION))
    return OPResult::fail(QStringLiteral("This workbook comes from a newer version of the application"), {},
                          OPResultErrorCode::NOT_SUPPORTED);
  return std::nullopt;
}

}  // namespace

std::tuple<QList<Step>, QStringList, OPResult> XlPrep::import_steps(const QString& path) {
  WorkbookEdits edits;
  try {
    const XlsxCells book(path);
    if (auto refused = refusal_of(book)) return {{}, {}, *refused};
    edits.read(book, book.sheet(META_SHEET));
    // Must run before the passes below, which depend on data_of, used and current.
    edits.match_columns();
    QStringList deleted;
    // Original names are right here, because an unmatched column was never renamed.
    for (int i = 0; i < edits.ncols; ++i)
      if (edits.data_of[i] < 0) deleted << edits.orig_names[i];
    edits.read_value_edits();
    edits.read_new_columns();
    if (!deleted.isEmpty()) edits.steps << Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, deleted}});
  } catch (const std::exception& e) {
    // Steps gathered before the exception are discarded, so a caller never receives half an
    // import.
    return {{}, {}, OPResult::fail(QString::fromUtf8(e.what()), {}, OPResultErrorCode::INVALID_INPUT)};
  }
  return {edits.steps, edits.warn,
          OPResult::ok(QStringLiteral("%1 commands read from the workbook").arg(edits.steps.size()))};
}

std::tuple<QString, QString, OPResult> XlPrep::import_from_xl(const QString& path) {
  auto [steps, warnings, result] = import_steps(path);
  if (!result.success) return {QString(), QString(), result};
  return {DpCommands::to_dp_text(steps), warnings.join(u'\n'), result};
}

}  // namespace tavrixcore::engine
