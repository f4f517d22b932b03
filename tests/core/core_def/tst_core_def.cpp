/*
 * Checks the small lookup types of the core: algorithm lists, parsing of model types and engines,
 * enum text tables, file constants, documentation addresses, the stored cluster list and the
 * timer. The parsing tests come in pairs, where the slot ending in _data fills a table and its
 * partner runs once per row, reading the columns with QFETCH. A row that expects failure holds -1
 * or a null string. The cluster test writes to the process-wide configuration, so it has to leave
 * the list empty again.
 */
#include <QtTest>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/core_context.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/model_type.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/core_def/tvx_timer.h"

using namespace tavrixcore;

// QTest columns and QFETCH pass values through QMetaType, so the enum must be declared to it. The
// macro specialises a Qt template and has to stand at global scope with the full type name.
Q_DECLARE_METATYPE(tavrixcore::ModelType)

class TestCoreDef : public QObject {
  Q_OBJECT
 private slots:
  void algorithm_lists_have_codes();
  void model_type_from_str_data();
  void model_type_from_str();
  void model_algorithm_find_data();
  void model_algorithm_find();
  void engines();
  void readable_extensions_and_constants();
  void docs_pages_below_config_home();
  void is_k8s_follows_the_stored_list();
  void timer_measures();
  void enum_text_tables();
};

void TestCoreDef::algorithm_lists_have_codes() {
  for (ModelType t : all_model_types()) {
    const QStringList& list = ModelAlgorithm::algo_list(t);
    QVERIFY(!list.isEmpty());
    // Codes need to be unique within one model type only: "lr" is used by both CLASSIFICATION and
    // REGRESSION, with different long names.
    QSet<QString> codes;
    for (const QString& e : list) {
      QVERIFY2(e.contains(" -"), qPrintable(e));
      const ModelAlgorithm a = ModelAlgorithm::parse_entry(e, t);
      QVERIFY(!a.short_name.isEmpty() && !a.short_name.contains(' '));
      QVERIFY(!a.long_name.isEmpty());
      codes.insert(a.short_name);
    }
    // The set drops duplicates, so a smaller size means that two entries of this model type share
    // a code.
    QCOMPARE(codes.size(), list.size());
  }
  QVERIFY(ModelAlgorithm::find("iforest", ModelType::ANOMALY).has_value());
  QVERIFY(ModelAlgorithm::find("kmeans", ModelType::CLUSTERING).has_value());
}

void TestCoreDef::model_type_from_str_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");  // -1 = error
  QTest::newRow("lower") << "classification" << int(ModelType::CLASSIFICATION);
  QTest::newRow("member") << "TIME_SERIES" << int(ModelType::TIME_SERIES);
  QTest::newRow("mixed") << "Anomaly" << int(ModelType::ANOMALY);
  QTest::newRow("padded") << " clustering " << int(ModelType::CLUSTERING);
  // Case and outer blanks are forgiven, inner ones are not: "time series" fails although
  // "TIME_SERIES" in any case would name the member.
  QTest::newRow("blank instead of underscore") << "time series" << -1;
  QTest::newRow("unknown") << "forecast" << -1;
  QTest::newRow("empty") << "" << -1;
}

void TestCoreDef::model_type_from_str() {
  QFETCH(QString, text);
  QFETCH(int, expected);
  // An error row has no ModelType to compare, so the test ends after checking the exception.
  if (expected < 0) {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, ModelType_get_from_str(text));
    return;
  }
  const ModelType t = ModelType_get_from_str(text);
  QCOMPARE(int(t), expected);
  // The text from to_string must be readable by the parser, so that a written type can be read
  // back.
  QCOMPARE(ModelType_get_from_str(to_string(t)), t);
}

void TestCoreDef::model_algorithm_find_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<ModelType>("type");
  QTest::addColumn<QString>("long_name");  // null = none
  QTest::newRow("lr classification") << "lr" << ModelType::CLASSIFICATION << "Logistic Regression";
  QTest::newRow("lr regression") << "lr" << ModelType::REGRESSION << "Linear Regression";
  QTest::newRow("ridge") << "ridge" << ModelType::REGRESSION << "Ridge Regression";
  QTest::newRow("snaive") << "snaive" << ModelType::TIME_SERIES << "Seasonal Naive Forecaster";
  QTest::newRow("kmeans") << "kmeans" << ModelType::CLUSTERING << "K-Means Clustering";
  // The code alone is not enough for a hit: "ridge" is found under REGRESSION above and must give
  // nothing under CLASSIFICATION.
  QTest::newRow("wrong type") << "ridge" << ModelType::CLASSIFICATION << QString();
  // The whole code has to match; the start of one is no hit.
  QTest::newRow("prefix of a code") << "k" << ModelType::CLASSIFICATION << QString();
  QTest::newRow("case matters") << "LR" << ModelType::REGRESSION << QString();
}

void TestCoreDef::model_algorithm_find() {
  QFETCH(QString, code);
  QFETCH(ModelType, type);
  QFETCH(QString, long_name);
  const auto a = ModelAlgorithm::find(code, type);
  // The null string marks rows without a hit. It is tested with isNull, which tells a null string
  // from one that is merely empty.
  if (long_name.isNull()) {
    QVERIFY(!a.has_value());
    return;
  }
  QVERIFY(a.has_value());
  QCOMPARE(a->short_name, code);
  QCOMPARE(a->long_name, long_name);
  QCOMPARE(a->model_type, type);
}

void TestCoreDef::engines() {
  QCOMPARE(name(TVXEng::RAPIDS_DASK), QStringLiteral("RAPIDS_DASK"));
  for (TVXEng e : all_tvx_engs()) QCOMPARE(TVXEng_from_string(name(e)), e);
  // Besides the name, the member's number written as text is accepted. "2" gives SPARK, while "6"
  // belongs to no engine and throws just like an unknown name.
  QCOMPARE(TVXEng_from_string("2"), TVXEng::SPARK);
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXEng_from_string("6"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, TVXEng_from_string("polars"));
}

void TestCoreDef::readable_extensions_and_constants() {
  QVERIFY(CoreDef::APP_READABLE_EXTENSIONS.contains(CoreDef::APP_FILE_TYPE));
  for (const QString& e : CoreDef::APP_READABLE_EXTENSIONS) QVERIFY(e.startsWith('.') && e == e.toLower());
  QCOMPARE(CoreDef::APP_FILE_TYPE, QStringLiteral(".tvxw"));
  QCOMPARE(CoreDef::MAX_EXCEL_ROWS, 1048575);
  QVERIFY(!CoreDef::DEBUG);  // tests run without TAVRIX_DEBUG
}

void TestCoreDef::docs_pages_below_config_home() {
  const QString cfg = CorePaths::config_home();
  // The expected address is built with fromLocalFile as well, so a home folder with blanks or
  // other characters that need escaping compares equal.
  QCOMPARE(TVXDocsPageUrl::TUTORIAL(), QUrl::fromLocalFile(cfg + "/docs/tutorial/index.html").toString());
  QCOMPARE(TVXDocsPageUrl::CLOUD_ACTIVATION(), QUrl::fromLocalFile(cfg + "/docs/cloud_activation.html").toString());
  QVERIFY(TVXDocsPageUrl::TUTORIAL().startsWith("file:///"));
}

void TestCoreDef::is_k8s_follows_the_stored_list() {
  QVERIFY(!core_context_glbl().is_k8s());
  // is_k8s must follow the list at once: one entry turns it on and an empty list turns it off,
  // with no reload in between.
  core_conf_glbl().k8s_config_list = {QVariantMap{{"host_url", "http://localhost:47810"}, {"email", "a@b.c"}}};
  QVERIFY(core_context_glbl().is_k8s());
  core_conf_glbl().k8s_config_list = {};
  QVERIFY(!core_context_glbl().is_k8s());
}

void TestCoreDef::timer_measures() {
  TVXTimer t;
  // The timer runs from its construction, as start has not been called yet. The wait ends once 300
  // ms have passed and fails after 5000 ms.
  QVERIFY(QTest::qWaitFor([&] { return t.elapsed_ms() >= 300; }, 5000));
  // A second start sets the time back to zero, so the reading falls below the 300 ms just reached.
  t.start();
  QVERIFY(t.elapsed_ms() < 300);
}

// Rows with a second text column, as the tables of several kinds carry.
void TestCoreDef::enum_text_tables() {
  // The values have gaps on purpose of the checks below: B is 5 but sits at index 1, so mixing up
  // value and index would show. C gets no row in the table.
  enum class Kind { A = 1, B = 5, C = 9 };
  struct Row {
    Kind value;
    const char* text;
    const char* label;
  };
  constexpr Row rows[] = {{Kind::A, "A", "first"}, {Kind::B, "B", "second"}};
  QCOMPARE(enum_text(rows, Kind::B), std::optional<QString>("B"));
  // The member pointer picks the column to read. Without it the text column is used, which gives
  // "B" instead of "second".
  QCOMPARE(enum_text(rows, Kind::B, &Row::label), std::optional<QString>("second"));
  QCOMPARE(enum_text(rows, Kind::C), std::nullopt);
  // A missing row is reported as a null pointer here and as nullopt by enum_text, so callers have
  // to test before use.
  QCOMPARE(enum_row(rows, Kind::C), nullptr);
  QCOMPARE(enum_from_text(rows, u"B"), std::optional<Kind>(Kind::B));
  QCOMPARE(enum_from_text(rows, u"b"), std::nullopt);
  QCOMPARE(enum_from_text(rows, u"b", Qt::CaseInsensitive), std::optional<Kind>(Kind::B));
  QCOMPARE(enum_from_text(rows, u"first", Qt::CaseSensitive, &Row::label), std::optional<Kind>(Kind::A));
  // Only the chosen column is searched: "A" is in the text column, but the label of that row is
  // "first".
  QCOMPARE(enum_from_text(rows, u"A", Qt::CaseSensitive, &Row::label), std::nullopt);
  QCOMPARE(enum_values(rows), (QList<Kind>{Kind::A, Kind::B}));
  // EnumText is the ready-made row of value and text for tables that need no further column.
  constexpr EnumText<Kind> plain[] = {{Kind::C, "C"}};
  QCOMPARE(enum_from_text(plain, u"C"), std::optional<Kind>(Kind::C));
}

// The main made here uses QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestCoreDef)
#include "tst_core_def.moc"
