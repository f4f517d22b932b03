#pragma once

// The notes of R's tables (write.table): a header one name short over the rows' names, values separated by spaces,
// "NA" for a missing value in the number column "x".

#include <QString>

namespace tavrix_test::reader_tables {

inline QString spaces_note() { return QStringLiteral("the values are separated by spaces; "); }

// "NA" in "x" at file line `line`, the note's last part.
inline QString na_x_note(int line) {
  return QStringLiteral("the number column \"x\" holds \"NA\" for a missing value, read as missing: line %1.")
      .arg(line);
}

// `file`'s note of a header one name short: the unnamed first column, the separator of spaces where `spaces`, then
// `rest` ("." alone, or "; " and the notes after).
inline QString row_names_note(const QString& file, bool spaces, const QString& rest) {
  return file + QStringLiteral(": column 1 has no name in the header and was named \"Unnamed: 0\"; ") +
         (spaces ? spaces_note() : QString()) +
         QStringLiteral("the header has one name fewer than the rows: the first column was read as the rows' names") +
         rest;
}

}  // namespace tavrix_test::reader_tables
