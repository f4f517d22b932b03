#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/expr_node.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

// What the type check found for one syntax node, for the other back ends of the languages.
struct NodeInfo {
  LangType type = LangType::Any;
  bool has_window = false;
  QVariant literal;    // a quoted text read as the other side's type: qint64, double, bool or ISO date-time text
  bool exact = false;  // an exact DECIMAL value
};
using NodeInfoMap = QHash<const ExprNode*, NodeInfo>;

// Type-checks a syntax tree and compiles it into one DuckDB expression over a worksheet table
// (visible columns plus __tvx_pos). Values are bound through SqlParams, identifiers quoted.
class ExprCompiler {
 public:
  enum class Mode { Filter, Formula };

  ExprCompiler(Mode mode, const ColumnMetaList& columns, SqlParams& params);

  ExprNodePtr parse(const QString& text) const;
  CompiledExpr compile(const ExprNodePtr& node);
  // A never-null BOOLEAN: null conditions count as false.
  QString predicate(const ExprNodePtr& node);
  // The same for a WHERE clause, where null and false both drop the row: conditions outside any "not"
  // stay uncoalesced, so that DuckDB can push them into the scan.
  QString where_predicate(const ExprNodePtr& node);
  QString as_predicate(const CompiledExpr& e, int pos) const;

  // Records every compiled node's type into `out` (null: stop recording).
  void record_into(NodeInfoMap* out) { info_ = out; }

  // Helpers shared with the function catalogue.
  Mode mode() const { return mode_; }
  QString bind(const QVariant& value, const QString& sql_type) { return params_.add(value, sql_type); }
  QString text_form(const CompiledExpr& e) const;     // the value's text form (True/False, 3.0, ...)
  QString missing_test(const CompiledExpr& e) const;  // null, NaN (already null) and '' for text
  // `where`: the result may be null where it would be false (see where_predicate).
  CompiledExpr compare_values(const QString& op, CompiledExpr l, CompiledExpr r, int pos, bool where = false);
  // Compiles "left op right" from syntax nodes, so that a quoted text takes the other side's type.
  CompiledExpr compare_nodes(const QString& op, const ExprNodePtr& left, const ExprNodePtr& right, int pos,
                             bool where = false);
  // Arithmetic on compiled operands (+ - * / // % **).
  CompiledExpr arith(const QString& op, const CompiledExpr& l, const CompiledExpr& r, int pos);
  // A double column's values, NaN as missing: what the column statistics skip.
  static CompiledExpr skip_nan(CompiledExpr e);
  QString window_order() const { return QStringLiteral("ORDER BY \"__tvx_pos\""); }
  [[noreturn]] void fail(const QString& type_name, const QString& msg, int pos) const;

  // Exact decimals. An operand beside an exact decimal is read exactly when it is one itself, a number literal
  // (from its own text) or an integer (as DECIMAL(20,0)).
  struct ExactOperand {
    QString sql;
    int width = 0;
    int scale = 0;
    int sql_width = 0;  // the SQL's own DECIMAL width (0: another type, a bound literal's given one)
  };
  std::optional<ExactOperand> exact_operand(const CompiledExpr& e);
  // The arguments as one DECIMAL(width, scale) that holds each of them with `extra` more whole digits (the carry
  // of a sum of several), each cast to it; false when none is an exact decimal, one cannot be read exactly, or
  // the type would need more than 38 digits.
  bool exact_common(const QList<CompiledExpr>& args, int extra, QStringList& sqls, int& width, int& scale);
  // `sql` as an exact DECIMAL(width, scale) value (cast to that type, so that DuckDB's own choice of width never
  // differs from the one recorded).
  static CompiledExpr exact_value(const QString& sql, int width, int scale, const QList<CompiledExpr>& args = {});
  // Records that `what` (an operator or function, at `pos`) computes an exact decimal argument in doubles; `why`
  // says why, when it is not a function of doubles. The compiled step's note names every such place.
  void in_doubles(const QList<CompiledExpr>& args, const QString& what, int pos, const QString& why = {});
  // The note on the places recorded so far; empty when every exact decimal stayed exact.
  QStringList notes() const;
  // Records that an exact result was too wide for 38 digits by the types of its operands alone.
  void too_wide_by_type() { too_wide_ = true; }
  // The row count and the edge choice of `hints` (CompileInfo's inputs).
  void set_hints(const CompileInfo& hints) {
    rows_ = hints.rows;
    edge_in_doubles_ = hints.edge_in_doubles;
  }
  // The digits a sum of the whole column needs beyond its values' (19 for any count of rows up to 2^63).
  int sum_digits() const;
  // The notes, and where a result was too wide by type, the exact columns read whose values might narrow it.
  CompileInfo info() const;

 private:
  CompiledExpr _compile(const ExprNodePtr& n);
  CompiledExpr _literal(const ExprNodePtr& n);
  CompiledExpr _logic(const ExprNodePtr& n, bool where);
  CompiledExpr _column(const ExprNodePtr& n);
  CompiledExpr _compare(const ExprNodePtr& n, bool where);
  CompiledExpr _compare_list(const ExprNodePtr& n, bool where);
  CompiledExpr _method(const ExprNodePtr& n, bool where);
  CompiledExpr _call(const ExprNodePtr& n);
  CompiledExpr _literal_for(const ExprNodePtr& text_node, const CompiledExpr& other);
  CompiledExpr arith_values(const QString& op, const CompiledExpr& l, const CompiledExpr& r, int pos);
  QString _numeric_operand(const CompiledExpr& e, const QString& op, int pos) const;
  // Exact DECIMAL operands of "l op r" (+ - * or a comparison) where one side is an exact decimal and the
  // other exact too or a number literal; false where DuckDB could not hold them in 38 digits.
  bool _exact_operands(const QString& op, const CompiledExpr& l, const CompiledExpr& r, QString& a, QString& b,
                       int& width, int& scale, bool& too_wide);

  Mode mode_;
  ColumnMetaList columns_;
  SqlParams& params_;
  bool where_ctx_ = false;  // the node compiled next sits directly in a WHERE context
  mutable QString text_;    // the expression parsed last, carried by the errors
  NodeInfoMap* info_ = nullptr;
  QStringList in_doubles_;     // the places exact decimals were computed in doubles
  QStringList exact_columns_;  // the exact decimal columns read whose values' width is not known
  bool too_wide_ = false;
  qint64 rows_ = -1;
  bool edge_in_doubles_ = false;
  bool at_edge_ = false;
};

}  // namespace tavrixcore::engine::lang
