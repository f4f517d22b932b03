/*
 * Checks what request, response and stream records keep on their way through JSON and the wire
 * encoding. Most tests fill a record, encode it, read it back through from_json or the response
 * factory, and compare single fields, including those that were left unset. Others cover the
 * handling of secrets, the choice of a response class by name, the turning of any answer into the
 * type its request expects, and the envelopes of streamed parts. Unlike a comparison of whole
 * texts, these tests state which fields and defaults matter.
 */
#include <QtTest>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/response_factory.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/stream_parts.h"
#include "tavrixcore/api_manager/typed_reply.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

// Lets the shared pointer be used as the type of a test data column. The macro must stand outside
// any namespace and before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(std::shared_ptr<tavrixcore::Response>)

class TestRecords : public QObject {
  Q_OBJECT
 private slots:
  void load_request_round_trip() {
    // The engine configuration is null on purpose: it must come back as null and not as a default
    // object.
    LoadWSRequest req(std::make_shared<LocalFileConnConf>(QStringLiteral("/home/ubuntu/a b.csv")), nullptr,
                      SamplingSettings::create_default_instance(), QStringLiteral("ws-1"),
                      QByteArray("\x00\xffzip", 5));
    const QJsonObject j = req.to_json();
    const LoadWSRequest back = LoadWSRequest::from_json(j);
    QVERIFY(back.conn_conf);
    // The decoded configuration is a different object, so the two are compared by their JSON and
    // not by pointer.
    QCOMPARE(back.conn_conf->to_json(), req.conn_conf->to_json());
    QVERIFY(!back.eng_conf);
    QCOMPARE(back.sampling_settings.to_json(), req.sampling_settings.to_json());
    QCOMPARE(back.ws_uuid, QStringLiteral("ws-1"));
    // Compares all 5 bytes, including the leading zero, which a conversion by way of a C string
    // would cut off.
    QCOMPARE(*back.ws_file, QByteArray("\x00\xffzip", 5));
    QCOMPARE(req.type_name(), QStringLiteral("LoadWSRequest"));
  }

  // Follows one secret through three forms: the request body, where it must be readable, the
  // configuration's own JSON, where it must not be, and the log text, where it must be masked.
  void secrets_travel_in_clear_only_on_the_worker_channel() {
    auto s3 = std::make_shared<S3ConnConf>(S3ConnConf::Init{.aws_access_key_id = QStringLiteral("AKIAEXAMPLE3"),
                                                            .aws_secret_access_key = QStringLiteral("wire-secret-5521"),
                                                            .s3_bucket = QStringLiteral("sales")});
    const LoadWSRequest req(s3, nullptr, SamplingSettings(), QStringLiteral("ws-1"), std::nullopt);
    // The worker has no key of this machine: it gets the secret itself, over its authenticated channel.
    const QJsonObject j = req.to_json();
    // Searches the raw text of the whole body, so the check does not depend on the key the secret
    // is stored under.
    QVERIFY(QJsonDocument(j).toJson().contains("wire-secret-5521"));
    const auto back = std::dynamic_pointer_cast<S3ConnConf>(LoadWSRequest::from_json(j).conn_conf);
    QVERIFY(back);
    QCOMPARE(back->aws_secret_access_key, QStringLiteral("wire-secret-5521"));
    // Stored forms stay protected.
    QVERIFY(!QJsonDocument(s3->to_json()).toJson().contains("wire-secret-5521"));
    // Any secret field of a message body, however deep, is hidden from the log once registered.
    wire::register_secrets(QJsonObject{{"a", QJsonArray{QJsonObject{{"password", "only-on-the-wire-8812"}}}}});
    // The log manager is global, so a registered value stays known to it after the call. The
    // password differs from the secret used above, so its masking comes from the registration of
    // this nested body. It sits in an object within an array within an object, which needs a
    // search through both kinds of container.
    QVERIFY(!log_manager_glbl().redact("x only-on-the-wire-8812 y").contains("only-on-the-wire-8812"));
  }

  // Uses keys out of alphabetical order and two optional values left empty, which must come back
  // as absent and not as empty objects or strings.
  void generate_code_request_keeps_order_and_absent_values() {
    OrderedMap params{{"zeta", 1}, {"alpha", QStringLiteral("x")}};
    GenerateCodeRequest req(TVXEng::PANDAS, {QStringLiteral("PYTHON_LIB"), QStringLiteral("JUPYTER")}, "Sales", "ann",
                            params, "sales_export", QJsonObject{{"step_type", "SAVE"}}, std::nullopt, std::nullopt,
                            1.5e9, QStringLiteral("@daily"), true);
    const GenerateCodeRequest back = GenerateCodeRequest::from_json(req.to_json());
    QCOMPARE(back.engine, TVXEng::PANDAS);
    QCOMPARE(back.template_list, req.template_list);
    // The order counts: sorted keys would give alpha first and fail here.
    QCOMPARE(back.params.keys(), QStringList({"zeta", "alpha"}));
    QVERIFY(back.export_data_step_dict.has_value());
    QVERIFY(!back.build_model_step_dict.has_value());
    QVERIFY(!back.dag_flow.has_value());
    QCOMPARE(*back.schedule_start_date_ts, 1.5e9);
    QVERIFY(back.save_cloud_credentials);
  }

  // The transfer records carry object-storage configurations (with their secret, for the worker) and keep
  // the worker's home as the default side.
  void transfer_records_round_trip() {
    auto s3 = std::make_shared<S3ConnConf>(S3ConnConf::Init{
        .aws_access_key_id = "AKIAX", .aws_secret_access_key = "pw", .s3_bucket = "bkt", .s3_keys = {"a/"}});
    // No target configuration and no list_only flag are set, so the checks below also cover what
    // the reader makes of fields left at their defaults.
    CopyObjectsRequest copy;
    copy.source_conn_conf = s3;
    copy.source_path_list = {"a/", "b.csv"};
    copy.source_path_to_cut = "a";
    copy.target_dir_path = "/home/ubuntu/in";
    copy.skip_unmodified_files = true;
    const CopyObjectsRequest back = CopyObjectsRequest::from_json(copy.to_json());
    // The cast succeeds just if the reader built the S3 class again; a base object or a null
    // pointer would give null.
    auto back_s3 = std::dynamic_pointer_cast<S3ConnConf>(back.source_conn_conf);
    QVERIFY(back_s3);
    QCOMPARE(back_s3->aws_secret_access_key, QStringLiteral("pw"));
    QCOMPARE(back.source_path_list, copy.source_path_list);
    QCOMPARE(back.source_path_to_cut, QStringLiteral("a"));
    QVERIFY(!back.target_conn_conf);
    QCOMPARE(back.target_dir_path, copy.target_dir_path);
    QVERIFY(back.skip_unmodified_files);
    QVERIFY(!back.list_only);

    UploadFileRequest up(QStringLiteral("k/x.csv"), 0, 3, 1.5, true);
    // Checked before the configuration is set: a missing one stays null, and after it is set the
    // same request must bring back an S3 configuration.
    QVERIFY(!UploadFileRequest::from_json(up.to_json()).conn_conf);
    up.conn_conf = s3;
    QVERIFY(std::dynamic_pointer_cast<S3ConnConf>(UploadFileRequest::from_json(up.to_json()).conn_conf));
    DownloadFilesRequest down({QStringLiteral("k/")}, QStringLiteral("k"), true, {});
    down.conn_conf = s3;
    QVERIFY(std::dynamic_pointer_cast<S3ConnConf>(DownloadFilesRequest::from_json(down.to_json()).conn_conf));

    CopyObjectsResponse resp;
    resp.op_result = OPResult::ok();
    resp.source_file_status_list = {FileStatus{"a/b.csv", 4, 1.5}};
    resp.target_file_status_list = {FileStatus{"/home/ubuntu/in/b.csv", 4, 1.5}};
    // The response goes through the factory by its type name, as an answer does, and comes back as
    // a pointer to the base class; the cast then proves which class was made.
    auto read = ResponseFactory::from_json(resp.type_name(), resp.to_json());
    auto typed = std::dynamic_pointer_cast<CopyObjectsResponse>(read);
    QVERIFY(typed);
    QCOMPARE(typed->source_file_status_list.first().file_path, QStringLiteral("a/b.csv"));
    QCOMPARE(typed->target_file_status_list.first().file_size, 4);
  }

  void run_script_defaults() {
    // With just the path given, the script is waited for and runs without sudo. A sender that
    // leaves the flags out relies on these defaults.
    const RunScriptRequest back = RunScriptRequest::from_json(QJsonObject{{"script_path", "x.sh"}});
    QVERIFY(back.wait_for_end);
    QVERIFY(!back.run_as_sudo);
  }

  void responses_by_type_name_data() {
    QTest::addColumn<QString>("type");
    // Includes the base record itself and a name that no class has, next to the names of real
    // responses.
    for (const char* t : {"GetWSStateResponse", "NodeStatResponse", "PreviewResponse", "GetObjectStorageMetaResponse",
                          "SearchModelsResponse", "CopyObjectsResponse", "Response", "NoSuchResponse"})
      QTest::newRow(t) << QString::fromLatin1(t);
  }
  void responses_by_type_name() {
    QFETCH(QString, type);
    auto r = ResponseFactory::create(type);
    // An unknown name gives the generic Response and not a null pointer, so the caller can still
    // read a result from it.
    QCOMPARE(r->type_name(), type == QLatin1String("NoSuchResponse") ? QStringLiteral("Response") : type);
  }

  // Sends five responses through the factory and back. Each is read as a base pointer and cast to
  // its class before its own fields are compared.
  void responses_round_trip() {
    GetWSStateResponse s;
    s.op_result = OPResult::ok();
    s.busy = true;
    s.step_dict_list = {QJsonObject{{"a", 1}}};
    s.async_op_issues_json_list = QStringList{QStringLiteral("{}")};
    // Does not fit in 32 bits; a narrower type anywhere on the way would change the number.
    s.row_count = 12345678901LL;
    auto back = std::dynamic_pointer_cast<GetWSStateResponse>(ResponseFactory::from_json(s.type_name(), s.to_json()));
    QVERIFY(back);
    QVERIFY(back->op_result.success);
    QVERIFY(back->busy);
    QCOMPARE(back->step_dict_list, s.step_dict_list);
    QCOMPARE(back->async_op_issues_json_list, s.async_op_issues_json_list);
    QCOMPARE(back->row_count, s.row_count);

    NodeStatResponse n;
    n.stat.free_mem_bytes = 10;
    n.stat.total_mem_bytes = 20;
    n.stat.workers_count = 1;
    // The worker is stored under its id 3, so the map's key has to survive along with its two
    // values.
    n.stat.workers.insert(3, {444, 555});
    n.disk_total = 7;
    auto nb = std::dynamic_pointer_cast<NodeStatResponse>(ResponseFactory::from_json(n.type_name(), n.to_json()));
    QCOMPARE(nb->stat, n.stat);
    QCOMPARE(nb->disk_total, 7);

    GetObjectStorageMetaResponse m;
    ObjectStorageMeta meta;
    meta.name = "a";
    meta.key = "data/a/";
    meta.is_folder = true;
    meta.size = 5;
    meta.last_modified = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    meta.children = {ObjectStorageMeta{.name = "b", .key = "data/a/b"}};
    m.meta_list = {meta};
    m.next_token = QStringLiteral("t");
    auto mb =
        std::dynamic_pointer_cast<GetObjectStorageMetaResponse>(ResponseFactory::from_json(m.type_name(), m.to_json()));
    QCOMPARE(mb->meta_list, m.meta_list);
    QCOMPARE(mb->next_token, m.next_token);
    // The response was sent without an element id, and it must be absent afterwards, not an empty
    // string.
    QVERIFY(!mb->element_uuid);

    PreviewResponse p;
    p.selection_stats = SelectionStats{1, 2, 3};
    auto pb = std::dynamic_pointer_cast<PreviewResponse>(ResponseFactory::from_json(p.type_name(), p.to_json()));
    QCOMPARE(pb->selection_stats, p.selection_stats);

    SearchModelsResponse sm;
    sm.model_search_results.results = {ModelSearchResult{"m", 3, QStringLiteral("1700000000000"), {}, {}, {}, {}}};
    auto smb =
        std::dynamic_pointer_cast<SearchModelsResponse>(ResponseFactory::from_json(sm.type_name(), sm.to_json()));
    QCOMPARE(smb->model_search_results.results.at(0).model_name, QStringLiteral("m"));
    QCOMPARE(smb->model_search_results.results.at(0).latest_v.toInt(), 3);
    // The unset version must come back as an invalid QVariant, so that "no version" stays distinct
    // from a version number.
    QVERIFY(!smb->model_search_results.results.at(0).latest_prod_v.isValid());
  }

  // An answer as its request's Reply: the record itself, or that record carrying a failure, never null.
  void reply_as_the_requests_record_data() {
    QTest::addColumn<std::shared_ptr<Response>>("got");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("details");
    // The rows cover a matching success, a generic failure, a failure and a success in a record of
    // the wrong type, and no answer at all. The row count of 7 marks the matching record so that
    // the test can recognise its content.
    auto state = std::make_shared<GetWSStateResponse>();
    state->op_result = OPResult::ok();
    state->row_count = 7;
    auto busy = std::make_shared<Response>();
    busy->op_result = OPResult::fail(QStringLiteral("busy"), {}, OPResultErrorCode::BUSY);
    auto preview = std::make_shared<PreviewResponse>();
    preview->op_result = OPResult::ok();
    auto refused = std::make_shared<PreviewResponse>();
    refused->op_result = OPResult::fail(QStringLiteral("no file"), {}, OPResultErrorCode::NOT_FOUND);
    // The code of -1 is a filler: when the same object is expected, the test returns before it
    // looks at the code. The explicit cast gives the value exactly the type of the column, which
    // Qt Test requires.
    QTest::newRow("its record") << std::shared_ptr<Response>(state) << true << -1 << QString();
    QTest::newRow("a failure as the generic answer") << busy << false << int(OPResultErrorCode::BUSY) << QString();
    QTest::newRow("another record's failure")
        << std::shared_ptr<Response>(refused) << false << int(OPResultErrorCode::NOT_FOUND) << QString();
    // A success of the wrong type cannot be passed off as the expected record, so it becomes an
    // internal failure whose details name the request, the type received and the type expected.
    QTest::newRow("another record's success")
        << std::shared_ptr<Response>(preview) << false << int(OPResultErrorCode::INTERNAL)
        << QStringLiteral("GetWSStateRequest answered with PreviewResponse instead of GetWSStateResponse");
    QTest::newRow("no answer") << std::shared_ptr<Response>() << false << int(OPResultErrorCode::INTERNAL) << QString();
  }
  // Feeds each answer to typed_reply for a request whose reply is GetWSStateResponse. A matching
  // answer must be handed through, and anything else must become a new record of that type with a
  // failure in it.
  void reply_as_the_requests_record() {
    QFETCH(std::shared_ptr<Response>, got);
    QFETCH(bool, same);
    QFETCH(int, code);
    QFETCH(QString, details);
    const std::shared_ptr<GetWSStateResponse> r = typed_reply(GetWSStateRequest(), got);
    QVERIFY(r);
    // Compares addresses: a match must be the very object that was passed in, not a copy with
    // equal fields.
    QCOMPARE(r.get() == got.get(), same);
    if (same) {
      QCOMPARE(r->row_count, 7);
      return;
    }
    QVERIFY(!r->op_result.success);
    QCOMPARE(int(r->op_result.error_code), code);
    // An empty text in the row means that the details are not checked, not that they must be
    // empty.
    if (!details.isEmpty()) QCOMPARE(r->op_result.details, details);
    // A replaced answer carries no data, so the count stands at its default of 0.
    QCOMPARE(r->row_count, 0);
    // A request answered by the generic record takes any answer as it is.
    if (got) QCOMPARE(typed_reply(HeartBeatRequest(), got).get(), got.get());
  }

  // Stream parts write and read their own keys; a message of another kind is none of them.
  void stream_parts_read_back() {
    FileChunk chunk;
    chunk.path = QStringLiteral("in/a.csv");
    chunk.node_path = QStringLiteral("/home/ubuntu/in/a.csv");
    // 5 << 32 is 21474836480, well beyond 32 bits. The size is 3 more, which is the length of the
    // payload "abc", so this chunk ends exactly at the end of the file and is rightly marked as
    // the last one.
    chunk.offset = 5LL << 32;
    chunk.size = (5LL << 32) + 3;
    chunk.mtime = 1700000000.5;
    chunk.last = true;
    const WireEnvelope env = chunk.envelope(9, "abc", QStringLiteral("bytes"));
    QCOMPARE(env.type, QStringLiteral("FileChunk"));
    // The envelope's more flag is set although the chunk is the last of its file, so the two flags
    // must not be taken for one another.
    QVERIFY(env.more);
    QCOMPARE(env.id, 9);
    // Goes through the encoded bytes, so the fields and the payload are checked as the receiver
    // gets them.
    const WireEnvelope sent = wire::decode(wire::encode(env));
    const std::optional<FileChunk> back = FileChunk::from(sent);
    QVERIFY(back);
    QCOMPARE(back->path, chunk.path);
    QCOMPARE(back->node_path, chunk.node_path);
    QCOMPARE(back->offset, chunk.offset);
    QCOMPARE(back->size, chunk.size);
    QCOMPARE(back->mtime, chunk.mtime);
    QVERIFY(back->last);
    QCOMPARE(sent.payload, QByteArray("abc"));
    // Reading a part as another kind gives an empty optional, which lets a receiver try one kind
    // after another on the same envelope.
    QVERIFY(!CopyProgress::from(sent));

    CopyProgress copied;
    copied.path = QStringLiteral("a/b.csv");
    copied.length = 4;
    copied.skipped = true;
    const std::optional<CopyProgress> c = CopyProgress::from(wire::decode(wire::encode(copied.envelope(3))));
    // Tests the optional first, since the fields may be read just when it holds a value.
    QVERIFY(c && c->skipped && c->length == 4 && c->path == copied.path);
    QVERIFY(!FileChunk::from(copied.envelope(3)));
    Progress note;
    note.msg = QStringLiteral("Working");
    QCOMPARE(Progress::from(note.envelope(1))->msg, QStringLiteral("Working"));
  }

  // The body has a field of the response but no result. It must be read as an internal failure, so
  // an incomplete answer is not taken for a success.
  void answer_without_result_is_a_failure() {
    auto r = ResponseFactory::from_json(QStringLiteral("GetWSStateResponse"), QJsonObject{{"busy", true}});
    QVERIFY(!r->op_result.success);
    QCOMPARE(r->op_result.error_code, OPResultErrorCode::INTERNAL);
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
