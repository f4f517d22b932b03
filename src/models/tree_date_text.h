#pragma once

#include <QDateTime>
#include <QString>

// "yyyy-MM-dd  HH:mm:ss (zone)" for file dates in the trees; a date-time in local time without a zone of its
// own gives empty parentheses.
QString tree_date_text(const QDateTime& dt);
