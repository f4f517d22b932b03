/*
 * Runs a snippet trial in two guarded stages: sampling the data and building the step, then
 * running that step on the sample. An ordinary exception in either stage ends up as an error text
 * in op_result. test_df is set only when the run returned a table, so op_result tells whether
 * there is one to read.
 */
#include "snippets/test_snippet_thread.h"

#include <cxxabi.h>

#include "snippets/snippet_step.h"
#include "snippets/snippet_texts.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"

using namespace tavrixcore;

TestSnippetThread::TestSnippetThread(QObject* parent, DataFramePtr df, QString sampling_method,
                                     std::optional<qint64> sample_size, QString snippet_path, QString code_block,
                                     OrderedMap snippet_params, const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      df(std::move(df)),
      sampling_method(std::move(sampling_method)),
      sample_size(sample_size),
      snippet_path(std::move(snippet_path)),
      code_block(std::move(code_block)),
      snippet_params(std::move(snippet_params)) {}

void TestSnippetThread::_run() {
  DataFramePtr trial_df;
  std::optional<Step> step;
  try {
    DataPrepC dp;
    trial_df = dp.sample(df, sampling_method, sample_size);
    step = snippet_step(snippet_path, code_block, snippet_params);
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind
  } catch (...) {
    // The job's error message comes first; the cause follows it.
    op_result = OPResult({.error = true, .msg = Err::current_exception_user_text(), .exc_info = true});
    logger().error(error_msg, true);
    // Leaving here is what allows the second stage to dereference step without a check.
    return;
  }
  try {
    DataPrepC dp;
    const StepRunOutput out = dp.run_step(trial_df, *step);
    // Thrown inside the try, so a run without a table takes the same path into op_result as any
    // other failure.
    if (!out.df)
      throw InvalidInputError(QStringLiteral("The snippet returned no table") +
                              (out.value_text.isEmpty() ? QString() : QStringLiteral(": ") + out.value_text));
    test_df = out.df;
    op_result = OPResult({.success = true, .msg = snippet_texts::test_success_message(out.console_output)});
  } catch (abi::__forced_unwind&) {
    // With glibc, a cancellation that is caught and not rethrown ends the whole process.
    throw;
  } catch (...) {
    op_result = OPResult({.error = true, .msg = Err::current_exception_user_text(), .exc_info = true});
  }
}
