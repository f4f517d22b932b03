#include "tavrixcore/core_def/errors.h"

#include <exception>

namespace tavrixcore {

Error::Error(const QString& msg, const QString& details) : std::runtime_error(msg.toStdString()), details_(details) {}

ExpressionError::ExpressionError(const QString& type_name, const QString& msg, int position, const QString& details)
    : Error(msg, details), type_name_(type_name), position_(position) {}

PythonError::PythonError(const QString& py_type, const QString& msg, const QString& traceback)
    : Error(msg, traceback), py_type_(py_type) {}

OperationError::OperationError(const OPResult& result)
    : Error(result.msg.isEmpty() ? QStringLiteral("Operation failed") : result.msg, result.details), result_(result) {}

std::pair<QString, QString> Err::current_exception_text() {
  std::exception_ptr ptr = std::current_exception();
  if (!ptr) return {};
  try {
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
  if (!text.isEmpty()) return text;
  if (type_name == QLatin1String("TimeoutError")) return QStringLiteral("The operation timed out.");
  if (type_name == QLatin1String("CancelledError")) return QStringLiteral("The operation was cancelled.");
  if (type_name == QLatin1String("NotImplementedError")) return QStringLiteral("This operation is not supported.");
  if (type_name == QLatin1String("ValueError")) return QStringLiteral("A value was not valid.");
  if (type_name == QLatin1String("KeyError")) return QStringLiteral("A setting is missing.");
  if (type_name == QLatin1String("MemoryError")) return QStringLiteral("There is not enough memory.");
  return QStringLiteral("An unexpected error occurred.");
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
  out += QLatin1Char('\n');
  out += details;
  return out;
}

}  // namespace tavrixcore
