#pragma once

#include <duckdb.h>

#include <QByteArrayView>
#include <array>
#include <atomic>
#include <mutex>

// The number rule (NumberText) as engine functions, so that a reader's queries ask the same rule as its C++:
//   tvx_number_kind(text, mark)  -> INTEGER, the NumberText::Kind
//   tvx_number_width(text, mark) -> INTEGER, whole digits * 10000 + digits after the point
//   tvx_number_plain(text, mark) -> VARCHAR, the positional form of a number of up to 38 digits, else NULL
// `mark` is the decimal mark ('.' or ','); a NULL text gives NULL. And the exact decimals' narrowing:
//   tvx_decimal_<width>_<scale>(x) -> DECIMAL(width, scale), for widths of 19 to 37 (lang::narrowing_function)
namespace tavrixcore::engine {

// Registers the number rule's functions on the connection's database; throws when the engine refuses them.
void register_number_functions(duckdb_connection con);

// The narrowing functions one database holds. Each of the 551 is registered the first time a statement names it, on
// a connection of its own (a caller's transaction that rolls back would take the function with it); every
// connection of the database sees it from its next statement on.
class NarrowingFunctions {
 public:
  // Registers on `db` each narrowing function named in `sql` (UTF-8) that it does not hold yet; throws when the
  // engine refuses one. A statement that names none costs one search of its text.
  void provide_for(duckdb_database db, QByteArrayView sql);

 private:
  std::mutex mutex_;
  std::array<std::atomic<bool>, 39 * 39> held_{};  // by width * 39 + scale
};

}  // namespace tavrixcore::engine
