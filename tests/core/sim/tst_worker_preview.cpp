/*
 * Checks the preview a simulated worker gives of a file, a folder, object-storage keys or a
 * database. A preview is either a table, sent as CSV text in csv_str, or plain text in
 * preview_text, with row and byte counts in selection_stats. The tests write their sources
 * straight to disk, below home_ or in a bucket's folder, and then ask for them by the address a
 * user would give, such as /home/ubuntu/big.csv. One worker serves all the tests, so each uses
 * file names of its own. Messages of refused requests are also checked for real folders of this
 * machine, which must not show in them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/util/local_file.h"

using namespace tavrixcore;

namespace {

using tavrix_test::gone;

// Replaces a file that already exists, which matters because refusals and object_storage write
// their files again for every data row. Comparing the count catches a short write.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// Every cell of a frame as text ("<null>" for missing), row by row.
QStringList cells(const DataFrame& df) {
  // The column names form the first entry, so two frames that differ only in their header do not
  // compare equal.
  QStringList out{df.columns().join(QLatin1Char('|'))};
  for (qint64 r = 0; r < df.row_count(); ++r) {
    QStringList row;
    for (int c = 0; c < df.column_count(); ++c)
      row << (df.is_null(r, c) ? QStringLiteral("<null>") : df.value_text(r, c));
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

}  // namespace

class TestWorkerPreview : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  std::shared_ptr<WebsClient> client_;
  QString home_;

  // Returns null when the answer is not a preview response, so callers check the pointer before
  // reading it.
  std::shared_ptr<PreviewResponse> preview(const ConnConfPtr& conf) {
    auto resp =
        std::dynamic_pointer_cast<PreviewResponse>(api_manager_glbl().get_response(PreviewRequest(conf), client_));
    return resp;
  }
  std::shared_ptr<PreviewResponse> preview(const QString& node_path) {
    return preview(std::make_shared<NodeFileConnConf>(node_path));
  }

 private slots:
  void initTestCase() {
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    client_ = w.client;
    home_ = w.home;
  }
  void cleanupTestCase() {
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // Each reader's kind gives the same table as CSV text.
  void reader_kinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("csv") << "k.csv" << QByteArray("id,name\n1,ann\n2,bo\n");
    QTest::newRow("txt") << "k.txt" << QByteArray("id,name\n1,ann\n2,bo\n");
    QTest::newRow("tsv") << "k.tsv" << QByteArray("id\tname\n1\tann\n2\tbo\n");
    QTest::newRow("json") << "k.json" << QByteArray("[{\"id\":1,\"name\":\"ann\"},{\"id\":2,\"name\":\"bo\"}]");
    QTest::newRow("ndjson") << "k.ndjson" << QByteArray("{\"id\":1,\"name\":\"ann\"}\n{\"id\":2,\"name\":\"bo\"}\n");
    // The bytes stay empty for these two kinds because reader_kinds makes their files from a
    // frame, choosing the writer by the end of the name.
    QTest::newRow("parquet") << "k.parquet" << QByteArray();
    QTest::newRow("xlsx") << "k.xlsx" << QByteArray();
  }
  void reader_kinds() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString real = home_ + "/kinds/" + name;
    // write makes the folder it needs, but the two exporters are called without it, so the folder
    // is made here for all kinds.
    QDir().mkpath(home_ + "/kinds");
    const auto frame = DataFrame::read_csv_text("id,name\n1,ann\n2,bo\n");
    if (name.endsWith(".parquet"))
      engine::Exporter::write_parquet(*frame, real);
    else if (name.endsWith(".xlsx"))
      engine::XlsxExport::write_xlsx(*frame, real);
    else
      write(real, bytes);
    auto resp = preview("/home/ubuntu/kinds/" + name);
    QVERIFY(resp);
    QVERIFY2(resp->op_result.success, qPrintable(resp->op_result.msg));
    // The text must be the same for every kind: commas even for the tab-separated file, and ids as
    // 1 and 2 even where the source holds typed numbers.
    QCOMPARE(resp->csv_str, QStringLiteral("id,name\n1,ann\n2,bo\n"));
    QVERIFY(resp->preview_text.isEmpty());
    QVERIFY(resp->selection_stats);
    QCOMPARE(resp->selection_stats->sample_rows, 2);
    QCOMPARE(resp->selection_stats->total_rows, 2);
    // The size is that of the source file on disk, not the length of the CSV text.
    QCOMPARE(resp->selection_stats->total_size_in_bytes, QFileInfo(real).size());
  }

  // Commas, quotes, line breaks, accents and edge blanks survive the CSV text and the application's parser.
  void values_round_trip() {
    const QByteArray json =
        "[\n"
        "      {\"name\": \"Smith, Ann\", \"note\": \"she said \\\"hi\\\"\", \"text\": \"line one\\nline two\", "
        "\"city\": \"Zürich – Ōsaka\", \"n\": 1},\n"
        "      {\"name\": \"  padded \", \"note\": \"\\\"\\\"\", \"text\": \"cr\\r\\nlf\", \"city\": \"naïve café\", "
        "\"n\": null},\n"
        "      {\"name\": null, \"note\": \"plain\", \"text\": \"a,\\\"b\\\",\\nc\", \"city\": \"日本\", \"n\": 3}\n"
        "    ]";
    write(home_ + "/tricky.json", json);
    auto resp = preview("/home/ubuntu/tricky.json");
    QVERIFY(resp && resp->op_result.success);
    QVERIFY(resp->csv_str.contains("\"Smith, Ann\""));
    // A quote inside a field is doubled and the whole field is put in quotes, so she said "hi" is
    // sent as "she said ""hi""".
    QVERIFY(resp->csv_str.contains("\"she said \"\"hi\"\"\""));
    const auto back = DataFrame::read_csv_text(resp->csv_str);
    // The expected table is read directly from the same JSON file, so the comparison covers the
    // missing values and line breaks without listing them here.
    const auto source = LocalFile::get_file_read_stats(home_ + "/tricky.json").preview_df;
    QCOMPARE(cells(*back), cells(*source));
    // Line breaks inside quoted fields must not be counted as row ends, so there are still 3 rows.
    QCOMPARE(back->row_count(), 3);
  }

  // A column of one field whose value is missing is not written as a blank line the reader would skip.
  void one_column_with_missing_values() {
    write(home_ + "/one.json", "[{\"v\":\"x\"},{\"v\":null},{\"v\":\"y\"}]");
    auto resp = preview("/home/ubuntu/one.json");
    QVERIFY(resp && resp->op_result.success);
    // If the missing value were sent as a blank line, x and y alone would come back, making 2
    // rows.
    QCOMPARE(DataFrame::read_csv_text(resp->csv_str)->row_count(), 3);
  }

  void first_rows_only() {
    QByteArray big = "n,sq\n";
    for (int i = 0; i < 1500; ++i) big += QByteArray::number(i) + ',' + QByteArray::number(i * i) + '\n';
    write(home_ + "/big.csv", big);
    auto resp = preview("/home/ubuntu/big.csv");
    QVERIFY(resp && resp->op_result.success);
    // sample_rows counts the rows sent and total_rows those in the file. The cut shows only while
    // PREVIEW_ROWS is below the 1500 rows written here.
    QCOMPARE(resp->selection_stats->sample_rows, CoreDef::PREVIEW_ROWS);
    QCOMPARE(resp->selection_stats->total_rows, 1500);
    // No field holds a line break, so the breaks count the lines: one for the header and one for
    // each row sent.
    QCOMPARE(resp->csv_str.count(QLatin1Char('\n')), CoreDef::PREVIEW_ROWS + 1);
  }

  void text_binary_and_empty_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << "notes.md" << QByteArray("# Title\nsome words, with commas\n")
                          << "# Title\nsome words, with commas\n";
    // The literal is split because the E after \x7f is a hex digit and would be read as part of
    // the escape. The length of 8 is given because the data holds a zero byte, where a plain C
    // string would end.
    QTest::newRow("binary") << "blob.bin"
                            << QByteArray(
                                   "\x7f"
                                   "ELF\x00\x01\x02\xff",
                                   8)
                            << "/home/ubuntu/files/blob.bin is a binary file: it cannot be shown as text";
    QTest::newRow("empty text") << "empty.md" << QByteArray() << "";
    QTest::newRow("empty csv") << "empty.csv" << QByteArray() << "";
  }
  void text_binary_and_empty_files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    write(home_ + "/files/" + name, bytes);
    auto resp = preview("/home/ubuntu/files/" + name);
    QVERIFY(resp);
    // A binary file and files without any bytes also count as successes. The first gives a notice
    // in place of its content, the others give nothing to show.
    QVERIFY2(resp->op_result.success, qPrintable(resp->op_result.msg));
    QCOMPARE(resp->preview_text, text);
    QVERIFY(resp->csv_str.isEmpty());
    QCOMPARE(resp->selection_stats->total_size_in_bytes, bytes.size());
    QCOMPARE(resp->selection_stats->sample_rows, 0);
  }

  // A folder of part files reads as one table; marker files are not data.
  void folder_of_part_files() {
    write(home_ + "/parts/part-00000.csv", "id,name\n1,ann\n2,bo\n");
    write(home_ + "/parts/part-00001.csv", "id,name,extra\n3,cy,x\n");
    // A part file without content adds no rows and does not make the folder fail.
    write(home_ + "/parts/part-00002.csv", "");
    write(home_ + "/parts/_SUCCESS", "");
    write(home_ + "/parts/.part-00000.csv.crc", "\x01\x02");
    auto resp = preview("/home/ubuntu/parts");
    QVERIFY(resp);
    QVERIFY2(resp->op_result.success, qPrintable(resp->op_result.msg));
    // Rows of the first part end in an empty field, as in 1,ann, because only the second part has
    // the column extra.
    QCOMPARE(resp->csv_str, QStringLiteral("id,name,extra\n1,ann,\n2,bo,\n3,cy,x\n"));
    QCOMPARE(resp->selection_stats->sample_rows, 3);
    QCOMPARE(resp->selection_stats->total_rows, 3);
    // The two parts that hold rows have 19 and 21 bytes, so the total is 40. The 2 bytes of the
    // hidden .crc file are not counted.
    QCOMPARE(resp->selection_stats->total_size_in_bytes, 19 + 21);

    // A folder holding only a hidden file has no data to read, but previews as an empty table
    // rather than an error.
    write(home_ + "/emptyfolder/.keep", "");
    auto none = preview("/home/ubuntu/emptyfolder");
    QVERIFY(none && none->op_result.success);
    QVERIFY(none->csv_str.isEmpty());
  }

  void refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");
    QTest::newRow("mixed formats") << "/home/ubuntu/mixed" << int(OPResultErrorCode::INVALID_INPUT)
                                   << "/home/ubuntu/mixed";
    QTest::newRow("no table") << "/home/ubuntu/texts" << int(OPResultErrorCode::NOT_SUPPORTED) << "/home/ubuntu/texts";
    QTest::newRow("outside the home") << "/etc/passwd" << int(OPResultErrorCode::INVALID_INPUT) << "";
    QTest::newRow("missing") << "/home/ubuntu/nope.csv" << int(OPResultErrorCode::NOT_FOUND) << "/home/ubuntu/nope.csv";
    // A code of -1 here means that the error code is not compared; the request must still fail and
    // name the file.
    QTest::newRow("bad json") << "/home/ubuntu/bad.json" << -1 << "/home/ubuntu/bad.json";
  }
  void refusals() {
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, named);
    // All the files are written for every row, so each row can also be run by itself.
    write(home_ + "/mixed/a.csv", "a\n1\n");
    write(home_ + "/mixed/b.json", "[{\"a\":2}]");
    write(home_ + "/texts/a.md", "x");
    write(home_ + "/texts/b.md", "y");
    write(home_ + "/bad.json", "[{\"a\": 1,");
    auto resp = preview(path);
    QVERIFY(resp);
    QVERIFY(!resp->op_result.success);
    if (code >= 0) QCOMPARE(int(resp->op_result.error_code), code);
    QVERIFY2(resp->op_result.msg.contains(named), qPrintable(resp->op_result.msg));
    // The message may use the path from the request but not home_, the real folder behind it.
    QVERIFY2(!resp->op_result.msg.contains(home_), qPrintable(resp->op_result.msg));
    QVERIFY(resp->csv_str.isEmpty());
  }

  // Object-storage keys and prefixes read like worker files; the failures name the s3:// address.
  void object_storage_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("code");  // -1: success
    QTest::addColumn<QString>("named");
    QTest::newRow("one key") << QStringList{"parts/part-0.csv"} << "id,name\n1,ann\n" << -1 << "";
    QTest::newRow("prefix of part files") << QStringList{"parts/"} << "id,name\n1,ann\n2,bo\n" << -1 << "";
    QTest::newRow("folder key without slash") << QStringList{"parts"} << "id,name\n1,ann\n2,bo\n" << -1 << "";
    // Chosen keys are read in the order given, so the row of part-1 comes before that of part-0. A
    // prefix is read in name order instead.
    QTest::newRow("chosen keys") << QStringList{"parts/part-1.csv", "parts/part-0.csv"} << "id,name\n2,bo\n1,ann\n"
                                 << -1 << "";
    QTest::newRow("mixed formats") << QStringList{"mixed/"} << "" << int(OPResultErrorCode::INVALID_INPUT)
                                   << "s3://pbkt/mixed/";
    QTest::newRow("key leaving the bucket")
        << QStringList{"../outside.csv"} << "" << int(OPResultErrorCode::INVALID_INPUT) << "../outside.csv";
  }
  void object_storage() {
    QFETCH(QStringList, keys);
    QFETCH(QString, csv);
    QFETCH(int, code);
    QFETCH(QString, named);
    const QString b = ObjectStore::buckets_root() + "/pbkt/";
    write(b + "parts/part-0.csv", "id,name\n1,ann\n");
    write(b + "parts/part-1.csv", "id,name\n2,bo\n");
    write(b + "parts/_SUCCESS", "");
    write(b + "mixed/a.csv", "a\n1\n");
    write(b + "mixed/b.parquet", "PAR1");
    // This file really exists beside the bucket, so the refusal of ../outside.csv cannot come from
    // the file being absent.
    write(ObjectStore::buckets_root() + "/outside.csv", "x\n1\n");
    auto conf = std::make_shared<S3ConnConf>(S3ConnConf::Init{
        .aws_access_key_id = "AKIATEST", .aws_secret_access_key = "s3cr3t", .s3_bucket = "pbkt", .s3_keys = keys});
    auto resp = preview(conf);
    QVERIFY(resp);
    // In this table -1 marks a row that must succeed, unlike in refusals, where it leaves the code
    // unchecked.
    if (code < 0) {
      QVERIFY2(resp->op_result.success, qPrintable(resp->op_result.msg));
      QCOMPARE(resp->csv_str, csv);
      // The expected text has one line break per line, and taking off the header leaves the rows:
      // 3 - 1 = 2 for the prefix.
      QCOMPARE(resp->selection_stats->sample_rows, csv.count('\n') - 1);
    } else {
      QVERIFY(!resp->op_result.success);
      QCOMPARE(int(resp->op_result.error_code), code);
      QVERIFY2(resp->op_result.msg.contains(named), qPrintable(resp->op_result.msg));
      QVERIFY2(!resp->op_result.msg.contains(ObjectStore::buckets_root()), qPrintable(resp->op_result.msg));
    }
  }

  // Database kinds go to the database reader: a missing file is named, not refused as unknown.
  void relational_kinds_reach_the_database_reader() {
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    // The file is never created, so the request has to fail. NOT_SUPPORTED would mean that the
    // kind was turned away before any reader looked for the file.
    conf->database_file = "/home/ubuntu/db.sqlite";
    auto resp = preview(conf);
    QVERIFY(resp);
    QVERIFY(!resp->op_result.success);
    QVERIFY(resp->op_result.error_code != OPResultErrorCode::NOT_SUPPORTED);
    QVERIFY2(resp->op_result.msgs_text().contains(QLatin1String("db.sqlite")), qPrintable(resp->op_result.msgs_text()));
  }
};

// No display is needed, as this runs with a QCoreApplication, whose event loop is enough for the
// requests.
QTEST_GUILESS_MAIN(TestWorkerPreview)
#include "tst_worker_preview.moc"
