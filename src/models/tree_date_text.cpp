/*
 * Formats a moment in local time with the application's default QLocale.
 */
#include "models/tree_date_text.h"

#include <QLocale>

QString tree_date_text(const QDateTime& dt) { return QLocale().toString(dt.toLocalTime(), QLocale::ShortFormat); }
