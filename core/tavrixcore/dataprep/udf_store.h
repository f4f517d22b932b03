#pragma once

#include <QList>
#include <QString>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/tvx_function.h"

namespace tavrixcore {

// Stored user-defined formula functions: one Python file per UDF in CONFIG_HOME/udf/<lower-case name>.py.
class UdfStore {
 public:
  static QString folder();
  // "udf_my_sine" or the formula form "UDF_MY_SINE" -> the file's base name "udf_my_sine"; throws
  // InvalidInputError for names that are not plain identifiers (they become file names).
  static QString file_stem(const QString& name);
  static QString get_udf_code(const QString& name);                    // "" when none
  static QString validate_udf(const QString& code);                    // "" when valid, else the reason
  static OPResult save_udf(const QString& name, const QString& code);  // throws Error when the store fails
  static bool delete_udf(const QString& name);
  // One record per stored UDF, then a "DELETED" record per UDF this process deleted.
  static QList<TVXFunction> records();
  // The catalogue record of one UDF's code; nullopt when it defines no single public function.
  static std::optional<TVXFunction> record_of(const QString& code);
};

}  // namespace tavrixcore
