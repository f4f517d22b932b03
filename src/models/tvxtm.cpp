/*
 * Serves a data frame to Qt views as a grid, translating view columns, which the user sees, into
 * data-frame columns, which hold the values. A rebuild at construction and on each model reset
 * fills the per-column tables for position, hidden marks, headers, icons, cell kind and alignment.
 * data() and headerData() then index those tables and read just the one cell or row label. A
 * change of the frame or of the worksheet's records therefore needs a reset to show up correctly.
 */
#include "models/tvxtm.h"

#include <QIcon>
#include <limits>

#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"

using tavrixcore::DataFrame;
using tavrixcore::DType;
using tavrixcore::StepParam;
using tavrixcore::StepType;

const QString TVXTM::ARROW_ASCENDING = QStringLiteral("\u2193");
const QString TVXTM::ARROW_DESCENDING = QStringLiteral("\u2191");

namespace {

bool is_right_aligned(DType t) {
  switch (t) {
    case DType::FLOAT64:
    case DType::INT8:
    case DType::INT16:
    case DType::INT32:
    case DType::INT64:
    case DType::UINT8:
    case DType::UINT16:
    case DType::UINT32:
    case DType::UINT64:
      return true;
    default:
      return false;
  }
}

// Qt counts rows in int, so a frame of three billion rows is shown up to row count 2147483647.
int clamp_to_int(qint64 n) { return static_cast<int>(std::min<qint64>(n, std::numeric_limits<int>::max())); }

}  // namespace

TVXTM::TVXTM(std::shared_ptr<tavrixcore::Worksheet> ws, tavrixcore::DataFramePtr df, bool display_column_types)
    : QAbstractTableModel(nullptr), ws(std::move(ws)), display_column_types(display_column_types) {
  // A worksheet takes precedence: its own frame is used and the df argument is ignored.
  this->df = this->ws ? this->ws->df() : std::move(df);
  if (!this->df) throw tavrixcore::InvalidInputError(QStringLiteral("TVXTM needs a worksheet or a data frame"));
  // Construction triggers no reset, so the first build is done by hand.
  _rebuild_view_state();
}

TVXTM::~TVXTM() = default;

// Qt calls this from endResetModel(), which is why owners need no separate refresh call.
void TVXTM::resetInternalData() {
  // Runs inside endResetModel(): a failure must not leave the owner's reset half done, so the grid shows
  // nothing rather than a state that does not match the frame.
  try {
    _rebuild_view_state();
  } catch (...) {
    tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("Could not prepare the grid's columns"), true);
    _clear_view_state();
  }
}

void TVXTM::_clear_view_state() {
  view_to_df_.clear();
  view_hidden_.clear();
  header_text_.clear();
  view_icon_.clear();
  df_kind_.clear();
  df_right_aligned_.clear();
  rows_ = 0;
  cols_ = 0;
}

void TVXTM::_rebuild_view_state() {
  // The loops below append, so old entries must go first.
  _clear_view_state();
  rows_ = df ? clamp_to_int(df->row_count()) : 0;
  cols_ = df ? df->column_count() : 0;
  if (!df) return;

  QStringList type_names;
  for (int c = 0; c < cols_; ++c) {
    const DType t = df->dtype(c);
    // These lists are indexed by data-frame column, whereas the header lists further down are
    // indexed by view column.
    df_kind_.push_back(t == DType::FLOAT64 ? CellKind::FLOAT64 : t == DType::BOOL ? CellKind::BOOL : CellKind::TEXT);
    df_right_aligned_.push_back(is_right_aligned(t) || df->column_exact_decimal(c));
    type_names << df->value_type_name(c);
  }

  _map_view_columns();
  const QHash<QString, QString> arrows = _sort_arrows();

  for (int v = 0; v < cols_; ++v) {
    const int c = view_to_df_[v];
    if (view_hidden_[v] || c < 0) {
      // A blank entry is still appended, or the later headers and icons would shift against their
      // view columns.
      header_text_ << QString();
      view_icon_.push_back(TypeIcon::NONE);
      continue;
    }
    const QString name = df->column_name(c);
    header_text_ << arrows.value(name) + name;
    view_icon_.push_back(_type_icon(type_names[c]));
  }
}

// View column -> data-frame column: the first record showing at that view column wins; a view column that no
// record claims shows the data-frame column of the same number. Hidden: any record at that view column.
void TVXTM::_map_view_columns() {
  view_to_df_.resize(cols_);
  view_hidden_.assign(cols_, false);
  // With three columns and records showing at 1, 0 and 1, view 1 shows frame column 0, view 0
  // shows frame column 1, the third record loses to the first, and unclaimed view 2 shows frame
  // column 2.
  for (int v = 0; v < cols_; ++v) view_to_df_[v] = v;
  std::vector<bool> claimed(cols_, false);
  if (ws) {
    const auto& stats = ws->col_view_stat_list();
    for (int pos = 0; pos < stats.size(); ++pos) {
      const int v = stats[pos].view_index;
      // A record outside the grid is skipped whole, its hidden mark included.
      if (v < 0 || v >= cols_) continue;
      if (!claimed[v]) {
        claimed[v] = true;
        // The record's position in the list is its data-frame column; one beyond the frame still
        // claims the view column but leaves it blank.
        view_to_df_[v] = pos < cols_ ? pos : -1;
      }
      if (stats[pos].is_hidden) view_hidden_[v] = true;
    }
  }
}

// Header arrows follow the sort step that is in force: the last one recorded. By column name, one arrow for
// the first sort column, two for the second and so on.
QHash<QString, QString> TVXTM::_sort_arrows() const {
  QHash<QString, QString> arrows;
  if (!ws) return arrows;
  const QList<tavrixcore::Step> steps = ws->step_list();
  for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
    if (it->step_type != StepType::SORT) continue;
    const QStringList sort_cols = it->step_params.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList();
    const QVariantList flags =
        it->step_params.value_or(StepParam::ASCENDING_LIST, QVariantList()).value<QVariantList>();
    for (int i = 0; i < sort_cols.size(); ++i) {
      // A column listed twice keeps the arrows of its first, more significant position.
      if (arrows.contains(sort_cols[i])) continue;
      // Flags that do not pair up one to one with the columns are ignored and every column counts
      // as ascending. With flags false and true, the first column gets one ARROW_DESCENDING and
      // the second two ARROW_ASCENDING.
      const bool ascending = flags.size() != sort_cols.size() || flags[i].toBool();
      arrows.insert(sort_cols[i], (ascending ? ARROW_ASCENDING : ARROW_DESCENDING).repeated(i + 1));
    }
    // Earlier sort steps are not consulted, even when this one lists no columns.
    break;
  }
  return arrows;
}

TVXTM::TypeIcon TVXTM::_type_icon(const QString& type_name) {
  const auto type = tavrixcore::ValueType::of_known_name(type_name);
  // A type name that is not recognised simply gets no icon.
  if (!type) return TypeIcon::NONE;
  // A category has no icon of its own.
  if (type->is_text()) return type->dtype == tavrixcore::DType::OBJECT ? TypeIcon::TEXT : TypeIcon::NONE;
  if (type->is_integer()) return TypeIcon::INT;
  if (type->is_float() || type->decimal) return TypeIcon::FLOAT;
  if (type->is_date()) return TypeIcon::DATE;
  if (type->is_bool()) return TypeIcon::BOOL;
  return TypeIcon::NONE;
}

// A table has no child rows, so a valid parent answers zero, as Qt expects of flat models.
int TVXTM::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TVXTM::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

void TVXTM::_log_read_failure_once(const QString& what) const {
  // Views ask again on every repaint, so one broken cell could flood the log. The flag is not
  // cleared by a reset, so later failures of this model stay silent.
  if (read_failure_logged_) return;
  read_failure_logged_ = true;
  tavrixcore::log_manager_glbl().get_logger().error(what, true);
}

// Expects a position already checked by data(), since the tables are indexed without bounds
// checks.
QVariant TVXTM::_cell_text(int row, int view_col) const {
  if (view_hidden_[view_col]) return QString();
  const int c = view_to_df_[view_col];
  if (c < 0) return QString();
  // Missing only: a float's NaN is a value, shown as such.
  const QVariant v = df->iat(row, c);
  if (!v.isValid() || v.isNull()) return QString();
  switch (df_kind_[c]) {
    case CellKind::FLOAT64:
      if (format_numbers) {
        try {
          return tvx_number_format_util.format_float(v.toDouble());
        } catch (...) {
          tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("Could not format number ") +
                                                                tavrixcore::value_text(v) +
                                                                QStringLiteral("  Will skip formatting all numbers"),
                                                            true);
          // One failure switches formatting off for the whole model, not just this cell, and this
          // cell falls through to the plain text below.
          format_numbers = false;
        }
      }
      return tavrixcore::value_text(v);
    case CellKind::BOOL:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::TEXT:
      break;
  }
  // Only text cells can contain line breaks, so only they pay for the folding.
  return single_line(tavrixcore::value_text(v));
}

QString TVXTM::single_line(QString text) {
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return text;
  // The pair goes first; otherwise a single Windows line break would show as two marks.
  text.replace(QStringLiteral("\r\n"), LINE_BREAK_MARK);
  text.replace(QLatin1Char('\n'), LINE_BREAK_MARK);
  text.replace(QLatin1Char('\r'), LINE_BREAK_MARK);
  return text;
}

QVariant TVXTM::_cell_alignment(int view_col) const {
  if (rows_ == 0) return {};
  const int c = view_to_df_[view_col];
  // The test for -1 must precede the lookup, as such a view column has no data-frame column behind
  // it.
  const bool right = c >= 0 && df_right_aligned_[c];
  return static_cast<int>(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
}

QVariant TVXTM::data(const QModelIndex& index, int role) const {
  // Views ask for many roles per cell; the others leave before any frame access.
  if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
  if (!index.isValid() || index.row() >= rows_ || index.column() >= cols_) return {};
  try {
    return role == Qt::DisplayRole ? _cell_text(index.row(), index.column()) : _cell_alignment(index.column());
  } catch (...) {
    _log_read_failure_once(QStringLiteral("Could not read the cell at row %1, column %2 of the grid")
                               .arg(index.row())
                               .arg(index.column()));
    // Exceptions must not travel up through Qt's event handling, so a failed read shows as an
    // empty cell.
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  }
}

QVariant TVXTM::_type_icon(int section) const {
  if (!display_column_types || section < 0 || section >= cols_) return {};
  auto& icons = icons_glbl();
  switch (view_icon_[section]) {
    case TypeIcon::TEXT:
      return icons.txt_icon;
    case TypeIcon::INT:
      return icons.int_icon;
    case TypeIcon::FLOAT:
      return icons.float_icon;
    case TypeIcon::DATE:
      return icons.date_icon;
    case TypeIcon::BOOL:
      return icons.bool_icon;
    case TypeIcon::NONE:
      break;
  }
  return {};
}

QVariant TVXTM::headerData(int section, Qt::Orientation orientation, int role) const {
  // A frame without rows keeps its column names and type icons.
  if (!df || cols_ == 0) return {};
  try {
    if (role == Qt::DisplayRole) {
      if (cols_ == 0) return QString();
      if (orientation == Qt::Horizontal) return section >= 0 && section < cols_ ? header_text_[section] : QString();
      // Row headers come from the frame on demand, because storing a label per row would make a
      // reset cost grow with the row count.
      return section >= 0 && section < rows_ ? tavrixcore::value_text(df->row_label(section)) : QString();
    }
    // Icons and alignment are given for column headers only.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DecorationRole) return _type_icon(section);
    if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignLeft);
  } catch (...) {
    _log_read_failure_once(QStringLiteral("Could not read header %1 of the grid").arg(section));
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  }
  return {};
}

void TVXTM::delete_() {
  beginResetModel();
  // Both members are replaced before endResetModel(), which rebuilds the view state from the new
  // frame.
  ws = std::make_shared<tavrixcore::Worksheet>();
  df = DataFrame::empty_frame();
  endResetModel();
}

// The result is not a view column: once columns are reordered, the two numbers can differ.
int TVXTM::get_column_index(const QString& col_name) const { return df ? df->column_index(col_name) : -1; }
