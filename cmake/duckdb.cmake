# DuckDB as an imported library; scripts/setup.sh fetches it into .deps/duckdb.
set(TAVRIX_DUCKDB_DIR "${CMAKE_SOURCE_DIR}/.deps/duckdb" CACHE PATH "Folder with lib/libduckdb.so and include/duckdb.h")
if(NOT EXISTS "${TAVRIX_DUCKDB_DIR}/lib/libduckdb.so" OR NOT EXISTS "${TAVRIX_DUCKDB_DIR}/include/duckdb.h")
  message(FATAL_ERROR "DuckDB not found in ${TAVRIX_DUCKDB_DIR}: run scripts/setup.sh")
endif()
add_library(duckdb SHARED IMPORTED GLOBAL)
set_target_properties(duckdb PROPERTIES
  IMPORTED_LOCATION "${TAVRIX_DUCKDB_DIR}/lib/libduckdb.so"
  IMPORTED_NO_SONAME ON
  INTERFACE_INCLUDE_DIRECTORIES "${TAVRIX_DUCKDB_DIR}/include")
