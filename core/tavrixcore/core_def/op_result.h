/*
 * Declares the outcome record that operations return, with its error codes and the parameter
 * struct that fills it. Callers normally start from ok(), fail() or from_exception(), or name
 * fields of OPResultInit; the fields are public and can be adjusted afterwards.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore {

// JSON carries the member name and not the number, so renaming a member changes what is exchanged.
enum class OPResultErrorCode : int {
  NONE = 0,
  ACCESS_DENIED = 1,
  UNAUTHORIZED = 2,
  NOT_FOUND = 3,
  WEBS_ERROR = 4,
  TIMEOUT = 5,
  BUSY = 6,
  CANCELLED = 7,
  INVALID_INPUT = 8,
  NOT_SUPPORTED = 9,
  NOT_CONFIGURED = 10,
  MISSING_DRIVER = 11,
  UNTRUSTED_CODE = 12,
  CLOSED = 13,
  CAPACITY_NOT_AVAILABLE = 14,
  INTERNAL = 99
};

QString to_string(OPResultErrorCode code);
OPResultErrorCode OPResultErrorCode_from_string(const QString& text);

// Keyword form of the constructor: OPResult({.success = true, .msg = "Saved"}).
struct OPResultInit {
  // Unset means the caller did not say, which lets error, status or exc_info decide. Designated
  // initialisers must follow declaration order, so moving fields in this struct breaks callers.
  std::optional<bool> success;
  bool error = false;
  QString msg;
  QString details;
  // Acted on only for "success" and "error", and only when neither success nor error has decided
  // already.
  QString status;
  bool exc_info = false;
  // Keeps the exception text out of msg and msgs; details, exc_type and exc_text still receive it.
  bool exc_msg_in_details_only = false;
  OPResultErrorCode error_code = OPResultErrorCode::NONE;
  bool is_unauthorized = false;
  bool user_error = false;
  bool warning = false;
};

class OPResult {
 public:
  OPResult();
  OPResult(const OPResultInit& init);  // NOLINT: keyword construction reads naturally

  static OPResult ok(const QString& msg = {});
  static OPResult fail(const QString& msg, const QString& details = {},
                       OPResultErrorCode code = OPResultErrorCode::NONE);
  // A failure built inside a catch block from the exception in flight.
  static OPResult from_exception(const QString& msg = {}, OPResultErrorCode code = OPResultErrorCode::NONE);

  QString status = QStringLiteral("unknown");
  bool success = false;
  // Not simply the opposite of success: both are false while the status is "unknown".
  bool error = false;
  bool warning = false;
  bool user_error = false;
  bool is_unauthorized = false;
  OPResultErrorCode error_code = OPResultErrorCode::NONE;
  QString msg;
  QString details;
  QStringList msgs;
  QString exc_type;
  QString exc_text;

  bool is_unknown() const;
  QString msgs_text() const;
  void add_msg(const QString& m);
  void set_success(bool ok);

  QJsonObject to_json() const;
  static OPResult from_json(const QString& json_text);
  static OPResult from_json(const QJsonObject& obj);
};

}  // namespace tavrixcore
