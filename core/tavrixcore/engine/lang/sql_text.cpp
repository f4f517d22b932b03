#include "tavrixcore/engine/lang/sql_text.h"

namespace tavrixcore::engine::lang {

QString qid(const QString& name) {
  QString s = name;
  s.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace tavrixcore::engine::lang
