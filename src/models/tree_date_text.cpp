#include "models/tree_date_text.h"

QString tree_date_text(const QDateTime& dt) {
  const QString zone = dt.timeSpec() == Qt::LocalTime ? QString() : dt.timeZoneAbbreviation();
  return dt.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")) + QStringLiteral(" (") + zone + QLatin1Char(')');
}
