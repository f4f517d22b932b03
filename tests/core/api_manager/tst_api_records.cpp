/*
 * Pins the JSON form of the request and response records byte for byte against golden texts. A
 * table pairs each record's name with a function that builds a filled value and one that decodes a
 * body and encodes it again. The data-driven tests use the name to look up both the table row and
 * its golden, then feed the decoder the golden itself, or that body with a key added, keys removed
 * or values set to null. A record added to the table needs a golden of the same name, and a change
 * in key names, defaults or encoding shows up as a differing text.
 */
#include <QtTest>

#include <functional>

#include "api_record_goldens.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/create_worker_request.h"
#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_df_response.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/kill_worker_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/node_stat_request.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/replicate_to_request.h"
#include "tavrixcore/api_manager/response_factory.h"
#include "tavrixcore/api_manager/restart_service_request.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/start_service_request.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/api_manager/view_logs_request.h"
#include "tavrixcore/api_manager/view_logs_response.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// Hides the record's C++ type behind two functions, so records of unrelated types can share one
// list and one set of tests.
struct RecordCase {
  QString name;
  // Builds a new value at each call, so no test can see changes made by another.
  std::function<QJsonObject()> filled;
  std::function<QJsonObject(const QJsonObject&)> recode;  // decode a body as the peer does, encode it again
};

// Returns a new object per call, so records filled with it share no state. The secret is part of
// the value, so it takes part in the golden comparison wherever a record writes it.
ConnConfPtr s3() {
  return std::make_shared<S3ConnConf>(S3ConnConf::Init{
      .aws_access_key_id = "AKIAX", .aws_secret_access_key = "pw", .s3_bucket = "bkt", .s3_keys = {"a/"}});
}
// The space in the path checks that file names pass through JSON unchanged.
ConnConfPtr local() { return std::make_shared<LocalFileConnConf>(QStringLiteral("/home/ubuntu/a b.csv")); }
EngConfPtr eng() {
  auto e = std::make_shared<EngConf>();
  e->eng_type = TVXEng::PANDAS;
  e->sampling_method = "TOP";
  e->sample_size_app = 10;
  return e;
}
// The state and score are set after construction, on top of what the init struct covers, so that
// they too hold values chosen here in the encoded text.
ModelConfigPtr model() {
  auto m = std::make_shared<ModelConfig>(ModelConfigInit{.model_name = "m", .target = "y", .use_gpu = true});
  m->state = "running";
  m->score = 0.5;
  return m;
}

// Decodes and encodes with one signature for both families of records. Requests are rebuilt by a
// static from_json that returns the finished value, while responses are default constructed and
// then filled by read_json. The choice must be made with if constexpr: a plain if would compile
// both branches for each R, and a type that lacks the functions of the other branch would not
// build.
template <class R>
QJsonObject recode(const QJsonObject& o) {
  if constexpr (std::is_base_of_v<Request, R>) {
    return R::from_json(o).to_json();
  } else {
    R r;
    r.read_json(o);
    return r.to_json();
  }
}

// Makes the table row for R. The parameter is a plain function pointer, so the lambdas passed in
// must capture nothing; with R spelled out at the call they convert by themselves. R must be
// default constructible, since one instance is made here to ask for its name and another at each
// call of filled.
template <class R>
RecordCase rec(void (*fill)(R&)) {
  return RecordCase{R().type_name(),
                    [fill] {
                      R r;
                      // Responses start out successful with a message, so the fillers below need
                      // to set just their own fields. This runs before fill, which means a filler
                      // that assigns a whole new response would lose the result.
                      if constexpr (std::is_base_of_v<Response, R>) r.op_result = OPResult::ok("done");
                      fill(r);
                      return r.to_json();
                    },
                    &recode<R>};
}

// One row a record: a filled value and how the record decodes and encodes a body.
const QList<RecordCase>& record_cases() {
  // Built once, on the first call, and kept until the program ends. That lets case_named hand out
  // references to its elements.
  static const QList<RecordCase> cases{
      rec<CopyObjectsRequest>([](CopyObjectsRequest& r) {
        r.source_conn_conf = s3();
        r.source_path_list = {"a/", "b.csv"};
        r.source_path_to_cut = "a";
        r.target_conn_conf = local();
        r.target_dir_path = "/home/ubuntu/in";
        r.skip_unmodified_files = true;
        r.list_only = true;
      }),
      rec<CopyObjectsResponse>([](CopyObjectsResponse& r) {
        r.source_file_status_list = {FileStatus{"a/b.csv", 4, 1.5}};
        // 40000000000 does not fit in 32 bits, so a size cut down to an int would change the text.
        // The second entry shows that zero size and zero time are written and read like other
        // values.
        r.target_file_status_list = {FileStatus{"/in/b.csv", 40000000000, 2.25}, FileStatus{"/in/c", 0, 0}};
      }),
      rec<CreateFolderRequest>([](CreateFolderRequest& r) { r = CreateFolderRequest("data/new/", s3()); }),
      rec<CreateModelRequest>([](CreateModelRequest& r) { r = CreateModelRequest(model(), true, 9000000000); }),
      rec<CreateModelResponse>([](CreateModelResponse& r) {
        r.model_config = model();
        // The line break has to be escaped in JSON and restored on reading.
        r.current_log = "line 1\nline 2";
        r.last_reported_log_byte = 77;
      }),
      rec<CreateProfileRequest>([](CreateProfileRequest& r) { r = CreateProfileRequest("p-1", "Sales \"Q1\"", true); }),
      rec<CreateWorkerRequest>([](CreateWorkerRequest&) {}),
      rec<CreateWorkerResponse>([](CreateWorkerResponse& r) {
        r.worker_id = 4;
        r.worker_uuid = "w-4";
        r.pid = 4242;
      }),
      rec<DeleteKeysRequest>([](DeleteKeysRequest& r) {
        r = DeleteKeysRequest({"a/", "b"}, true, s3());
      }),
      rec<DeployWorkflowRequest>([](DeployWorkflowRequest& r) { r = DeployWorkflowRequest("svc", "/dest", "/files"); }),
      rec<DownloadFilesRequest>([](DownloadFilesRequest& r) {
        r = DownloadFilesRequest({"k/", "k/x.csv"}, "k", true, {{"k/x.csv", 1700000000}, {"k/y", -1}});
        r.conn_conf = s3();
      }),
      rec<ExportDataRequest>([](ExportDataRequest& r) {
        r = ExportDataRequest(local(), s3(), eng(), QList<QJsonObject>{QJsonObject{{"step_type", "SAVE"}}});
      }),
      rec<GenerateCodeRequest>([](GenerateCodeRequest& r) {
        // The parameters are given as zeta, then alpha, against alphabetical order. A QJsonObject
        // sorts its keys, so the order survives just if the record writes it in some other shape.
        r = GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB", "JUPYTER"}, "Sales", "ann",
                                OrderedMap{{"zeta", 1}, {"alpha", QStringLiteral("x")}}, "sales_export",
                                QJsonObject{{"step_type", "SAVE"}}, QJsonObject{{"step_type", "BUILD"}}, "dag", 1.5e9,
                                QStringLiteral("@daily"), true);
      }),
      rec<GenerateCodeResponse>([](GenerateCodeResponse& r) {
        r.generated_file_paths = {"/out/a.py", "/out/b.ipynb"};
      }),
      rec<GetDFRequest>([](GetDFRequest& r) { r = GetDFRequest(QStringLiteral("RANDOM"), 5000); }),
      rec<GetDFResponse>([](GetDFResponse&) {}),
      rec<GetFileStatusRequest>([](GetFileStatusRequest& r) {
        r = GetFileStatusRequest({"a", "b/"}, true);
      }),
      rec<GetFileStatusResponse>([](GetFileStatusResponse& r) {
        r.file_status_list = {FileStatus{"a", 1, 2}};
      }),
      rec<GetModelMetaRequest>([](GetModelMetaRequest& r) {
        r = GetModelMetaRequest(QStringLiteral("models:/m/1"), QStringLiteral("/m.json"));
      }),
      rec<GetModelMetaResponse>([](GetModelMetaResponse& r) {
        // This field holds JSON as a string, so its quotes are escaped inside the outer body
        // instead of becoming a nested object.
        r.model_config_json = "{\"a\":1}";
        r.prepare_ws_b64 = "eHl6";
      }),
      rec<GetObjectStorageMetaRequest>([](GetObjectStorageMetaRequest& r) {
        r = GetObjectStorageMetaRequest(s3(), "data/", 50, QStringLiteral("tok"), QStringLiteral("el-1"));
      }),
      rec<GetObjectStorageMetaResponse>([](GetObjectStorageMetaResponse& r) {
        ObjectStorageMeta meta{.name = "a", .key = "data/a/", .prefix = "data/", .size = 5, .is_folder = true};
        // The 6 milliseconds make a loss of precision visible, and UTC keeps the expected text
        // independent of the time zone of the machine.
        meta.last_modified = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
        meta.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
        // One level of children makes the encoder and decoder of the entry call for nested entries
        // as well.
        meta.children = {ObjectStorageMeta{.name = "b", .key = "data/a/b"}};
        r.meta_list = {meta};
        r.element_uuid = "el-1";
        r.next_token = "t";
      }),
      rec<GetWSStateRequest>([](GetWSStateRequest&) {}),
      rec<GetWSStateResponse>([](GetWSStateResponse& r) {
        r.busy = true;
        r.step_dict_list = {QJsonObject{{"a", 1}}, QJsonObject{}};
        // The second string is not valid JSON: the list carries its items as plain strings, and
        // reading them back must not depend on their content.
        r.async_op_issues_json_list = QStringList{"{}", "x"};
        // Above the 32-bit limit of 2147483647, so the count must stay a 64-bit number on both
        // sides.
        r.row_count = 12345678901LL;
      }),
      rec<HeartBeatRequest>([](HeartBeatRequest&) {}),
      rec<StopTestCodeRequest>([](StopTestCodeRequest&) {}),
      rec<KillWorkerRequest>([](KillWorkerRequest& r) { r = KillWorkerRequest(7, "w-7"); }),
      rec<LoadWSRequest>([](LoadWSRequest& r) {
        // The length 5 has to be given because the data starts with a zero byte; measured as a C
        // string it would be empty. The bytes 00 and ff also show that the file content is carried
        // as binary data and not as text.
        r = LoadWSRequest(local(), eng(), SamplingSettings::create_default_instance(), "ws-1",
                          QByteArray("\x00\xffzip", 5));
      }),
      rec<LoadWSResponse>([](LoadWSResponse& r) {
        r.ws_uuid = "ws-1";
        r.step_dict_list = {QJsonObject{{"b", true}}};
        r.row_count = 3;
      }),
      rec<NodeStatRequest>([](NodeStatRequest&) {}),
      rec<NodeStatResponse>([](NodeStatResponse& r) {
        r.stat.free_mem_bytes = 10;
        r.stat.total_mem_bytes = 20;
        r.stat.workers_count = 2;
        r.stat.workers.insert(3, {444, 555});
        r.stat.workers.insert(12, {1, 2});
        // Larger than 4294967295, so even an unsigned 32-bit field would lose part of it.
        r.disk_total = 7000000000;
        r.disk_free = 6;
        r.max_workers = 8;
      }),
      rec<PreviewRequest>([](PreviewRequest& r) { r = PreviewRequest(local()); }),
      rec<PreviewResponse>([](PreviewResponse& r) {
        // Commas and line breaks belong to the CSV text and must come back as they are.
        r.csv_str = "a,b\n1,2\n";
        r.preview_text = "text";
        r.selection_stats = SelectionStats{1, 2, 3};
      }),
      rec<RegisterModelRequest>([](RegisterModelRequest& r) { r = RegisterModelRequest("/models/m"); }),
      rec<ReplicateToRequest>([](ReplicateToRequest& r) { r = ReplicateToRequest("https://x:1", "tok"); }),
      rec<RestartServiceRequest>([](RestartServiceRequest& r) { r = RestartServiceRequest("upgrade"); }),
      rec<RunScriptRequest>([](RunScriptRequest& r) { r = RunScriptRequest("x.sh", true, false); }),
      rec<RunScriptResponse>([](RunScriptResponse& r) {
        r.std_out = "out";
        r.std_err = "err";
      }),
      rec<RunStepsRequest>([](RunStepsRequest& r) {
        r = RunStepsRequest({QJsonObject{{"step_type", "SORT"}, {"n", 2}}}, true, {"http://localhost:8080"});
      }),
      rec<SaveWSRequest>([](SaveWSRequest& r) { r = SaveWSRequest("/w.tvx", true, QStringLiteral("TOP"), 10); }),
      rec<SearchModelsRequest>([](SearchModelsRequest& r) { r = SearchModelsRequest(QStringLiteral("Zj0x"), 5); }),
      rec<SearchModelsResponse>([](SearchModelsResponse& r) {
        r.model_search_results.results = {ModelSearchResult{"m", 3, QStringLiteral("1700000000000"), 2, {}, {}, {}}};
      }),
      rec<StartServiceRequest>([](StartServiceRequest& r) { r = StartServiceRequest("jupyter"); }),
      rec<StartServiceResponse>([](StartServiceResponse& r) {
        r.port = 8888;
        r.token = "tk";
      }),
      rec<TestCodeRequest>(
          [](TestCodeRequest& r) { r = TestCodeRequest("TOP", 100, "c2VsZWN0", true, QStringLiteral("t")); }),
      rec<TestCodeResponse>([](TestCodeResponse& r) { r.test_result_csv_b = "YSxi"; }),
      rec<UploadFileRequest>([](UploadFileRequest& r) {
        r = UploadFileRequest("k/x.csv", 8000000000, 3, 1.5, true);
        r.conn_conf = s3();
      }),
      rec<UploadModelFilesRequest>([](UploadModelFilesRequest& r) {
        r = UploadModelFilesRequest("/m", "https://r", "dk", "tok", "pre/", 42, "m", "v1");
      }),
      rec<UploadModelFilesResponse>([](UploadModelFilesResponse& r) { r.model_url = "https://r/m"; }),
      rec<ViewLogsRequest>([](ViewLogsRequest& r) { r = ViewLogsRequest(3); }),
      rec<ViewLogsResponse>([](ViewLogsResponse& r) { r.log_text = "log"; }),
  };
  return cases;
}

// Compact output has no optional white space and QJsonObject keeps its keys sorted, so equal
// objects give equal bytes. The tests can therefore compare texts and show the whole body on a
// mismatch.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
// Text that is not valid JSON, or whose top level is not an object, gives an empty object and no
// error. A broken golden thus shows up in the comparison that follows.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Searches the list in order and returns a reference into the static table, which stays valid for
// the whole run. An unknown name ends the program through qFatal, which does not return, so there
// is no value to return after it.
const RecordCase& case_named(const QString& name) {
  for (const RecordCase& c : record_cases())
    if (c.name == name) return c;
  qFatal("no record %s", qPrintable(name));
}

}  // namespace

class TestApiRecords : public QObject {
  Q_OBJECT

  // Rows carry only the name: the values and goldens come from the tables above.
  static void record_rows() {
    QTest::addColumn<QString>("name");
    for (const RecordCase& c : record_cases()) QTest::newRow(qPrintable(c.name)) << c.name;
  }

 private slots:
  // Equal sizes together with a golden found for each record mean, as long as names are not
  // repeated, that no golden is left without a record. The other tests look goldens up by name and
  // do not check for a missing one.
  void every_record_has_a_golden() {
    QCOMPARE(goldens().size(), record_cases().size());
    for (const RecordCase& c : record_cases()) QVERIFY2(goldens().contains(c.name), qPrintable(c.name));
  }

  // A filled value encodes as before and survives the trip to the peer and back.
  void filled_value_round_trips_data() { record_rows(); }
  void filled_value_round_trips() {
    QFETCH(QString, name);
    const RecordCase& c = case_named(name);
    const Golden& g = goldens().value(name);
    // Encoding is checked against the golden first. The next step decodes the golden itself, so a
    // key that the reader skips would come back as its default and differ, even where writer and
    // reader agree with each other.
    QCOMPARE(compact(c.filled()), QByteArray(g.filled));
    QCOMPARE(compact(c.recode(parse(g.filled))), QByteArray(g.filled));
    // The client reads answers through the factory.
    if (name.endsWith(QLatin1String("Response"))) {
      // The factory picks the class from the name alone, so this also shows that the response is
      // known to it under its own name. An unknown name would come back as another type and fail
      // the type check.
      const auto read = ResponseFactory::from_json(name, parse(g.filled));
      QCOMPARE(read->type_name(), name);
      QCOMPARE(compact(read->to_json()), QByteArray(g.filled));
    }
  }

  void unknown_keys_are_ignored_data() { record_rows(); }
  void unknown_keys_are_ignored() {
    QFETCH(QString, name);
    const Golden& g = goldens().value(name);
    QJsonObject o = parse(g.filled);
    // The added value is an array with a nested object, so ignoring it must work for structured
    // values too. Since the result is compared with the unchanged golden, the extra key may not be
    // passed on either.
    o.insert(QStringLiteral("zz_added_by_a_newer_peer"), QJsonArray{1, QJsonObject{{"a", true}}});
    QCOMPARE(compact(case_named(name).recode(o)), QByteArray(g.filled));
  }

  // Without a key a field takes its default; each key is left out alone too, so one field's default cannot
  // hide behind another's.
  void missing_keys_take_defaults_data() { record_rows(); }
  // Tests the empty body first and then one missing key at a time, with the golden of the empty
  // body as the source of the defaults.
  void missing_keys_take_defaults() {
    QFETCH(QString, name);
    const RecordCase& c = case_named(name);
    const Golden& g = goldens().value(name);
    // A golden without an empty text marks a record that cannot be read from an empty body. It
    // must throw InvalidInputError, and as there are no defaults to compare with, the test ends
    // here.
    if (!g.empty) {
      QVERIFY_THROWS_EXCEPTION(InvalidInputError, c.recode({}));
      return;
    }
    QCOMPARE(compact(c.recode({})), QByteArray(g.empty));
    const QJsonObject filled = parse(g.filled);
    const QJsonObject empty = parse(g.empty);
    for (auto it = filled.begin(); it != filled.end(); ++it) {
      // A copy, so one key is missing in each pass and the loop's iterator over filled stays
      // valid.
      QJsonObject without = filled;
      without.remove(it.key());
      QJsonObject expected = filled;
      // A field whose default is written out appears with that default; one that is left out when
      // unset disappears. Say filled is {a:5, b:7} and the empty body encodes as {a:0}: without a
      // the result must be {a:0, b:7}, and without b it must be {a:5}.
      if (empty.contains(it.key()))
        expected.insert(it.key(), empty.value(it.key()));
      else
        expected.remove(it.key());
      // Compares by hand instead of with QCOMPARE so that the failure message can name the key
      // that was left out.
      QVERIFY2(compact(c.recode(without)) == compact(expected), qPrintable(it.key()));
    }
  }

  void null_values_read_as_before_data() { record_rows(); }
  void null_values_read_as_before() {
    QFETCH(QString, name);
    const RecordCase& c = case_named(name);
    const Golden& g = goldens().value(name);
    // Holds each key of the filled golden with a null value. A null is not the same as a missing
    // key, so its result has a golden of its own.
    QJsonObject nulls;
    const QJsonObject filled = parse(g.filled);
    for (auto it = filled.begin(); it != filled.end(); ++it) nulls.insert(it.key(), QJsonValue::Null);
    // As with the empty body, a missing golden text means that the record must refuse the input
    // with InvalidInputError.
    if (!g.nulls)
      QVERIFY_THROWS_EXCEPTION(InvalidInputError, c.recode(nulls));
    else
      QCOMPARE(compact(c.recode(nulls)), QByteArray(g.nulls));
  }
};

QTEST_GUILESS_MAIN(TestApiRecords)
#include "tst_api_records.moc"
