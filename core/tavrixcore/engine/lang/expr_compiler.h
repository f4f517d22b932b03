#pragma once

#include <QHash>
#include <QString>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/expr_node.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

// What the type check found for one syntax node, for the other back ends of the languages.
struct NodeInfo {
  LangType type = LangType::Any;
  bool has_window = false;
  QVariant literal;  // a quoted text read as the other side's type: qint64, double, bool or ISO date-time text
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
  QString window_order() const { return QStringLiteral("ORDER BY \"__tvx_pos\""); }
  [[noreturn]] void fail(const QString& type_name, const QString& msg, int pos) const;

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
  QString _numeric_operand(const CompiledExpr& e, const QString& op, int pos) const;
  // Exact DECIMAL operands of "l op r" (+ - * or a comparison) where one side is an exact decimal and the
  // other exact too or a number literal; false where DuckDB could not hold them in 38 digits.
  bool _exact_operands(const QString& op, const CompiledExpr& l, const CompiledExpr& r, QString& a, QString& b,
                       int& width, int& scale);

  Mode mode_;
  ColumnMetaList columns_;
  SqlParams& params_;
  bool where_ctx_ = false;  // the node compiled next sits directly in a WHERE context
  mutable QString text_;    // the expression parsed last, carried by the errors
  NodeInfoMap* info_ = nullptr;
};

}  // namespace tavrixcore::engine::lang
