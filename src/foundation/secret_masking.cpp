#include "foundation/secret_masking.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previous_handler = nullptr;
bool installed = false;

void masking_handler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  const QString masked = mask_url_tokens(msg);
  if (previous_handler) {
    previous_handler(type, context, masked);
    return;
  }
  const QString line = qFormatLogMessage(type, context, masked);
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

QString mask_url_tokens(const QString& text) {
  // "token=..." in a query (plain or percent-encoded) and bearer tokens of headers.
  static const QRegularExpression query_token(QStringLiteral("((?:access_)?token(?:=|%3D))[^&#%\\s'\"]+"),
                                              QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[A-Za-z0-9._~+/=-]+"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  out.replace(query_token, QStringLiteral("\\1****"));
  out.replace(bearer, QStringLiteral("\\1****"));
  return out;
}

void install_token_masking_message_handler() {
  if (installed) return;
  installed = true;
  previous_handler = qInstallMessageHandler(masking_handler);
}
