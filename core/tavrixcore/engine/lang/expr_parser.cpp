/*
 * Turns a filter or formula text into a syntax tree by recursive descent. The methods form a
 * ladder from the loosest binding to the tightest: or, and, not, comparison, sum, product, sign,
 * power, atom. Each one reads its operands through a tighter level, and parentheses and call
 * arguments start again at the top. They all move the shared position at_ through tokens that the
 * constructor has already made. Depth is limited twice, by NestGuard while parsing and by a walk
 * over the finished tree. Errors leave through the caller's handler, which must throw.
 */
#include "tavrixcore/engine/lang/expr_parser.h"

#include <stdexcept>

namespace tavrixcore::engine::lang {

using Kind = ExprNode::Kind;

// Counts the parser's own recursion (parentheses, calls, prefix operators).
struct NestGuard {
  NestGuard(ExprParser& p, int pos) : p_(p) {
    // The count goes up before the test, so MAX_DEPTH open levels still pass. The limit keeps a
    // long run of "(" or "-" from exhausting the call stack.
    if (++p_.nesting_ > ExprParser::MAX_DEPTH)
      p_._fail("SyntaxError", QStringLiteral("Expression nested too deeply at %1").arg(pos), pos);
  }
  ~NestGuard() { --p_.nesting_; }
  ExprParser& p_;
};

// The text is tokenized here, so lexer errors come out of the constructor, before parse() is
// called.
ExprParser::ExprParser(const QString& text, const QStringList& column_names, bool formula_mode, ExprLexer::FailFn fail)
    : text_(text), formula_(formula_mode), fail_(fail) {
  tokens_ = ExprLexer(text, column_names, formula_mode, fail).tokenize();
}

void ExprParser::_fail(const QString& type_name, const QString& msg, int pos) {
  fail_(type_name, msg, pos);
  throw std::logic_error("parser failure handler returned");
}

// Picks the most helpful message for a token that fits nowhere. The words "and", "or" and "not"
// are ordinary Word tokens, so they must be caught before the branch for unknown names.
void ExprParser::_unexpected(const ExprToken& t) {
  if (t.kind == TokenKind::End)
    _fail("SyntaxError", QStringLiteral("Unexpected end of expression at %1").arg(t.pos), t.pos);
  if (t.kind == TokenKind::Word && (t.text == "and" || t.text == "or" || t.text == "not"))
    _fail("SyntaxError", QStringLiteral("Unexpected '%1' at %2").arg(t.text).arg(t.pos), t.pos);
  if (t.kind == TokenKind::Word) {
    QString msg = QStringLiteral("Unknown name '%1' at %2").arg(t.text).arg(t.pos);
    if (t.text.compare(QLatin1String("BLANK"), Qt::CaseInsensitive) == 0)
      msg += QLatin1String(" (BLANK is the keyword for empty cells)");
    else if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
             t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      msg += QLatin1String(" (write True or False)");
    else if (!formula_)
      msg += QLatin1String(" (quote text values)");
    _fail("NameError", msg, t.pos);
  }
  const QString shown = QLatin1Char('\'') +
                        (t.kind == TokenKind::String ? t.text : text_.mid(t.pos, qMax(1, int(t.text.size())))) +
                        QLatin1Char('\'');
  _fail("SyntaxError", QStringLiteral("Unexpected %1 at %2").arg(shown).arg(t.pos), t.pos);
}

// Looking past the end gives the End token again, so callers may look ahead without checking a
// length.
const ExprToken& ExprParser::_peek(int ahead) const { return tokens_[qMin(at_ + ahead, int(tokens_.size()) - 1)]; }

ExprToken ExprParser::_take() {
  ExprToken t = _peek();
  // End is never consumed, so _peek() always has a token to return, even after a failed read at
  // the end of the text.
  if (at_ < tokens_.size() - 1) ++at_;
  return t;
}

bool ExprParser::_is_op(const QString& op, int ahead) const {
  const ExprToken& t = _peek(ahead);
  return t.kind == TokenKind::Op && t.text == op;
}

bool ExprParser::_is_word(const QString& w) const {
  const ExprToken& t = _peek();
  return t.kind == TokenKind::Word && t.text == w;
}

void ExprParser::_expect_op(const QString& op, const QString& what) {
  if (_is_op(op)) {
    _take();
    return;
  }
  const ExprToken& t = _peek();
  _fail("SyntaxError", QStringLiteral("Expected %1 at %2").arg(what).arg(t.pos), t.pos);
}

ExprNodePtr ExprParser::_node(Kind kind, int pos, const QString& text) {
  auto n = std::make_shared<ExprNode>();
  n->kind = kind;
  n->pos = pos;
  n->text = text;
  return n;
}

ExprNodePtr ExprParser::parse() {
  if (_peek().kind == TokenKind::End) _fail("SyntaxError", QStringLiteral("Empty expression"), 0);
  ExprNodePtr root = _or();
  // Whatever the grammar could not use is an error: in "1 2" the tree ends after 1, and the 2 is
  // reported.
  if (_peek().kind != TokenKind::End) _unexpected(_peek());
  // long operator chains nest too: measure the tree without recursion
  std::vector<std::pair<const ExprNode*, int>> stack{{root.get(), 1}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    // Chains are built in loops that NestGuard does not count. "1+1+1" has depth 3, because each
    // further operand puts the earlier ones one level lower. After this check, a recursive walk of
    // the tree goes at most MAX_DEPTH levels deep.
    if (depth > MAX_DEPTH)
      _fail("SyntaxError", QStringLiteral("Expression nested too deeply at %1").arg(node->pos), node->pos);
    for (const auto& k : node->kids) stack.push_back({k.get(), depth + 1});
  }
  return root;
}

ExprNodePtr ExprParser::_or() {
  // Each pair of parentheses and each call argument comes through here, so this one guard counts
  // them all.
  NestGuard guard(*this, _peek().pos);
  ExprNodePtr left = _and();
  // "|" binds exactly like "or", and so looser than a comparison: "a > 1 | b > 2" needs no
  // parentheses here, unlike in Python. Chains group to the left.
  while (_is_word("or") || _is_op("|")) {
    const int pos = _take().pos;
    auto n = _node(Kind::Or, pos);
    n->kids = {left, _and()};
    left = n;
  }
  return left;
}

ExprNodePtr ExprParser::_and() {
  ExprNodePtr left = _not();
  while (_is_word("and") || _is_op("&")) {
    const int pos = _take().pos;
    auto n = _node(Kind::And, pos);
    n->kids = {left, _not()};
    left = n;
  }
  return left;
}

// Binds looser than a comparison, so "not a == 1" negates the whole test. It calls itself, which
// allows "not not x".
ExprNodePtr ExprParser::_not() {
  if (_is_word("not") || _is_op("~")) {
    NestGuard guard(*this, _peek().pos);
    const int pos = _take().pos;
    auto n = _node(Kind::Not, pos);
    n->kids = {_not()};
    return n;
  }
  return _comparison();
}

ExprNodePtr ExprParser::_comparison() {
  ExprNodePtr left = _sum();
  static const QStringList ops = {"==", "!=", "<", "<=", ">", ">="};
  const ExprToken& t = _peek();
  // Only one comparison is read. In "1 < a < 5" the second "<" is left over and the caller reports
  // it.
  if (t.kind == TokenKind::Op && ops.contains(t.text)) {
    const ExprToken op = _take();
    auto n = _node(Kind::Compare, op.pos, op.text);
    n->kids = {left, _is_op("[") ? _list() : _sum()};
    return n;
  }
  // The dot is looked for after a whole sum, so in "a + b.contains('x')" the method applies to a +
  // b. Its result cannot be compared further without parentheses.
  if (_is_op(".")) {
    const ExprToken dot = _take();
    const ExprToken name = _take();
    static const QStringList methods = {"startswith", "endswith", "contains"};
    if (name.kind != TokenKind::Word || !methods.contains(name.text))
      _fail("SyntaxError", QStringLiteral("Expected startswith, endswith or contains after '.' at %1").arg(dot.pos + 1),
            dot.pos + 1);
    _expect_op("(", "'('");
    auto n = _node(Kind::Method, name.pos, name.text);
    n->kids = {left, _sum()};
    _expect_op(")", "')'");
    return n;
  }
  return left;
}

ExprNodePtr ExprParser::_sum() {
  ExprNodePtr left = _product();
  // The loop groups to the left: "7 - 2 - 1" becomes (7 - 2) - 1, which is 4.
  while (_is_op("+") || _is_op("-")) {
    const ExprToken op = _take();
    auto n = _node(Kind::Arith, op.pos, op.text);
    n->kids = {left, _product()};
    left = n;
  }
  return left;
}

ExprNodePtr ExprParser::_product() {
  ExprNodePtr left = _unary();
  while (_is_op("*") || _is_op("/") || _is_op("//") || _is_op("%")) {
    const ExprToken op = _take();
    auto n = _node(Kind::Arith, op.pos, op.text);
    n->kids = {left, _unary()};
    left = n;
  }
  return left;
}

ExprNodePtr ExprParser::_unary() {
  if (_is_op("-")) {
    NestGuard guard(*this, _peek().pos);
    const int pos = _take().pos;
    ExprNodePtr inner = _unary();
    // Folding lets "[-1, 2]" pass as a list, which accepts values but no Negate node. In "-2 ** 2"
    // the inner node is the power, so the sign stays outside and the result is -4.
    if (inner->kind == Kind::Number) {  // fold "-5" into a literal
      inner->pos = pos;
      // The lexer gives at most 2^63 - 1, so changing the sign cannot overflow, not even twice as
      // in "--5". Only value and pos change; text keeps the digits without the sign.
      if (inner->value.typeId() == QMetaType::LongLong)
        inner->value = QVariant::fromValue<qint64>(-inner->value.toLongLong());
      else
        inner->value = -inner->value.toDouble();
      return inner;
    }
    auto n = _node(Kind::Negate, pos);
    n->kids = {inner};
    return n;
  }
  // A plus sign leaves no node behind, but each one recurses and therefore needs the guard.
  if (_is_op("+")) {
    NestGuard guard(*this, _peek().pos);
    _take();
    return _unary();
  }
  return _power();
}

ExprNodePtr ExprParser::_power() {
  ExprNodePtr base = _atom();
  if (_is_op("**")) {
    NestGuard guard(*this, _peek().pos);
    const ExprToken op = _take();
    auto n = _node(Kind::Arith, op.pos, op.text);
    // Reading the exponent through _unary allows "2 ** -1" and groups to the right: "2 ** 3 ** 2"
    // is 2 ** 9, which is 512.
    n->kids = {base, _unary()};
    return n;
  }
  return base;
}

ExprNodePtr ExprParser::_atom() {
  const ExprToken t = _peek();
  switch (t.kind) {
    case TokenKind::Number: {
      _take();
      auto n = _node(Kind::Number, t.pos, t.text);
      n->value = t.value;
      return n;
    }
    case TokenKind::String: {
      _take();
      return _node(Kind::String, t.pos, t.text);
    }
    case TokenKind::Column: {
      _take();
      return _node(Kind::Column, t.pos, t.text);
    }
    case TokenKind::Placeholder: {
      _take();
      return _node(Kind::Placeholder, t.pos, t.text);
    }
    case TokenKind::Word: {
      if (t.text == "True" || t.text == "False") {
        _take();
        auto n = _node(Kind::Bool, t.pos, t.text);
        n->value = t.text == "True";
        return n;
      }
      if (t.text == "BLANK") {
        _take();
        return _node(Kind::Blank, t.pos, t.text);
      }
      // The function name is not checked here; it goes into the tree as written. In a filter the
      // same word ends in the unknown name error.
      if (formula_ && _is_op("(", 1)) {
        _take();
        _take();
        auto n = _node(Kind::Call, t.pos, t.text);
        // An empty argument list is allowed, but a comma must be followed by an argument, so
        // "f(1,)" fails at the ")".
        if (!_is_op(")")) {
          n->kids.push_back(_or());
          while (_is_op(",")) {
            _take();
            n->kids.push_back(_or());
          }
        }
        _expect_op(")", QStringLiteral("')' to close the call of %1").arg(t.text));
        return n;
      }
      _unexpected(t);
    }
    case TokenKind::Op:
      if (t.text == "(") {
        _take();
        // Parentheses get no node of their own; the grouping shows only in the shape of the tree.
        ExprNodePtr inner = _or();
        _expect_op(")", "')'");
        return inner;
      }
      _unexpected(t);
    case TokenKind::End:
      _unexpected(t);
  }
  _unexpected(t);
}

ExprNodePtr ExprParser::_list() {
  // The caller must have seen the "[" already, since it is taken here without a check.
  const ExprToken open = _take();
  auto n = _node(Kind::List, open.pos);
  if (!_is_op("]")) {
    n->kids.push_back(_unary());
    while (_is_op(",")) {
      _take();
      n->kids.push_back(_unary());
    }
  }
  _expect_op("]", "']' to close the list");
  // _unary also lets columns, calls and powers through, so the kinds are checked afterwards. A sum
  // such as "[1 + 2]" fails earlier, at the missing "]". An empty list passes.
  for (const auto& k : n->kids)
    if (k->kind != Kind::Number && k->kind != Kind::String && k->kind != Kind::Bool && k->kind != Kind::Blank)
      _fail("SyntaxError", QStringLiteral("A list may hold only values (at %1)").arg(k->pos), k->pos);
  return n;
}

}  // namespace tavrixcore::engine::lang
