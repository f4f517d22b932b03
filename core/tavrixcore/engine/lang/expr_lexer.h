#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "tavrixcore/engine/lang/expr_token.h"

namespace tavrixcore::engine::lang {

// Splits a filter or formula text into tokens. Column references are resolved against the data's
// column names here, because an unescaped name may itself contain "]".
class ExprLexer {
 public:
  using FailFn = std::function<void(const QString& type_name, const QString& msg, int pos)>;  // must throw

  ExprLexer(const QString& text, const QStringList& column_names, bool formula_mode, FailFn fail);
  QList<ExprToken> tokenize();

 private:
  ExprToken _number();
  ExprToken _string();
  ExprToken _column();
  [[noreturn]] void _fail(const QString& type_name, const QString& msg, int pos);

  QString text_;
  QStringList columns_;
  bool formula_;
  FailFn fail_;
  int i_ = 0;
};

}  // namespace tavrixcore::engine::lang
