/*
 * Formatting choices that DataFrame's CSV output reads, by default comma-separated rows without
 * labels.
 */
#pragma once

#include <QChar>
#include <QString>

namespace tavrixcore {

struct CsvOptions {
  QChar sep = QLatin1Char(',');
  bool header = true;
  bool index = false;
  QString line_terminator = QStringLiteral("\n");
  QString na_rep = QString();
};

}  // namespace tavrixcore
