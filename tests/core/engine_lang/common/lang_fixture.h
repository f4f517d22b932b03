#pragma once

#include "duck_test_db.h"
#include "tavrixcore/engine/lang/column_meta.h"

// The small table "t" the language tests run on: nulls, NaN, an empty text, SQL-looking and quoted texts,
// bracketed and blank-holding column names. Hidden columns first, as in worksheet tables.
void create_lang_fixture(DuckTestDb& db);
tavrixcore::engine::lang::ColumnMetaList lang_fixture_columns(DuckTestDb& db, const QString& table = "t");
