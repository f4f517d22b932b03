#pragma once

#include <QString>
#include <QVariant>

namespace tavrixcore::engine::lang {

enum class TokenKind : int { End, Number, String, Word, Column, Op, Placeholder };

struct ExprToken {
  TokenKind kind = TokenKind::End;
  QString text;    // operator or word text; decoded value of a string; column name; placeholder text
  QVariant value;  // Number: qint64 or double
  int pos = 0;     // 0-based character position in the expression
};

}  // namespace tavrixcore::engine::lang
