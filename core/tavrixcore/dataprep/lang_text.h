#pragma once

#include <QString>

namespace tavrixcore {

// What the formula and filter languages read from typed text, for the application's editors to check a value
// before it becomes part of an expression.
class LangText {
 public:
  // True when the text is a date and time in one of the "Date Time" formats the languages read.
  static bool is_date_time(const QString& text);
};

}  // namespace tavrixcore
