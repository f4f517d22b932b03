#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {
class Request;
class Response;
class WebsClient;
class WorksheetManager;
}  // namespace tavrixcore

// Runs a code tab's Python code or SQL query once on a sample of its worksheet's data, in this process or on the
// worksheet's Cloud Worker, and keeps the result table. A test never changes the worksheet. The worksheet's frame
// is taken once, when the job is made, so a step the worksheet runs meanwhile does not change what the test reads.
class TestCodeThread : public TVXThread {
  Q_OBJECT

 public:
  // Sends a request over the worksheet's Cloud Worker connection; the API manager's by default.
  using GetResponse = std::function<std::shared_ptr<tavrixcore::Response>(
      const tavrixcore::Request&, const std::shared_ptr<tavrixcore::WebsClient>&)>;

  TestCodeThread(QObject* parent, std::shared_ptr<tavrixcore::WorksheetManager> wsm, const QString& sampling_method,
                 std::optional<qint64> sample_size, const QString& code_block, bool run_on_node,
                 std::optional<bool> is_sql = std::nullopt, const QString& sql_table_name = {},
                 bool apply_after_finish = false, const QString& success_msg = {}, const QString& error_msg = {});

  // The code as Base64 of its UTF-8 bytes.
  static QString encode_code(const QString& code);
  // The worker's result table: Base64 of UTF-8 CSV text. Throws on bad Base64, UTF-8 or CSV.
  static tavrixcore::DataFramePtr decode_result_table(const QString& csv_b64);

  std::shared_ptr<tavrixcore::WorksheetManager> wsm;
  QString sampling_method;
  std::optional<qint64> sample_size;
  QString code_block;
  bool run_on_node = false;
  std::optional<bool> is_sql;
  QString sql_table_name;
  bool apply_after_finish = false;
  // The result table; null until a test gives one.
  tavrixcore::DataFramePtr test_df;
  // A local test whose code returned something other than a table.
  bool result_is_not_a_table = false;
  // The worksheet's frame as it was when the job was made (local tests only).
  tavrixcore::DataFramePtr source_df;
  GetResponse get_response;

 protected:
  void _run() override;

 private:
  void _run_on_node();
  void _run_on_app();
};
