#include "tavrixcore/util/sql_util.h"

#include <QRegularExpression>

namespace tavrixcore {

namespace {
const QRegularExpression& internal_name_re() {
  // Optional qualifiers ("memory"."main". or main.), optional quotes, then the internal name.
  static const QRegularExpression re(
      QStringLiteral(R"((?:"?[A-Za-z_][A-Za-z0-9_]*"?\.)*"?\bw_[0-9a-f]{8}_[vt][0-9]+\b"?)"));
  return re;
}
}  // namespace

bool SQLUtil::is_internal_table_name(const QString& name) {
  static const QRegularExpression exact(QStringLiteral(R"(^w_[0-9a-f]{8}_[vt][0-9]+$)"));
  return exact.match(name).hasMatch();
}

QString SQLUtil::replace_table_name(const QString& text, const QString& table_name) {
  if (text.isEmpty()) return text;
  // Built by hand: the table name is inserted literally, whatever characters it holds.
  QString out;
  qsizetype last = 0;
  auto it = internal_name_re().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    out += table_name;
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

}  // namespace tavrixcore
