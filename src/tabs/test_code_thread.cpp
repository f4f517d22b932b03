/*
 * Tries out a block of code or SQL on a sample of a worksheet's data, either on the Cloud Worker
 * or inside the application. Both ways leave their outcome in op_result and, on success, the new
 * table in test_df. Failures come in two sorts: errors of the user's code are recorded in
 * op_result, while problems of the job itself, such as a missing worksheet or an unreadable reply,
 * leave _run as exceptions.
 */
#include "tabs/test_code_thread.h"

#include <QByteArray>
#include <QStringDecoder>
#include <future>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {
// Passed to send with the stop request. The job waits for that send to end, so a larger value can
// keep a stopped job alive longer.
constexpr int STOP_TIMEOUT_MS = 10000;
}  // namespace

TestCodeThread::TestCodeThread(QObject* parent, std::shared_ptr<WorksheetManager> wsm_in,
                               const QString& sampling_method_in, std::optional<qint64> sample_size_in,
                               const QString& code_block_in, bool run_on_node_in, std::optional<bool> is_sql_in,
                               const QString& sql_table_name_in, bool apply_after_finish_in, const QString& success_msg,
                               const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      sampling_method(sampling_method_in),
      sample_size(sample_size_in),
      code_block(code_block_in),
      run_on_node(run_on_node_in),
      is_sql(is_sql_in),
      sql_table_name(sql_table_name_in),
      apply_after_finish(apply_after_finish_in) {
  // Only a run in the application needs the data here. The frame is taken at construction, so the
  // test uses the one the worksheet held then, even if the worksheet gets another before the job
  // runs.
  if (!run_on_node && wsm && wsm->ws()) source_df = wsm->ws()->df();
  // The request goes through a stored function, so _run_on_node depends on what is held here and
  // not directly on the global API manager.
  get_response = [](const Request& request, const std::shared_ptr<WebsClient>& client) {
    return api_manager_glbl().get_response(request, client);
  };
}

// Base64 text is plain ASCII, so the Latin-1 conversion loses nothing: "a=1" becomes "YT0x".
QString TestCodeThread::encode_code(const QString& code) { return QString::fromLatin1(code.toUtf8().toBase64()); }

DataFramePtr TestCodeThread::decode_result_table(const QString& csv_b64) {
  // Checked on the original text because toLatin1 cannot represent every character and would hide
  // what was really received.
  bool ascii = true;
  for (const QChar c : csv_b64) ascii = ascii && c.unicode() < 0x80;
  // By default Qt skips characters that are not Base64 and decodes the rest; with this option a
  // damaged reply is rejected instead of giving altered data.
  const auto decoded = QByteArray::fromBase64Encoding(csv_b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!ascii || !decoded)
    throw InvalidInputError(QStringLiteral("The Cloud Worker's result table is not valid Base64"));
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString csv = utf8(*decoded);
  // The decoder puts replacement characters in place of invalid bytes, and the error state is
  // known only after decoding, so the test has to follow the conversion.
  if (utf8.hasError()) throw InvalidInputError(QStringLiteral("The Cloud Worker's result table is not valid UTF-8"));
  return DataFrame::read_csv_text(csv);
}

void TestCodeThread::_run() {
  if (run_on_node)
    _run_on_node();
  else
    _run_on_app();
}

// Sends the encoded code and waits for the reply. When a stop was requested, the stop message goes
// out after the reply has been read. That send is waited for with wait and not get, so an
// exception in it is not rethrown here and cannot replace the result of the test.
void TestCodeThread::_run_on_node() {
  if (!wsm) throw InvalidInputError(QStringLiteral("The test has no worksheet"));
  // An empty table name is sent as absent.
  const std::optional<QString> table = sql_table_name.isEmpty() ? std::nullopt : std::optional<QString>(sql_table_name);
  const TestCodeRequest request(sampling_method, sample_size, encode_code(code_block), is_sql, table);
  const std::shared_ptr<WebsClient> client = wsm->webs_client();
  const std::shared_ptr<Response> response = get_response(request, client);
  if (!response) throw Error(QStringLiteral("The Cloud Worker sent no answer"));
  const auto test = typed_reply(request, response);
  op_result = test->op_result;
  // A stopped test leaves no code running on the worker. This job's own requests end at once once it is
  // interrupted, so the stop goes from a thread of its own, which is waited for.
  if (stop_requested() && client)
    std::async(std::launch::async, [client] { return client->send(StopTestCodeRequest(), STOP_TIMEOUT_MS); }).wait();
  // A failed test brings no table to decode; the reason is already in op_result.
  if (!op_result.success) return;
  test_df = decode_result_table(test->test_result_csv_b);
}

void TestCodeThread::_run_on_app() {
  // The frame may be null from construction, when there was no worksheet or it held no data.
  if (!source_df) throw InvalidInputError(QStringLiteral("The worksheet has no data to test on"));
  DataPrepC dpc;
  // Sampling happens before the try block, so an error here ends the job as its own failure and is
  // not reported as one of the user's code.
  const DataFramePtr sample = dpc.sample(source_df, sampling_method, sample_size);
  // An unset is_sql counts as code, so only an explicit true selects the SQL step.
  const bool sql = is_sql.value_or(false);
  // The two steps take their text differently: SQL is passed encoded, while code is passed as
  // written with a flag saying so. Changing one form without its flag or step type would make the
  // step misread its text.
  const Step step =
      sql ? Step(StepType::RUN_SQL,
                 StepParams{{StepParam::CODE_BLOCK, encode_code(code_block)}, {StepParam::TABLE_NAME, sql_table_name}})
          : Step(StepType::RUN_CODE,
                 StepParams{{StepParam::CODE_BLOCK, code_block}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
  const auto fail_with = [this](const std::exception& e) {
    test_df = nullptr;
    result_is_not_a_table = false;
    op_result = OPResult({.msg = QString::fromUtf8(e.what()), .exc_info = true});
  };
  try {
    // The bridge collects what this run printed; nothing process-wide is swapped.
    const StepRunOutput output = dpc.run_step(sample, step);
    // The heading is added only when something was printed, so a silent run shows no empty console
    // section.
    QString console_output = output.console_output;
    if (!console_output.isEmpty()) console_output = QStringLiteral("\nConsole Output:\n") + console_output;
    if (!output.df) {
      // The same failure as applying the code reports.
      test_df = nullptr;
      result_is_not_a_table = false;
      op_result = OPResult::fail(
          QStringLiteral("The function returned a value, not a data frame: %1").arg(output.value_text.left(200)),
          console_output.trimmed());
      return;
    }
    // The grid reads every text of the result: those of decimals it holds as integers are made here, not on the
    // window's thread at the first paint.
    if (!output.df->is_engine_backed())
      for (int c = 0; c < output.df->column_count(); ++c)
        if (output.df->column(c).decimal_scale() >= 0) output.df->column(c).text_offsets();
    // Stored only after the texts are prepared, so an error in that loop reaches the handlers
    // below before any new table is published.
    test_df = output.df;
    result_is_not_a_table = false;
    op_result =
        OPResult({.success = true,
                  .msg = QStringLiteral("Completed running ") + (sql ? QStringLiteral("SQL") : QStringLiteral("code")) +
                         QStringLiteral(", displaying new data in table..") + console_output});
  } catch (const PythonError& e) {
    // The interpreter's exit and interrupt requests are no error of the user's code: the job's own failure.
    if (e.type_name() == QLatin1String("SystemExit") || e.type_name() == QLatin1String("KeyboardInterrupt")) throw;
    // The rethrow above leaves the function altogether: a sibling handler does not catch it, so
    // those two requests never end up in op_result.
    test_df = nullptr;
    result_is_not_a_table = false;
    op_result = OPResult({.msg = PythonBridge::error_report(e), .exc_info = true});
  } catch (const std::exception& e) {
    // Other errors have no interpreter report, so their plain message is used.
    fail_with(e);
  }
}
