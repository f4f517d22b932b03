#pragma once

#include <QDateTime>
#include <QString>

// A file date of the trees: date and time in this machine's time zone, in the locale's short format.
QString tree_date_text(const QDateTime& dt);
