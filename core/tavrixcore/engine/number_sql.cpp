#include "tavrixcore/engine/number_sql.h"

#include <string_view>

#include "tavrixcore/core_def/errors.h"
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
  duckdb_vector_ensure_validity_writable(output);
  uint64_t* out_valid = duckdb_vector_get_validity(output);
  auto* ints = static_cast<int32_t*>(duckdb_vector_get_data(output));
  for (idx_t i = 0; i < n; ++i) {
    if ((text_valid && !duckdb_validity_row_is_valid(text_valid, i)) ||
        (mark_valid && !duckdb_validity_row_is_valid(mark_valid, i))) {
      duckdb_validity_set_row_invalid(out_valid, i);
      continue;
    }
    const std::string_view text(duckdb_string_t_data(&text_data[i]), duckdb_string_t_length(text_data[i]));
    const char mark = duckdb_string_t_length(mark_data[i]) > 0 ? *duckdb_string_t_data(&mark_data[i]) : '.';
    if constexpr (what == Out::PLAIN) {
      const std::string plain = NumberText::plain(text, mark);
      if (plain.empty())
        duckdb_validity_set_row_invalid(out_valid, i);
      else
        duckdb_vector_assign_string_element_len(output, i, plain.data(), plain.size());
    } else {
      const NumberText t = NumberText::of(text, mark);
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
  duckdb_destroy_logical_type(&text);
  duckdb_destroy_logical_type(&out);
  duckdb_destroy_scalar_function(&f);
  if (st != DuckDBSuccess) throw Error(QStringLiteral("The data engine refused the number function %1").arg(name));
}

}  // namespace

void register_number_functions(duckdb_connection con) {
  add_function<Out::KIND>(con, "tvx_number_kind", DUCKDB_TYPE_INTEGER);
  add_function<Out::WIDTH>(con, "tvx_number_width", DUCKDB_TYPE_INTEGER);
  add_function<Out::PLAIN>(con, "tvx_number_plain", DUCKDB_TYPE_VARCHAR);
}

}  // namespace tavrixcore::engine
