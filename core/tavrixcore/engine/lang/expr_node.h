#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tavrixcore::engine::lang {

// Syntax tree node of the filter and formula languages.
struct ExprNode {
  enum class Kind : int {
    Number,       // value: qint64 or double
    String,       // text: decoded value
    Bool,         // value: bool
    Blank,        // BLANK
    Column,       // text: column name
    List,         // kids: atoms
    Negate,       // kids[0]
    Not,          // kids[0]
    And,          // kids[0], kids[1]
    Or,           // kids[0], kids[1]
    Arith,        // text: + - * / // % **
    Compare,      // text: == != < <= > >=; kids[1] may be a List
    Method,       // text: startswith | endswith | contains
    Call,         // text: function name as written
    Placeholder,  // text: the mark's inner text
  };
  Kind kind;
  QString text;
  QVariant value;
  int pos = 0;
  std::vector<std::shared_ptr<ExprNode>> kids;
};

using ExprNodePtr = std::shared_ptr<ExprNode>;

}  // namespace tavrixcore::engine::lang
