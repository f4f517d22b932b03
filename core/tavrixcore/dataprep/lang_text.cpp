#include "tavrixcore/dataprep/lang_text.h"

#include "tavrixcore/engine/lang/datetime_text.h"

namespace tavrixcore {

bool LangText::is_date_time(const QString& text) { return engine::lang::DateTimeText::parse(text).has_value(); }

}  // namespace tavrixcore
