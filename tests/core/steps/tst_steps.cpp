#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

QString json_text(const Step& s) {
  return QString::fromUtf8(QJsonDocument(s.to_dict()).toJson(QJsonDocument::Compact));
}

// Through text, as files and the worker protocol carry it.
Step round_trip(const Step& s) {
  const QJsonDocument doc = QJsonDocument::fromJson(json_text(s).toUtf8());
  return Step::from_dict(doc.object());
}

std::shared_ptr<S3ConnConf> s3_conf() {
  S3ConnConf::Init init;
  init.aws_access_key_id = QStringLiteral("AKIAABCDEFGHIJKLMNOP");
  init.aws_secret_access_key = QStringLiteral("s3-secret-key-value-0123456789");
  init.aws_session_token = QStringLiteral("session-token-value-xyz");
  init.s3_bucket = QStringLiteral("sales-data");
  init.s3_keys = {QStringLiteral("2024/jan.csv")};
  return std::make_shared<S3ConnConf>(init);
}

}  // namespace

class TestSteps : public QObject {
  Q_OBJECT
 private slots:
  void enum_text_forms_round_trip();
  void step_params_keep_order_and_refuse_missing_keys();
  void value_round_trip_data();
  void value_round_trip();
  void connection_configurations_round_trip_without_secrets();
  void in_memory_configuration_keeps_ids_not_rows();
  void predict_token_is_protected_in_files_and_clear_on_request();
  void untrusted_mark_round_trips();
  void clone_is_deep_and_copy_is_shallow();
  void malformed_dictionaries_are_refused_data();
  void malformed_dictionaries_are_refused();
  void friendly_names_data();
  void friendly_names();
  void friendly_name_is_one_line_and_cut();
  void method_name_in_code_data();
  void method_name_in_code();
  void carries_code();
};

void TestSteps::enum_text_forms_round_trip() {
  QCOMPARE(StepType_all().size(), 24);
  for (StepType t : StepType_all()) QCOMPARE(StepType_from_string(to_string(t)), t);
  QCOMPARE(StepParam_all().size(), 49);
  for (StepParam p : StepParam_all()) QCOMPARE(StepParam_from_string(to_string(p)), p);
  QVERIFY(StepType_is_load_step(StepType::LOAD));
  QVERIFY(!StepType_is_load_step(StepType::SAVE));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepType_from_string(QStringLiteral("load")));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepParam_from_string(QStringLiteral("NOPE")));
}

void TestSteps::step_params_keep_order_and_refuse_missing_keys() {
  StepParams p;
  p.insert(StepParam::ASCENDING_LIST, QVariantList{true});
  p.insert(StepParam::COLUMN_LIST, QStringList{QStringLiteral("a")});
  p.insert(StepParam::ASCENDING_LIST, QVariantList{false});  // replaced in place
  QCOMPARE(p.keys(), (QList<StepParam>{StepParam::ASCENDING_LIST, StepParam::COLUMN_LIST}));
  QCOMPARE(p.value(StepParam::ASCENDING_LIST).toList(), QVariantList{false});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, p.value(StepParam::TABLE_NAME));
  QCOMPARE(p.value_or(StepParam::TABLE_NAME, QStringLiteral("x")).toString(), QStringLiteral("x"));
  QVERIFY(p.remove(StepParam::ASCENDING_LIST));
  QCOMPARE(p.keys(), QList<StepParam>{StepParam::COLUMN_LIST});
}

void TestSteps::value_round_trip_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QVariant>("value");
  auto row = [](const char* name, StepParam key, const QVariant& v) {
    QTest::newRow(name) << static_cast<int>(key) << v;
  };
  row("null", StepParam::OLD_VALUE, QVariant());
  row("bool", StepParam::JOIN_SUMMARY_COLUMN, true);
  row("text", StepParam::FILTER_EXPRESSION, QStringLiteral("col[a] > 3 and col[b] == 'x \"y\"'"));
  row("empty text", StepParam::COLUMN_PREFIX, QString(""));
  row("unicode text", StepParam::NEW_COLUMN_NAME, QStringLiteral("Größe ✓ 名前"));
  row("integer", StepParam::PREDICT_API_MODEL_ID, QVariant(qint64(9007199254740993LL)));
  row("negative integer", StepParam::OLD_VALUE, QVariant(qint64(-42)));
  row("int key", StepParam::NUMBER_OF_SPLITS, QVariant(-1));
  row("double", StepParam::NEW_VALUE, QVariant(2.5));
  row("integral double", StepParam::NEW_VALUE, QVariant(3.0));
  row("tiny double", StepParam::OLD_VALUE, QVariant(1e-300));
  row("nan", StepParam::OLD_VALUE, QVariant(std::nan("")));
  row("infinity", StepParam::OLD_VALUE, QVariant(-std::numeric_limits<double>::infinity()));
  row("text list", StepParam::COLUMN_LIST, QStringList{QStringLiteral("a"), QStringLiteral("b]c"), QString("")});
  row("empty text list", StepParam::COLUMN_LIST, QStringList{});
  row("bool list", StepParam::ASCENDING_LIST, QVariantList{true, false});
  row("timestamp naive", StepParam::OLD_VALUE, QVariant::fromValue(Timestamp{1700000000123456789LL, QString()}));
  row("timestamp utc", StepParam::OLD_VALUE, QVariant::fromValue(Timestamp{-5, QStringLiteral("UTC")}));
  row("rename map", StepParam::COLUMNS_DICT,
      QVariant::fromValue(
          OrderedMap{{QStringLiteral("z"), QStringLiteral("zz")}, {QStringLiteral("a"), QStringLiteral("aa")}}));
  row("aggregation map", StepParam::GROUP_BY_AGG_DICT,
      QVariant::fromValue(
          OrderedMap{{QStringLiteral("price"), QStringList{QStringLiteral("mean"), QStringLiteral("max")}},
                     {QStringLiteral("qty"), QStringList{QStringLiteral("sum")}}}));
  row("snippet params", StepParam::SNIPPET_PARAMS,
      QVariant::fromValue(OrderedMap{{QStringLiteral("n"), QVariant(qint64(3))},
                                     {QStringLiteral("ratio"), QVariant(1.0)},
                                     {QStringLiteral("none"), QVariant()},
                                     {QStringLiteral("cols"), QVariantList{QStringLiteral("a"), qint64(2), false}}}));
  row("udf code list", StepParam::UDF_DEF_CODE_LIST, QStringList{QStringLiteral("def udf_x(a):\n    return a\n")});
  row("dict", StepParam::SNIPPET_PARAMS, QVariantMap{{QStringLiteral("$map"), QStringLiteral("looks like a tag")}});
}

void TestSteps::value_round_trip() {
  QFETCH(int, key);
  QFETCH(QVariant, value);
  const auto param = static_cast<StepParam>(key);
  Step s(StepType::UPDATE_VALUES, {{param, value}});
  const Step back = round_trip(s);
  QCOMPARE(back.step_params.keys(), QList<StepParam>{param});
  const QVariant got = back.step_params.value(param);
  if (value.typeId() == QMetaType::Double && std::isnan(value.toDouble())) {
    QCOMPARE(got.typeId(), int(QMetaType::Double));
    QVERIFY(std::isnan(got.toDouble()));
    return;
  }
  QCOMPARE(got.typeId(), value.isValid() ? value.typeId() : int(QMetaType::UnknownType));
  QCOMPARE(got, value);
}

void TestSteps::connection_configurations_round_trip_without_secrets() {
  auto local = std::make_shared<LocalFileConnConf>(QStringLiteral("/data/sales.xlsx"), QStringLiteral("TOP"), 500,
                                                   QStringLiteral("Q1"));
  local->ws_uuid = QStringLiteral("ws-1");
  auto pg = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
  pg->host = QStringLiteral("db.local");
  pg->database = QStringLiteral("sales");
  pg->user = QStringLiteral("analyst");
  pg->password = QStringLiteral("pg-password-secret-!");
  pg->sql_query = QStringLiteral("SELECT * FROM orders");
  const auto s3 = s3_conf();
  auto eng = std::make_shared<EngConf>();
  eng->eng_type = TVXEng::SPARK;
  eng->sample_size_node = 1000;

  Step load(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(local))}});
  Step join(StepType::JOIN, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(pg))},
                             {StepParam::NODE_ENG_CONF, QVariant::fromValue(EngConfPtr(eng))}});
  Step save(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(s3))}});

  for (const Step& s : {load, join, save}) {
    const QString text = json_text(s);
    for (const QString& secret : {pg->password, s3->aws_secret_access_key, *s3->aws_session_token})
      QVERIFY2(!text.contains(secret), qPrintable(text));
    const Step back = round_trip(s);
    const ConnConfPtr before = s.step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    const ConnConfPtr after = back.step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    QVERIFY(after);
    QCOMPARE(after->type_name(), before->type_name());
    QVERIFY(*after == *before);
    QCOMPARE(after->to_json().value("ws_uuid"), before->to_json().value("ws_uuid"));
    for (const QString& f : before->field_names()) QCOMPARE(after->field(f), before->field(f));
  }
  const Step back_join = round_trip(join);
  QCOMPARE(*back_join.step_params.value(StepParam::NODE_ENG_CONF).value<EngConfPtr>(), *eng);
  QCOMPARE(back_join.step_params.keys(), join.step_params.keys());
}

void TestSteps::in_memory_configuration_keeps_ids_not_rows() {
  const auto df = DataFrame::read_csv_text(QStringLiteral("name,qty\nvery-private-row-value,1\nb,2\n"));
  auto mem = std::make_shared<InMemoryConnConf>(QStringLiteral("ws-42"), df);
  Step join(StepType::JOIN, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(mem))}});
  const QString text = json_text(join);
  QVERIFY(!text.contains(QStringLiteral("very-private-row-value")));
  const auto back = round_trip(join).step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
  const auto* m = dynamic_cast<const InMemoryConnConf*>(back.get());
  QVERIFY(m);
  QCOMPARE(m->ws_uuid, QStringLiteral("ws-42"));
  QCOMPARE(m->frame_id(), mem->frame_id());
  QVERIFY(!m->frame_id().isEmpty());
  QVERIFY(!m->df());
  QCOMPARE(m->row_count(), std::optional<qint64>(2));
  QCOMPARE(m->columns(), mem->columns());
  QVERIFY(*m == *mem);
}

void TestSteps::predict_token_is_protected_in_files_and_clear_on_request() {
  const QString token = QStringLiteral("tok-4f9a-very-secret");
  Step s(StepType::PREDICT_API, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("pred")},
                                 {StepParam::PREDICT_API_MODEL_ID, qint64(7)},
                                 {StepParam::PREDICT_API_TOKEN, token}});
  const QString text = json_text(s);
  QVERIFY(!text.contains(token));
  QVERIFY(text.contains(QStringLiteral("\"$secret\":\"enc:v1:")));
  QCOMPARE(round_trip(s).step_params.value(StepParam::PREDICT_API_TOKEN).toString(), token);
  QVERIFY(!s.get_friendly_name().contains(token));
  const QJsonObject clear = s.to_dict(SecretForm::CLEAR);
  QCOMPARE(clear.value("step_params").toArray().at(2).toArray().at(1).toString(), token);
  QCOMPARE(Step::from_dict(clear).step_params.value(StepParam::PREDICT_API_TOKEN).toString(), token);
}

void TestSteps::untrusted_mark_round_trips() {
  Step s(StepType::RUN_SQL,
         {{StepParam::CODE_BLOCK, QStringLiteral("U0VMRUNUIDE=")}, {StepParam::TABLE_NAME, QStringLiteral("t")}});
  QVERIFY(!s.to_dict().contains(QStringLiteral("untrusted")));
  QVERIFY(round_trip(s).trusted);
  s.trusted = false;
  s.run_on_node = true;
  QCOMPARE(s.to_dict().value("untrusted").toBool(), true);
  const Step back = round_trip(s);
  QVERIFY(!back.trusted);
  QVERIFY(back.run_on_node);
  QVERIFY(!s.clone().trusted);
}

void TestSteps::clone_is_deep_and_copy_is_shallow() {
  auto conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/a.csv"));
  auto model = std::make_shared<ModelConfig>();
  model->model_name = QStringLiteral("churn");
  Step s(StepType::LOAD,
         {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(conf))},
          {StepParam::MODEL_CONF, QVariant::fromValue(ModelConfigPtr(model))},
          {StepParam::SNIPPET_PARAMS,
           QVariant::fromValue(OrderedMap{{QStringLiteral("c"), QVariant::fromValue(ConnConfPtr(conf))}})}});
  const Step shallow = s;
  const Step deep = s.clone();
  conf->file_path = QStringLiteral("/changed.csv");
  model->model_name = QStringLiteral("changed");
  auto path_of = [](const Step& st) {
    return std::dynamic_pointer_cast<LocalFileConnConf>(st.step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>())
        ->file_path;
  };
  QCOMPARE(path_of(shallow), QStringLiteral("/changed.csv"));
  QCOMPARE(path_of(deep), QStringLiteral("/a.csv"));
  QCOMPARE(deep.step_params.value(StepParam::MODEL_CONF).value<ModelConfigPtr>()->model_name, QStringLiteral("churn"));
  const auto nested = deep.step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>().value(QStringLiteral("c"));
  QCOMPARE(std::dynamic_pointer_cast<LocalFileConnConf>(nested.value<ConnConfPtr>())->file_path,
           QStringLiteral("/a.csv"));
  QCOMPARE(deep.step_params.keys(), s.step_params.keys());
}

void TestSteps::malformed_dictionaries_are_refused_data() {
  QTest::addColumn<QString>("json");
  QTest::newRow("no type") << R"({"step_params": []})";
  QTest::newRow("unknown type") << R"({"step_type": "EXPLODE", "step_params": []})";
  QTest::newRow("params not a list") << R"({"step_type": "SORT", "step_params": {"COLUMN_LIST": []}})";
  QTest::newRow("pair too short") << R"({"step_type": "SORT", "step_params": [["COLUMN_LIST"]]})";
  QTest::newRow("unknown key") << R"({"step_type": "SORT", "step_params": [["NOPE", 1]]})";
  QTest::newRow("list of non-texts") << R"({"step_type": "SORT", "step_params": [["COLUMN_LIST", [1, 2]]]})";
  QTest::newRow("fractional split count")
      << R"({"step_type": "SPLIT_COLUMN", "step_params": [["NUMBER_OF_SPLITS", 2.5]]})";
  QTest::newRow("unknown tag") << R"({"step_type": "SORT", "step_params": [["OLD_VALUE", {"$what": 1}]]})";
  QTest::newRow("bad float tag") << R"({"step_type": "SORT", "step_params": [["OLD_VALUE", {"$f": "lots"}]]})";
  QTest::newRow("conn conf without kind")
      << R"({"step_type": "LOAD", "step_params": [["CONN_CONF", {"$conn_conf": {}}]]})";
  QTest::newRow("run_on_node text") << R"({"step_type": "SORT", "step_params": [], "run_on_node": "yes"})";
}

void TestSteps::malformed_dictionaries_are_refused() {
  QFETCH(QString, json);
  const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, Step::from_dict(o));
}

namespace {
QList<Step>& friendly_steps() {
  static QList<Step> steps;
  return steps;
}
}  // namespace

void TestSteps::friendly_names_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("expected");
  friendly_steps().clear();
  auto add = [](const char* n, const Step& s, const char* e) {
    friendly_steps() << s;
    QTest::newRow(n) << int(friendly_steps().size() - 1) << QString::fromUtf8(e);
  };
  add("load",
      Step(StepType::LOAD,
           {{StepParam::CONN_CONF,
             QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(QStringLiteral("/d/x.csv"))))}}),
      "Load x.csv");
  add("save", Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(s3_conf()))}}),
      "Save to s3://sales-data/2024/jan.csv");
  add("delete", Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a", "b"}}}),
      "Delete columns a, b");
  add("rename", Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "a"}, {StepParam::TO_COLUMN_NAME, "b"}}),
      "Rename column a to b");
  add("rename many",
      Step(StepType::RENAME_COLUMNS,
           {{StepParam::COLUMNS_DICT, QVariant::fromValue(OrderedMap{{"a", "b"}, {"c", "d"}})}}),
      "Rename columns a to b, c to d");
  add("type", Step(StepType::CHANGE_COLUMN_TYPE, {{StepParam::COLUMN_NAME, "a"}, {StepParam::COLUMN_TYPE, "Integer"}}),
      "Change type of a to Integer");
  add("sort",
      Step(StepType::SORT,
           {{StepParam::COLUMN_LIST, QStringList{"a", "b"}}, {StepParam::ASCENDING_LIST, QVariantList{true, false}}}),
      "Sort by a (ascending), b (descending)");
  add("sort default", Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"a"}}}), "Sort by a (ascending)");
  add("filter", Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, "col[a] > 1"}}), "Filter col[a] > 1");
  add("one hot", Step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, "a"}}), "One-hot encode a");
  add("map", Step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, "a"}}), "Map categories of a");
  add("split",
      Step(StepType::SPLIT_COLUMN,
           {{StepParam::COLUMN_NAME, "a"}, {StepParam::SPLIT_USING, ","}, {StepParam::NUMBER_OF_SPLITS, -1}}),
      "Split a using ',' (all)");
  add("group", Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{"a", "b"}}}), "Group by a, b");
  add("time sample",
      Step(StepType::TIME_SAMPLE, {{StepParam::TIME_SAMPLE_DATE_COL, "d"},
                                   {StepParam::TIME_SAMPLE_SUMMARY_COL, "s"},
                                   {StepParam::TIME_SAMPLE_AGG_METHOD, "mean"},
                                   {StepParam::TIME_SAMPLE_FREQUENCY, "M"}}),
      "Time sample s by d (mean, M)");
  add("update",
      Step(StepType::UPDATE_VALUES,
           {{StepParam::COLUMN_NAME, "a"}, {StepParam::OLD_VALUE, QVariant()}, {StepParam::NEW_VALUE, 2.5}}),
      "Change values of a from BLANK to 2.5");
  add("formula",
      Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, "new"}, {StepParam::FORMULA_EXPRESSION, "col[a] * 2"}}),
      "Formula new = col[a] * 2");
  add("missing",
      Step(StepType::HANDLE_MISSING,
           {{StepParam::COLUMN_LIST, QStringList{"a", "b"}}, {StepParam::HANDLE_MISSING_TECHNIQUE, "average"}}),
      "Handle missing values: average (a, b)");
  add("infer", Step(StepType::NODE_HANDLE_MISSING_INFER, {{StepParam::COLUMN_LIST, QStringList{"a"}}}),
      "Infer missing values (a)");
  add("join",
      Step(StepType::JOIN, {{StepParam::RIGHT_WS_NAME, "Orders"},
                            {StepParam::JOIN_TECHNIQUE, "left"},
                            {StepParam::LEFT_KEY_COLUMN_NAME, "a"},
                            {StepParam::RIGHT_KEY_COLUMN_NAME, "b"}}),
      "Join with Orders (left on a = b)");
  add("code",
      Step(StepType::RUN_CODE,
           {{StepParam::CODE_BLOCK,
             QString::fromLatin1(QByteArray("import x\ndef _h():\n  pass\ndef clean(df):\n  return df\n").toBase64())},
            {StepParam::CODE_BLOCK_IS_ENCODED, true}}),
      "Run Python code (clean)");
  add("sql", Step(StepType::RUN_SQL, {{StepParam::TABLE_NAME, "t"}}), "Run SQL on t");
  add("snippet", Step(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "~/snippets/text/trim_whitespace.py"}}),
      "Run snippet trim_whitespace");
  add("predict",
      Step(StepType::NODE_PREDICT,
           {{StepParam::NEW_COLUMN_NAME, "p"}, {StepParam::NODE_MODEL_MLFLOW_MODEL_URI, "models:/m/1"}}),
      "Predict p with models:/m/1");
  add("predict api",
      Step(StepType::PREDICT_API, {{StepParam::NEW_COLUMN_NAME, "p"}, {StepParam::PREDICT_API_MODEL_ID, qint64(12)}}),
      "Predict p with model service model 12");
}

void TestSteps::friendly_names() {
  QFETCH(int, index);
  QFETCH(QString, expected);
  QCOMPARE(friendly_steps().at(index).get_friendly_name(), expected);
}

void TestSteps::friendly_name_is_one_line_and_cut() {
  const Step s(StepType::RUN_FILTER,
               {{StepParam::FILTER_EXPRESSION, QStringLiteral("a\nb") + QString(300, QLatin1Char('x'))}});
  const QString name = s.get_friendly_name();
  QCOMPARE(name.size(), Step::FRIENDLY_NAME_MAX_LENGTH);
  QVERIFY(name.endsWith(QStringLiteral("...")));
  QVERIFY(!name.contains(QLatin1Char('\n')));
  // Missing parameters give a name, never an exception.
  QCOMPARE(Step(StepType::JOIN).get_friendly_name(), QStringLiteral("Join with  ( on  = )"));
}

void TestSteps::method_name_in_code_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("expected");
  QTest::newRow("last public") << "def _helper():\n    pass\n\ndef other(): pass\ndef main(df):\n    return df\n"
                               << "main";
  QTest::newRow("private after entry") << "def main(df):\n    return _h(df)\ndef _h(df):\n    return df\n"
                                       << "main";
  QTest::newRow("customized snippet")
      << "def trim_text(df, columns):\n    return df\n\n\ndef test_snippet(df):\n    df = trim_text(\n"
         "        df=df,\n        columns=['city'],\n    )\n    return df\n"
      << "test_snippet";
  QTest::newRow("nested ignored") << "class A:\n    def run(self):\n        pass\n"
                                  << "";
  QTest::newRow("async") << "async def fetch(x):\n    pass\n"
                         << "fetch";
  QTest::newRow("none") << "x = 1\n"
                        << "";
  QTest::newRow("indented only") << "if True:\n  def f():\n    pass\n"
                                 << "";
}

void TestSteps::method_name_in_code() {
  QFETCH(QString, code);
  QFETCH(QString, expected);
  QCOMPARE(Step::get_method_name_in_code(code), expected);
  QVERIFY(Step::is_valid_method_name(QStringLiteral("clean_df2")));
  QVERIFY(!Step::is_valid_method_name(QStringLiteral("_private")));
  QVERIFY(!Step::is_valid_method_name(QStringLiteral("2fast")));
  QVERIFY(!Step::is_valid_method_name(QString()));
  QVERIFY(!Step::is_valid_method_name(QStringLiteral("a-b")));
}

void TestSteps::carries_code() {
  QVERIFY(Step(StepType::RUN_CODE).carries_code());
  QVERIFY(Step(StepType::RUN_SQL).carries_code());
  QVERIFY(Step(StepType::RUN_SNIPPET).carries_code());
  QVERIFY(!Step(StepType::RUN_FORMULA, {{StepParam::FORMULA_EXPRESSION, "1"}}).carries_code());
  QVERIFY(
      Step(StepType::RUN_FORMULA, {{StepParam::UDF_DEF_CODE_LIST, QStringList{"def udf_a(): pass"}}}).carries_code());
  QVERIFY(!Step(StepType::SORT).carries_code());
}

QTEST_GUILESS_MAIN(TestSteps)
#include "tst_steps.moc"
