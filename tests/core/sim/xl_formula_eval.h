/*
 * Parses and evaluates a formula in one pass, with no syntax tree: the parsing methods share the
 * position at_, and each reads its part of the text, moves at_ past it and returns the value.
 * Precedence comes from the call chain cmp, add, mul, unary, primary; primary goes back to cmp for
 * parentheses and function arguments. Cell values come from the callback given to the constructor.
 * Unknown names, missing brackets, trailing text and a MATCH without a hit throw
 * std::runtime_error.
 */
#pragma once

// A small evaluator of the spreadsheet formulas a spreadsheet model holds (arithmetic, comparisons, IF, AND,
// ISBLANK, CHOOSE, MATCH, MAX, EXP and the date parts), over one sheet's cached cell values.

#include <QDate>
#include <QList>
#include <QVariant>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace tavrix_test {

class XlFormulaEval {
 public:
  using CellFn = std::function<QVariant(int row, int col)>;  // 0-based; invalid = blank
  XlFormulaEval(QString formula, CellFn cell) : f_(std::move(formula)), cell_(std::move(cell)) {}

  // Expects the formula without a leading =, which would end in an exception. Resetting at_ lets
  // the same object be evaluated again.
  QVariant eval() {
    at_ = 0;
    QVariant v = cmp();
    skip();
    if (at_ != f_.size()) throw std::runtime_error("trailing text in formula");
    return v;
  }

 private:
  QString f_;
  CellFn cell_;
  qsizetype at_ = 0;

  void skip() {
    while (at_ < f_.size() && f_[at_].isSpace()) ++at_;
  }
  bool eat(const QString& t) {
    skip();
    if (f_.mid(at_, t.size()) == t) {
      at_ += t.size();
      return true;
    }
    return false;
  }
  static double num(const QVariant& v) {
    if (!v.isValid()) return 0;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    return v.toDouble();
  }
  // One text operand makes the comparison textual, so a blank equals both "" and 0.
  static bool equal(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
      return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    return num(a) == num(b);
  }
  QVariant cmp() {
    QVariant a = add();
    // The two-character operators must come first: if < were tried earlier, A1<>2 would lose its <
    // and then fail on the >.
    for (const QString op : {"<>", ">=", "<=", "=", ">", "<"}) {
      if (!eat(op)) continue;
      const QVariant b = add();
      if (op == QLatin1String("=")) return equal(a, b);
      if (op == QLatin1String("<>")) return !equal(a, b);
      if (op == QLatin1String(">")) return num(a) > num(b);
      if (op == QLatin1String("<")) return num(a) < num(b);
      if (op == QLatin1String(">=")) return num(a) >= num(b);
      return num(a) <= num(b);
    }
    return a;
  }
  // Without an operator the operand passes through unchanged, so text and blanks keep their type.
  // The loop groups from the left: 10-3-2 gives 5.
  QVariant add() {
    QVariant a = mul();
    for (;;) {
      if (eat("+"))
        a = num(a) + num(mul());
      else if (eat("-"))
        a = num(a) - num(mul());
      else
        return a;
    }
  }
  QVariant mul() {
    QVariant a = unary();
    for (;;) {
      if (eat("*"))
        a = num(a) * num(unary());
      else if (eat("/"))
        a = num(a) / num(unary());
      else
        return a;
    }
  }
  QVariant unary() {
    if (eat("-")) return -num(unary());
    return primary();
  }
  // A cell reference at the position, as (row, col); false when there is none.
  bool cell_ref(int* row, int* col) {
    skip();
    qsizetype i = at_;
    int c = 0;
    while (i < f_.size() && f_[i].isUpper()) {
      // Letters count as 1 to 26 in base 26: AB is 1*26+2 = 28, so AB12 becomes row 11, column 27.
      c = c * 26 + (f_[i++].unicode() - 'A' + 1);
      if (c > 16384) return false;  // a function name, not a column
    }
    if (i == at_ || i >= f_.size() || !f_[i].isDigit()) return false;
    int r = 0;
    while (i < f_.size() && f_[i].isDigit()) r = r * 10 + f_[i++].digitValue();
    if (i < f_.size() && f_[i] == QLatin1Char('(')) return false;
    at_ = i;
    *row = r - 1;
    *col = c - 1;
    return true;
  }
  QList<QVariant> range_or_value() {
    const qsizetype save = at_;
    int r1, c1, r2, c2;
    if (cell_ref(&r1, &c1) && eat(":") && cell_ref(&r2, &c2)) {
      QList<QVariant> out;
      for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) out << cell_(r, c);
      return out;
    }
    // In A1+2 the cell is read but no colon follows, so the position goes back and cmp reads the
    // whole argument.
    at_ = save;
    return {cmp()};
  }
  // Serial 0 is 1899-12-30, so 45292 is 2024-01-01; the fraction holds the time of day and is
  // dropped.
  static QDate date_of(double serial) { return QDate(1899, 12, 30).addDays(qint64(std::floor(serial))); }
  QVariant primary() {
    skip();
    if (eat("(")) {
      QVariant v = cmp();
      if (!eat(")")) throw std::runtime_error("missing )");
      return v;
    }
    if (eat("\"")) {
      QString s;
      for (;;) {
        if (at_ >= f_.size()) throw std::runtime_error("open text");
        if (f_[at_] == QLatin1Char('"')) {
          if (at_ + 1 < f_.size() && f_[at_ + 1] == QLatin1Char('"')) {
            s += QLatin1Char('"');
            at_ += 2;
            continue;
          }
          ++at_;
          return s;
        }
        s += f_[at_++];
      }
    }
    if (at_ < f_.size() && (f_[at_].isDigit() || f_[at_] == QLatin1Char('.'))) {
      qsizetype i = at_;
      // A sign belongs to the number only right after e or E: 1e-3 is one number, while 1-3 stops
      // after the 1.
      while (i < f_.size() &&
             (f_[i].isDigit() || f_[i] == QLatin1Char('.') || f_[i] == QLatin1Char('e') || f_[i] == QLatin1Char('E') ||
              ((f_[i] == QLatin1Char('-') || f_[i] == QLatin1Char('+')) && i > at_ &&
               (f_[i - 1] == QLatin1Char('e') || f_[i - 1] == QLatin1Char('E')))))
        ++i;
      const double d = f_.mid(at_, i - at_).toDouble();
      at_ = i;
      return d;
    }
    int r, c;
    if (cell_ref(&r, &c)) return cell_(r, c);
    qsizetype i = at_;
    while (i < f_.size() && f_[i].isUpper()) ++i;
    const QString name = f_.mid(at_, i - at_);
    at_ = i;
    if (name == QLatin1String("TRUE")) return true;
    if (name == QLatin1String("FALSE")) return false;
    if (!eat("(")) throw std::runtime_error("unknown name");
    // Arguments are evaluated as they are read, so both branches of an IF are computed before one
    // is chosen, and an exception in either ends the evaluation.
    QList<QList<QVariant>> args;
    if (!eat(")")) {
      do args << range_or_value();
      while (eat(","));
      if (!eat(")")) throw std::runtime_error("missing ) after arguments");
    }
    // First value of argument k; a missing argument gives an invalid QVariant, so a false IF
    // without a third argument yields a blank.
    auto a = [&](int k) { return args.value(k).value(0); };
    if (name == QLatin1String("IF")) return num(a(0)) != 0 ? a(1) : a(2);
    if (name == QLatin1String("ISBLANK")) return !a(0).isValid() || a(0).toString().isEmpty();
    if (name == QLatin1String("AND")) {
      for (const auto& x : args)
        if (num(x.value(0)) == 0) return false;
      return true;
    }
    if (name == QLatin1String("EXP")) return std::exp(num(a(0)));
    if (name == QLatin1String("YEAR")) return double(date_of(num(a(0))).year());
    if (name == QLatin1String("MONTH")) return double(date_of(num(a(0))).month());
    if (name == QLatin1String("DAY")) return double(date_of(num(a(0))).day());
    if (name == QLatin1String("WEEKDAY")) return double(date_of(num(a(0))).dayOfWeek());  // type 2: Monday = 1
    if (name == QLatin1String("HOUR")) {
      const double d = num(a(0));
      // The small addition keeps a whole hour whose fraction was rounded slightly down, such as
      // 6.9999999999, from becoming the hour before.
      return std::floor((d - std::floor(d)) * 24 + 1e-9);
    }
    if (name == QLatin1String("MAX")) {
      double m = -INFINITY;
      for (const QVariant& v : args.value(0)) m = std::max(m, num(v));
      return m;
    }
    if (name == QLatin1String("MATCH")) {
      const QList<QVariant> range = args.value(1);
      for (int k = 0; k < range.size(); ++k)
        if (equal(range[k], a(0))) return double(k + 1);
      throw std::runtime_error("MATCH found nothing");
    }
    // The index is also argument 0, so choices count from 1: CHOOSE(2,10,20) returns argument 2,
    // which is 20.
    if (name == QLatin1String("CHOOSE")) return a(int(num(a(0))));
    throw std::runtime_error("unknown function");
  }
};

}  // namespace tavrix_test
