/*
 * Gives the language compilers a short name for the engine's identifier quoting.
 */
#include "tavrixcore/engine/lang/sql_text.h"

#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::lang {

QString qid(const QString& name) { return quote_identifier(name); }

}  // namespace tavrixcore::engine::lang
