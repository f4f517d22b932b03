/*
 * Decides whether a name stands for a secret, at two levels of strictness: a stored record field
 * must equal a list entry, while a key from free text is also judged by its wording. The free-text
 * test tries the exact list first and then two patterns, so an entry added to the list takes
 * effect in both.
 */
#include "tavrixcore/core_conf/secret_fields.h"

#include <QRegularExpression>

namespace tavrixcore::secret_fields {

const QStringList& names() {
  static const QStringList list = {QStringLiteral("password"),
                                   QStringLiteral("pwd"),
                                   QStringLiteral("passwd"),
                                   QStringLiteral("proxy_pwd"),
                                   QStringLiteral("secret"),
                                   QStringLiteral("secret_key"),
                                   QStringLiteral("client_secret"),
                                   QStringLiteral("aws_secret_access_key"),
                                   QStringLiteral("aws_session_token"),
                                   QStringLiteral("session_token"),
                                   QStringLiteral("refresh_token"),
                                   QStringLiteral("access_token"),
                                   QStringLiteral("id_token"),
                                   QStringLiteral("token"),
                                   QStringLiteral("api_token"),
                                   QStringLiteral("predict_api_token"),
                                   QStringLiteral("api_key"),
                                   QStringLiteral("private_key")};
  return list;
}

// The input is lowered but not trimmed, so entries of names() must be lower case: "Password"
// matches, " password" does not.
bool is_secret_field(const QString& name) { return names().contains(name.toLower()); }

bool is_secret_key(const QString& key) {
  // Whole words of the key (split at _ - . and spaces), so "monkey" or "tokenizer" are not secrets; "key"
  // only as the last word, so "aws_access_key_id" stays readable.
  static const QRegularExpression secret_word(
      QStringLiteral("(?:^|[_\\-. ])(?:pass|pwd|token|tokens|auth|credentials?|sessiontoken|secretkey|accesskey|"
                     "apikey|privatekey)(?:$|[_\\-. ])|(?:^|[_\\-. ])key$"),
      QRegularExpression::CaseInsensitiveOption);
  // These parts count anywhere in a key, so "dbpasswordhash" is a secret although secret_word
  // finds no whole word in it.
  static const QRegularExpression secret_part(QStringLiteral("password|passwd|secret|credential"),
                                              QRegularExpression::CaseInsensitiveOption);
  // Callers may pass the raw text before a "=", so "; password = x" arrives here as " password ".
  const QString k = key.trimmed();
  if (k.isEmpty()) return false;
  if (is_secret_field(k)) return true;
  return secret_word.match(k).hasMatch() || secret_part.match(k).hasMatch();
}

}  // namespace tavrixcore::secret_fields
