#pragma once

#include <duckdb.h>

// The number rule (NumberText) as engine functions, so that a reader's queries ask the same rule as its C++:
//   tvx_number_kind(text, mark)  -> INTEGER, the NumberText::Kind
//   tvx_number_width(text, mark) -> INTEGER, whole digits * 10000 + digits after the point
//   tvx_number_plain(text, mark) -> VARCHAR, the positional form of a number of up to 38 digits, else NULL
// `mark` is the decimal mark ('.' or ','); a NULL text gives NULL. And the exact decimals' narrowing:
//   tvx_decimal_<width>_<scale>(x) -> DECIMAL(width, scale), for widths of 19 to 37 (lang::narrowing_function)
namespace tavrixcore::engine {

// Registers the functions on the connection's database; throws when the engine refuses them.
void register_number_functions(duckdb_connection con);

}  // namespace tavrixcore::engine
