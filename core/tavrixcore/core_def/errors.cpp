/*
 * Builds the core's exceptions and turns the one being handled into text for users and logs. The
 * current_exception functions rethrow std::current_exception() and choose by catch clause, so they
 * take no argument and return empty text outside a handler. Type and message come from
 * current_exception_text(), on which the user text and the traceback are built. Expression errors
 * take their own route through plain_cause(), which adds the source line and caret from
 * caret_lines().
 */
#include "tavrixcore/core_def/errors.h"

#include <exception>

namespace tavrixcore {

// toStdString() writes UTF-8 and message() decodes UTF-8, so non-ASCII text survives the trip
// through what().
Error::Error(const QString& msg, const QString& details) : std::runtime_error(msg.toStdString()), details_(details) {}

ExpressionError::ExpressionError(const QString& type_name, const QString& msg, int position, const QString& details)
    : Error(msg, details), type_name_(type_name), position_(position) {}

QString ExpressionError::plain_cause() const {
  QString first = message();
  if (position_ >= 0) {
    // "at 13" or "(at 13)" becomes "at position 13"
    const QString at = QStringLiteral("at %1").arg(position_);
    for (qsizetype i = first.indexOf(at); i >= 0; i = first.indexOf(at, i + 1)) {
      const bool starts = i > 0 && (first.at(i - 1) == QLatin1Char(' ') || first.at(i - 1) == QLatin1Char('('));
      const bool ends = i + at.size() == first.size() || !first.at(i + at.size()).isDigit();
      // Both edges must match: "format 13" fails the start test for position 13, and "at 13" fails
      // the end test for position 1 because a digit follows.
      if (starts && ends) {
        first.insert(i + 3, QStringLiteral("position "));
        break;
      }
    }
  }
  if (expression_.isEmpty() || position_ < 0) return first;
  return first + QLatin1Char('\n') + Err::caret_lines(expression_, position_);
}

PythonError::PythonError(const QString& py_type, const QString& msg, const QString& traceback)
    : Error(msg, traceback), py_type_(py_type) {}

OperationError::OperationError(const OPResult& result)
    : Error(result.msg.isEmpty() ? QStringLiteral("Operation failed") : result.msg, result.details), result_(result) {}

std::pair<QString, QString> Err::current_exception_text() {
  std::exception_ptr ptr = std::current_exception();
  if (!ptr) return {};
  try {
    // The clauses run from specific to general; with std::exception first, the type names of Error
    // and bad_alloc would be lost.
    std::rethrow_exception(ptr);
  } catch (const Error& e) {
    return {e.type_name(), e.message()};
  } catch (const std::bad_alloc& e) {
    return {QStringLiteral("MemoryError"), QString::fromUtf8(e.what())};
  } catch (const std::exception& e) {
    return {QStringLiteral("Exception"), QString::fromUtf8(e.what())};
  } catch (...) {
    return {QStringLiteral("Exception"), QStringLiteral("unknown error")};
  }
}

QString Err::current_exception_details() {
  std::exception_ptr ptr = std::current_exception();
  if (!ptr) return {};
  try {
    std::rethrow_exception(ptr);
  } catch (const Error& e) {
    return e.details();
  } catch (...) {
    return {};
  }
}

QString Err::user_text(const QString& type_name, const QString& message) {
  const QString text = message.trimmed();
  // A message of blanks counts as empty and falls through to the sentence for its type.
  if (!text.isEmpty()) return text;
  if (type_name == QLatin1String("TimeoutError")) return QStringLiteral("The operation timed out.");
  if (type_name == QLatin1String("CancelledError")) return QStringLiteral("The operation was cancelled.");
  if (type_name == QLatin1String("NotImplementedError")) return QStringLiteral("This operation is not supported.");
  if (type_name == QLatin1String("ValueError")) return QStringLiteral("A value was not valid.");
  if (type_name == QLatin1String("KeyError")) return QStringLiteral("A setting is missing.");
  if (type_name == QLatin1String("MemoryError")) return QStringLiteral("There is not enough memory.");
  return QStringLiteral("An unexpected error occurred.");
}

QString Err::caret_lines(const QString& text, int position) {
  const int pos = qBound(0, position, int(text.size()));
  // Searching from pos - 1 keeps a position on a line break with the line it ends. Position 0 is
  // handled apart, because lastIndexOf() takes -1 as the end of the text. In "ab\ncd", position 4
  // gives start 3 and column 1.
  const qsizetype start = pos > 0 ? text.lastIndexOf(QLatin1Char('\n'), pos - 1) + 1 : 0;
  qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
  if (end < 0) end = text.size();
  QString line = text.mid(start, end - start);
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // One space for each tab keeps the column count unchanged, so the caret stays aligned.
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  // The limit matters when the position is on the line feed of a CRLF pair, one past the shortened
  // line.
  qsizetype col = qMin<qsizetype>(pos - start, line.size());
  // A long line shows a window around the position.
  constexpr qsizetype kWidth = 80;
  if (line.size() > kWidth) {
    // Centres the window but keeps it inside the line: with 200 characters and column 150, from is
    // 110, and the column becomes 40, then 43 after the leading dots.
    const qsizetype from = qBound<qsizetype>(0, col - kWidth / 2, line.size() - kWidth);
    const bool tail = from + kWidth < line.size();
    line = line.mid(from, kWidth);
    col -= from;
    if (from > 0) {
      line.prepend(QStringLiteral("..."));
      col += 3;
    }
    if (tail) line += QStringLiteral("...");
  }
  int width = 0;  // code points before the caret
  for (qsizetype i = 0; i < col; ++i) {
    // A surrogate pair is two QChars but one code point, so it moves the caret by one space.
    if (line.at(i).isHighSurrogate() && i + 1 < col && line.at(i + 1).isLowSurrogate()) ++i;
    ++width;
  }
  return line + QLatin1Char('\n') + QString(width, QLatin1Char(' ')) + QLatin1Char('^');
}

QString Err::current_exception_cause() {
  const std::exception_ptr ptr = std::current_exception();
  if (!ptr) return {};
  try {
    std::rethrow_exception(ptr);
  } catch (const ExpressionError& e) {
    return e.plain_cause();
  } catch (...) {
  }
  // Once the inner handler is left, the caller's exception is current again, so its general text
  // can still be read here.
  for (const QString& line : current_exception_user_text().split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) return t;
  }
  return {};
}

QString Err::current_exception_user_text() {
  if (!std::current_exception()) return {};
  const auto [type, text] = current_exception_text();
  return user_text(type, text);
}

QString Err::get_err_traceback() {
  if (!std::current_exception()) return {};
  const auto [type, text] = current_exception_text();
  QString out = type + QStringLiteral(": ") + text;
  const QString details = current_exception_details();
  // Added even when there are no details, so an InvalidInputError with the message "bad" gives
  // "ValueError: bad" and a line break.
  out += QLatin1Char('\n');
  out += details;
  return out;
}

}  // namespace tavrixcore
