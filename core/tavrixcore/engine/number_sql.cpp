/*
 * Adds SQL functions that classify, measure and normalise number texts row by row, and others that
 * retype a wide DECIMAL column to fewer digits after checking its values. The text functions are
 * registered together on a given connection, one template serving all three results. The narrowing
 * ones are added on demand: a statement is scanned for their names before the engine binds it, and
 * each width and scale not yet marked in `held_` is registered under the mutex. A value too wide
 * for its target then fails the query.
 */
#include "tavrixcore/engine/number_sql.h"

#include <strings.h>
#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/exact_number.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

namespace {

enum class Out { KIND, WIDTH, PLAIN };

template <Out what>
void number_function(duckdb_function_info, duckdb_data_chunk input, duckdb_vector output) {
  const idx_t n = duckdb_data_chunk_get_size(input);
  duckdb_vector texts = duckdb_data_chunk_get_vector(input, 0);
  duckdb_vector marks = duckdb_data_chunk_get_vector(input, 1);
  auto* text_data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(texts));
  auto* mark_data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(marks));
  uint64_t* text_valid = duckdb_vector_get_validity(texts);
  uint64_t* mark_valid = duckdb_vector_get_validity(marks);
  // An output vector may have no validity mask until this call, so the mask pointer is fetched
  // after it.
  duckdb_vector_ensure_validity_writable(output);
  uint64_t* out_valid = duckdb_vector_get_validity(output);
  // Used for KIND and WIDTH only; PLAIN's output holds strings, which are written through the
  // assign call.
  auto* ints = static_cast<int32_t*>(duckdb_vector_get_data(output));
  for (idx_t i = 0; i < n; ++i) {
    // A null mask pointer means that every row is valid, hence the test before each lookup.
    if ((text_valid && !duckdb_validity_row_is_valid(text_valid, i)) ||
        (mark_valid && !duckdb_validity_row_is_valid(mark_valid, i))) {
      duckdb_validity_set_row_invalid(out_valid, i);
      continue;
    }
    const std::string_view text(duckdb_string_t_data(&text_data[i]), duckdb_string_t_length(text_data[i]));
    // Only the mark's first byte counts, and an empty mark falls back to a dot.
    const char mark = duckdb_string_t_length(mark_data[i]) > 0 ? *duckdb_string_t_data(&mark_data[i]) : '.';
    if constexpr (what == Out::PLAIN) {
      // An empty result stands for a text with no plain form and becomes NULL.
      const std::string plain = NumberText::plain(text, mark);
      if (plain.empty())
        duckdb_validity_set_row_invalid(out_valid, i);
      else
        duckdb_vector_assign_string_element_len(output, i, plain.data(), plain.size());
    } else {
      const NumberText t = NumberText::of(text, mark);
      // WIDTH packs two counts into one integer: 5 whole digits and scale 2 give 50002, taken
      // apart by dividing by 10000, as long as the scale stays below 10000.
      ints[i] = what == Out::KIND ? static_cast<int32_t>(t.kind) : t.whole_digits * 10000 + t.scale;
    }
  }
}

template <Out what>
void add_function(duckdb_connection con, const char* name, duckdb_type result) {
  duckdb_scalar_function f = duckdb_create_scalar_function();
  duckdb_scalar_function_set_name(f, name);
  duckdb_logical_type text = duckdb_create_logical_type(DUCKDB_TYPE_VARCHAR);
  duckdb_logical_type out = duckdb_create_logical_type(result);
  duckdb_scalar_function_add_parameter(f, text);
  duckdb_scalar_function_add_parameter(f, text);
  duckdb_scalar_function_set_return_type(f, out);
  duckdb_scalar_function_set_function(f, number_function<what>);
  const duckdb_state st = duckdb_register_scalar_function(con, f);
  // The handles are freed before the state is tested, so the throw leaks none of them.
  duckdb_destroy_logical_type(&text);
  duckdb_destroy_logical_type(&out);
  duckdb_destroy_scalar_function(&f);
  if (st != DuckDBSuccess) throw Error(QStringLiteral("The data engine refused the number function %1").arg(name));
}

// The narrowing function's type: its width and scale.
struct Narrowed {
  int width;
  int scale;
};

// The input vector itself, typed as the output is, once each valid value is seen to have at most `width` digits.
void narrow_decimal(duckdb_function_info info, duckdb_data_chunk input, duckdb_vector output) {
  const auto* to = static_cast<const Narrowed*>(duckdb_scalar_function_get_extra_info(info));
  duckdb_vector in = duckdb_data_chunk_get_vector(input, 0);
  duckdb_logical_type type = duckdb_vector_get_column_type(in);
  // The values are read as 128-bit integers below, which holds only for HUGEINT storage; an equal
  // scale lets the stored integers keep their meaning unchanged.
  const bool same_scale = duckdb_get_type_id(type) == DUCKDB_TYPE_DECIMAL &&
                          duckdb_decimal_internal_type(type) == DUCKDB_TYPE_HUGEINT &&
                          duckdb_decimal_scale(type) == to->scale;
  duckdb_destroy_logical_type(&type);
  if (!same_scale) {
    duckdb_scalar_function_set_error(info,
                                     "tvx_decimal: the value is not a DECIMAL of more than 18 digits and "
                                     "the function's scale");
    return;
  }
  const idx_t n = duckdb_data_chunk_get_size(input);
  const auto* values = static_cast<const duckdb_hugeint*>(duckdb_vector_get_data(in));
  const uint64_t* valid = duckdb_vector_get_validity(in);
  // The bound applies to the stored integer, scale included: for DECIMAL(20,2) it is 10^20, so
  // 999999999999999999.99 passes and 1000000000000000000.00 does not.
  __int128 limit = 1;
  for (int i = 0; i < to->width; ++i) limit *= 10;
  const auto outside = [&](idx_t i) {
    // The shift is done unsigned and the result cast back, so a negative upper half keeps its
    // sign.
    const __int128 x = static_cast<__int128>(static_cast<unsigned __int128>(values[i].upper) << 64 | values[i].lower);
    return x >= limit || x <= -limit;
  };
  // A NULL row's slot may hold leftover digits, so its bit is tested first: row 70 is bit 6 of
  // word 1.
  bool wider = false;
  if (!valid)
    for (idx_t i = 0; i < n; ++i) wider |= outside(i);
  else
    for (idx_t i = 0; i < n; ++i) wider |= ((valid[i / 64] >> (i % 64)) & 1) && outside(i);
  if (wider) {
    const std::string what = "a value has more than " + std::to_string(to->width) + " digits for DECIMAL(" +
                             std::to_string(to->width) + "," + std::to_string(to->scale) + ")";
    duckdb_scalar_function_set_error(info, what.c_str());
    return;
  }
  // The output shares the input's data and validity, so NULLs carry over and no value is copied.
  duckdb_vector_reference_vector(output, in);
}

void add_narrowing(duckdb_connection con, int width, int scale) {
  duckdb_scalar_function f = duckdb_create_scalar_function();
  const QByteArray name = lang::narrowing_function(width, scale).toLatin1();
  duckdb_scalar_function_set_name(f, name.constData());
  // ANY takes the argument without a cast, which is why `narrow_decimal` checks the type itself.
  duckdb_logical_type any = duckdb_create_logical_type(DUCKDB_TYPE_ANY);
  duckdb_logical_type out = duckdb_create_decimal_type(static_cast<uint8_t>(width), static_cast<uint8_t>(scale));
  duckdb_scalar_function_add_parameter(f, any);
  duckdb_scalar_function_set_return_type(f, out);
  // The engine owns this object from here and frees it through the deleter.
  duckdb_scalar_function_set_extra_info(f, new Narrowed{width, scale},
                                        [](void* p) { delete static_cast<Narrowed*>(p); });
  duckdb_scalar_function_set_function(f, narrow_decimal);
  const duckdb_state st = duckdb_register_scalar_function(con, f);
  duckdb_destroy_logical_type(&any);
  duckdb_destroy_logical_type(&out);
  duckdb_destroy_scalar_function(&f);
  if (st != DuckDBSuccess)
    throw Error(QStringLiteral("The data engine refused the decimal function %1").arg(QLatin1String(name)));
}

}  // namespace

// The result types must match what `number_function` writes: 32-bit integers for the first two,
// strings for the last.
void register_number_functions(duckdb_connection con) {
  add_function<Out::KIND>(con, "tvx_number_kind", DUCKDB_TYPE_INTEGER);
  add_function<Out::WIDTH>(con, "tvx_number_width", DUCKDB_TYPE_INTEGER);
  add_function<Out::PLAIN>(con, "tvx_number_plain", DUCKDB_TYPE_VARCHAR);
}

namespace {

// The digits at `at` as a number of at most two digits and the position after them; -1 where none.
int two_digits(QByteArrayView sql, qsizetype& at) {
  // A third digit also gives -1, so "123" is not taken for 12.
  int n = -1;
  for (int k = 0; k < 2 && at < sql.size() && std::isdigit(static_cast<unsigned char>(sql[at])); ++k, ++at)
    n = std::max(n, 0) * 10 + (sql[at] - '0');
  return at < sql.size() && std::isdigit(static_cast<unsigned char>(sql[at])) ? -1 : n;
}

}  // namespace

void NarrowingFunctions::provide_for(duckdb_database db, QByteArrayView sql) {
  static constexpr char prefix[] = "tvx_decimal_";
  constexpr qsizetype prefix_size = sizeof(prefix) - 1;
  // Names are case-blind to the engine, as a statement written by hand may be.
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  // At most one connection is opened per call, and it is closed before the mutex is released, also
  // on a throw.
  struct Own {
    duckdb_connection con = nullptr;
    ~Own() {
      if (con) duckdb_disconnect(&con);
    }
  } own;
  // The scan knows no SQL syntax: a name inside a literal or comment is registered too.
  for (qsizetype at = 0; at + prefix_size <= sql.size(); ++at) {
    // Setting bit 0x20 folds "T" to "t", a cheap test that spares most positions the full
    // comparison.
    if ((sql[at] | 0x20) != 't' || strncasecmp(sql.data() + at, prefix, prefix_size) != 0) continue;
    qsizetype end = at + prefix_size;
    const int width = two_digits(sql, end);
    if (end >= sql.size() || sql[end] != '_') continue;
    ++end;
    const int scale = two_digits(sql, end);
    // A missing width or scale is -1 and is dropped here with the pairs out of range.
    if (width <= lang::kMaxInt64DecimalWidth || width >= lang::kMaxDecimalWidth || scale < 0 || scale > width) continue;
    // Each width has 39 slots, one per scale from 0 to 38: width 20 with scale 2 is slot 782.
    std::atomic<bool>& held = held_[static_cast<size_t>(width * 39 + scale)];
    // Pairs with the release store below: whoever reads true without the lock knows the
    // registration is finished.
    if (held.load(std::memory_order_acquire)) continue;
    if (!lock.owns_lock()) lock.lock();
    // Another thread may have added it while this one waited for the mutex.
    if (held.load(std::memory_order_relaxed)) continue;
    if (!own.con && duckdb_connect(db, &own.con) != DuckDBSuccess)
      throw Error(QStringLiteral("Could not connect to the data engine to add the decimal function %1")
                      .arg(lang::narrowing_function(width, scale)));
    add_narrowing(own.con, width, scale);
    // Set only after success, so a registration that threw is tried again by the next statement.
    held.store(true, std::memory_order_release);
  }
}

}  // namespace tavrixcore::engine
