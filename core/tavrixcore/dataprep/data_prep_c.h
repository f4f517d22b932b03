#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/core_def/tvx_function.h"
#include "tavrixcore/dataprep/step_run_output.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/snippets_helper/snippet_meta.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore {

namespace engine {
class DbConnection;
class TableHandle;
namespace lang {
struct CompiledSql;
}
}  // namespace engine

// Data preparation services of the formula dialog, the snippet tools and the code tabs: the function
// catalogue, one-row formula evaluation, samples, single step runs and the UDF store. UDF calls, code and
// snippet steps run in Python (the python folder); failing user code throws PythonError.
class DataPrepC {
 public:
  DataPrepC();  // loads the catalogue and the UDF records

  QList<TVXFunction> arr_f;    // built-in catalogue, fixed order
  QList<TVXFunction> arr_udf;  // stored UDFs; "DELETED" records of this process's deletions
  void populate_arr_udf_related();

  // The formula's value at one row (negative counts from the end). Throws FormulaError for bad formulas,
  // InvalidInputError for a row outside the data.
  QVariant instant_eval(const QString& formula_text, std::shared_ptr<const DataFrame> df, qint64 row_no,
                        const QStringList& arr_used_udf = {}, bool warnings_as_errors = true);
  // "TOP", "BOTTOM", "RANDOM" (deterministic, original order) or "ALL", any case. Throws InvalidInputError.
  std::shared_ptr<const DataFrame> sample(std::shared_ptr<const DataFrame> df, const QString& sampling_method,
                                          std::optional<qint64> sample_size);
  // One step on the frame in this process's engine or Python. A code step's value that is not a frame comes back
  // as value_text (df null); None fails.
  StepRunOutput run_step(std::shared_ptr<const DataFrame> df, const Step& step);
  // The same, keeping what the run changed in the step's parameters (a renewed PREDICT_API token, which the
  // step's JSON writes protected).
  StepRunOutput run_step(std::shared_ptr<const DataFrame> df, Step& step);

  inline static const QString UDF_FORMULA_REGEX = QStringLiteral(R"(UDF_[A-Za-z0-9_]+\()");
  static QString get_udf_code(const QString& name);
  static QString validate_udf(const QString& code);
  static OPResult save_udf(const QString& name, const QString& code);
  static bool delete_udf(const QString& name);
  // Writes the catalogue's help page (the target of every help_url) when it is missing or out of date.
  // Throws Error when it cannot be written.
  static void write_help_page();
  static QString get_snippet_params_assigner(const Step& step, const SnippetMeta& snippet_meta, int indent_count = 0,
                                             bool space_around_equals = true, bool add_comma_to_end = false);

  inline static const int COLUMN_FUNCTION_CACHE_SIZE = 8;

 private:
  std::shared_ptr<engine::TableHandle> column_values(engine::DbConnection& con, const QString& key,
                                                     const std::shared_ptr<engine::TableHandle>& table,
                                                     const engine::lang::CompiledSql& q);
  struct CachedColumn {
    std::shared_ptr<engine::TableHandle> source;  // keeps the source version alive while cached
    std::shared_ptr<engine::TableHandle> values;
  };
  TimedMutex cache_mutex_{QStringLiteral("DataPrepC.cache")};
  QHash<QString, CachedColumn> column_cache_;
  QStringList cache_order_;
};

}  // namespace tavrixcore
