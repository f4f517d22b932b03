#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <iterator>
#include <optional>
#include <type_traits>

namespace tavrixcore {

// One row of an enumeration's text table. A table with more columns uses its own row type with `value` and
// `text` members; a second text column is named by a member pointer.
template <typename E>
struct EnumText {
  E value;
  const char* text;
};

// A row with a second text: the member name beside a display or stored text.
template <typename E>
struct EnumTextName {
  E value;
  const char* text;
  const char* name;
};

template <typename Table>
using EnumTableRow = std::remove_cvref_t<decltype(*std::begin(std::declval<const Table&>()))>;

// The row of value; nullptr when the table has none.
template <typename Table, typename E>
const EnumTableRow<Table>* enum_row(const Table& table, E value) {
  for (const auto& row : table)
    if (row.value == value) return &row;
  return nullptr;
}

// The text (or the column field) of value; none when the table has no row for it.
template <typename Table, typename E, typename Field = const char* EnumTableRow<Table>::*>
std::optional<QString> enum_text(const Table& table, E value, Field field = &EnumTableRow<Table>::text) {
  if (const auto* row = enum_row(table, value)) return QString::fromLatin1(row->*field);
  return std::nullopt;
}

// The value whose text (or column field) equals text; none when no row matches.
template <typename Table, typename Field = const char* EnumTableRow<Table>::*>
std::optional<decltype(EnumTableRow<Table>::value)> enum_from_text(const Table& table, QStringView text,
                                                                   Qt::CaseSensitivity cs = Qt::CaseSensitive,
                                                                   Field field = &EnumTableRow<Table>::text) {
  for (const auto& row : table)
    if (text.compare(QLatin1String(row.*field), cs) == 0) return row.value;
  return std::nullopt;
}

// Every value, in table order.
template <typename Table>
QList<decltype(EnumTableRow<Table>::value)> enum_values(const Table& table) {
  QList<decltype(EnumTableRow<Table>::value)> out;
  for (const auto& row : table) out << row.value;
  return out;
}

}  // namespace tavrixcore
