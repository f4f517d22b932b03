#pragma once

#include <QStringList>

#include "tavrixcore/engine/lang/expr_lexer.h"
#include "tavrixcore/engine/lang/expr_node.h"

namespace tavrixcore::engine::lang {

// Recursive-descent parser of the filter grammar; in formula mode it also reads calls and placeholders.
class ExprParser {
 public:
  ExprParser(const QString& text, const QStringList& column_names, bool formula_mode, ExprLexer::FailFn fail);
  ExprNodePtr parse();

  // Deeper expressions are refused, so that neither the compiler's recursion nor DuckDB's expression
  // depth limit is ever reached.
  inline static const int MAX_DEPTH = 200;

 private:
  const ExprToken& _peek(int ahead = 0) const;
  ExprToken _take();
  bool _is_op(const QString& op, int ahead = 0) const;
  bool _is_word(const QString& w) const;
  void _expect_op(const QString& op, const QString& what);
  [[noreturn]] void _fail(const QString& type_name, const QString& msg, int pos);
  [[noreturn]] void _unexpected(const ExprToken& t);
  ExprNodePtr _node(ExprNode::Kind kind, int pos, const QString& text = {});

  ExprNodePtr _or();
  ExprNodePtr _and();
  ExprNodePtr _not();
  ExprNodePtr _comparison();
  ExprNodePtr _sum();
  ExprNodePtr _product();
  ExprNodePtr _unary();
  ExprNodePtr _power();
  ExprNodePtr _atom();
  ExprNodePtr _list();

  QString text_;
  bool formula_;
  ExprLexer::FailFn fail_;
  QList<ExprToken> tokens_;
  int at_ = 0;
  int nesting_ = 0;  // recursion depth of the parser itself
  friend struct NestGuard;
};

}  // namespace tavrixcore::engine::lang
