#pragma once

#include <QString>
#include <stdexcept>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Base of every exception the core throws. message() is what users read; type_name() is the short class
// name for logs and details ("TypeName: message"); details() carries extra text such as a traceback.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& msg, const QString& details = {});
  virtual QString type_name() const { return QStringLiteral("Error"); }
  QString message() const { return QString::fromUtf8(what()); }
  const QString& details() const { return details_; }

 private:
  QString details_;
};

#define TAVRIXCORE_ERROR_CLASS(Cls, TypeName)                               \
  class Cls : public Error {                                                \
   public:                                                                  \
    using Error::Error;                                                     \
    QString type_name() const override { return QStringLiteral(TypeName); } \
  };

TAVRIXCORE_ERROR_CLASS(LockTimeoutError, "TimeoutError")
TAVRIXCORE_ERROR_CLASS(InvalidInputError, "ValueError")
TAVRIXCORE_ERROR_CLASS(CancelledError, "CancelledError")
TAVRIXCORE_ERROR_CLASS(NotSupportedError, "NotImplementedError")
TAVRIXCORE_ERROR_CLASS(ConfigError, "KeyError")

#undef TAVRIXCORE_ERROR_CLASS

// Filter and formula errors: the type name depends on the cause ("SyntaxError", "NameError", "TypeError").
class ExpressionError : public Error {
 public:
  ExpressionError(const QString& type_name, const QString& msg, int position = -1, const QString& details = {});
  QString type_name() const override { return type_name_; }
  int position() const { return position_; }
  // The expression the position points into; empty when not known.
  const QString& expression() const { return expression_; }
  void set_expression(const QString& expression) { expression_ = expression; }
  // The message with its position spelt out, then the expression's line and a caret under the position:
  //   Unexpected '>' at position 13
  //   col[amount] >> 5 and (
  //                ^
  QString plain_cause() const;

 private:
  QString type_name_;
  int position_;
  QString expression_;
};

class FilterError : public ExpressionError {
 public:
  using ExpressionError::ExpressionError;
};

class FormulaError : public ExpressionError {
 public:
  using ExpressionError::ExpressionError;
};

// Failing user Python code: what() is Python's own message, type_name() the Python class.
class PythonError : public Error {
 public:
  PythonError(const QString& py_type, const QString& msg, const QString& traceback = {});
  QString type_name() const override { return py_type_; }

 private:
  QString py_type_;
};

// A failed core operation that must raise; carries its result.
class OperationError : public Error {
 public:
  explicit OperationError(const OPResult& result);
  QString type_name() const override { return QStringLiteral("OperationError"); }
  const OPResult& op_result() const { return result_; }

 private:
  OPResult result_;
};

class Err {
 public:
  // Inside a catch block: "TypeName: message" then a line break and the details; "" outside one.
  static QString get_err_traceback();
  // Type name and message of the exception in flight (std::exception or Error); empty outside a catch.
  static std::pair<QString, QString> current_exception_text();
  static QString current_exception_details();
  // What a user reads about the exception in flight: its message, never its class name; "" outside a catch.
  static QString current_exception_user_text();
  // The message, or when it is empty a plain sentence for the error's kind.
  static QString user_text(const QString& type_name, const QString& message);
  // The cause of the exception in flight in plain words: an expression error's plain_cause(), else the first
  // line of the user text; "" outside a catch.
  static QString current_exception_cause();
  // The line of text holding position (a window of it when long) and a caret line under the position.
  static QString caret_lines(const QString& text, int position);
};

}  // namespace tavrixcore
