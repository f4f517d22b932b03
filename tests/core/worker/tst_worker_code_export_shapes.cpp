// The columns around each step that the code export takes from the worksheet: the same as running the steps
// again, however the worksheet ran them, and with them the export needs no source file.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixcore::engine::lang::ColumnMetaList;
using tavrixworker::StepShape;
using tavrixworker::WorkerCodeExport;

namespace {

const QByteArray MAIN_CSV =
    "id,name,qty,flag,tags,city\n"
    "3,Zoe,2.5,true,a b c,Oslo\n"
    "1,amy,,false,x,Lima\n"
    "2,,4.0,true,,Oslo\n"
    "1,bert,7.0,,p q,\n"
    "5,bob,-1.25,false,d e,Lima\n"
    "4,emil,2.5,true,f,Pune\n";

const QByteArray RIGHT_CSV =
    "id,label,qty\n"
    "1,one,10\n"
    "3,three,30\n"
    "9,nine,90\n";

// Day-first dates and times on both sides of a join, which pandas alone reads month first where it can.
const QByteArray DAY_FIRST_CSV =
    "id,d,t\n"
    "1,13/01/2024,13/01/2024 10:00:00\n"
    "2,02/03/2024,02/03/2024 23:15:00\n"
    "3,,\n"
    "4,11/12/2024,11/12/2024 00:00:01\n";

const QByteArray DAY_FIRST_RIGHT_CSV =
    "id,due,seen\n"
    "1,31/01/2024,05/02/2024 14:05:00\n"
    "2,01/02/2024,\n"
    "4,10/12/2024,12/11/2024 08:00:00\n";

Step step(StepType t, StepParams p) { return Step(t, std::move(p)); }

Step join_step(const QString& right) {
  return step(StepType::JOIN,
              {{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(right))},
               {StepParam::RIGHT_WS_UUID, QString("right-ws")},
               {StepParam::LEFT_KEY_COLUMN_NAME, QString("id")},
               {StepParam::RIGHT_KEY_COLUMN_NAME, QString("id")},
               {StepParam::JOIN_TECHNIQUE, QString("left")},
               {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
               {StepParam::JOIN_SUMMARY_COLUMN, true}});
}

// Sort, filter, formula, split, one-hot, join, rename, type change, group-by and delete, in a chain.
QList<Step> chain(const QString& right) {
  return {
      step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"qty", "name"}},
                            {StepParam::ASCENDING_LIST, QVariantList{false, true}}}),
      step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QString("col[id] < 5 or col[qty] == BLANK")}}),
      step(StepType::RUN_FORMULA,
           {{StepParam::NEW_COLUMN_NAME, QString("big")}, {StepParam::FORMULA_EXPRESSION, QString("col[id] * 100")}}),
      step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QString("tags")},
                                    {StepParam::SPLIT_USING, QString("")},
                                    {StepParam::NUMBER_OF_SPLITS, 1}}),
      step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QString("flag")}, {StepParam::COLUMN_PREFIX, QString("f")}}),
      join_step(right),
      step(StepType::RENAME_COLUMN,
           {{StepParam::FROM_COLUMN_NAME, QString("label")}, {StepParam::TO_COLUMN_NAME, QString("right label")}}),
      step(StepType::CHANGE_COLUMN_TYPE,
           {{StepParam::COLUMN_NAME, QString("big")}, {StepParam::COLUMN_TYPE, QString("Decimal")}}),
      step(StepType::GROUP_BY,
           {{StepParam::COLUMN_LIST, QStringList{"city"}},
            {StepParam::GROUP_BY_AGG_DICT,
             QVariant::fromValue(OrderedMap{{"big", QStringList{"sum", "mean"}}, {"qty", QStringList{"max"}}})}}),
      step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"big_mean"}}}),
  };
}

QString b64(const QString& s) { return QString::fromLatin1(s.toUtf8().toBase64()); }

// Value updates, missing values, a categorical map, Python code, SQL and a rename of several columns.
QList<Step> other_kinds() {
  const QString code = "def add_total(df):\n    df = df.copy()\n    df['twice'] = df['id'] * 2\n    return df\n";
  return {
      step(StepType::UPDATE_VALUES,
           {{StepParam::COLUMN_NAME, QString("qty")}, {StepParam::OLD_VALUE, 2.5}, {StepParam::NEW_VALUE, 9.75}}),
      step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("custom")},
                                      {StepParam::COLUMN_LIST, QStringList{"name"}},
                                      {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QString("none")}}),
      step(StepType::HANDLE_MISSING,
           {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("average")}, {StepParam::COLUMN_LIST, QStringList{"qty"}}}),
      step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QString("name")}}),
      step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}}),
      step(StepType::RUN_SQL, {{StepParam::CODE_BLOCK, b64("SELECT id, twice, city FROM data ORDER BY id DESC")},
                               {StepParam::TABLE_NAME, QString("data")}}),
      step(StepType::RENAME_COLUMNS,
           {{StepParam::COLUMNS_DICT, QVariant::fromValue(OrderedMap{{"twice", "double"}, {"city", "town"}})}}),
  };
}

QString text(const ColumnMetaList& cols) {
  QStringList out;
  for (const auto& c : cols) out << c.name + ":" + c.sql_type + (c.origin.isEmpty() ? QString() : "/" + c.origin);
  return out.join(", ");
}

QStringList text(const QList<engine::lang::StepColumns>& columns) {
  QStringList out;
  for (const auto& c : columns) out << (c ? text(*c) : QStringLiteral("<unknown>"));
  return out;
}

// Every part of every shape, one line per step.
QStringList text(const QList<StepShape>& shapes) {
  QStringList out;
  for (const StepShape& s : shapes)
    out << QStringLiteral("in [%1] out [%2] right [%3] %4").arg(text(s.in), text(s.out), text(s.right), s.right_path);
  return out;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A date at midnight reads the same on both sides.
QString cell_text(QString t) { return t.endsWith(" 00:00:00") ? t.chopped(9) : t; }

// The worksheet's rows, one line each, cells between "|".
QStringList rows_of(const DataFrame& df) {
  QStringList out;
  for (qint64 r = 0; r < df.row_count(); ++r) {
    QStringList cells;
    for (int c = 0; c < df.column_count(); ++c)
      cells << (df.column(c).is_null(r) ? QStringLiteral("<null>") : cell_text(df.column(c).text(r)));
    out << cells.join("|");
  }
  return out;
}

// The rows the exported library gives for `source`, run by the system Python; the error as the one line.
QStringList exported_rows(const QString& module, const QString& source) {
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import importlib.util, sys\n"
                                "spec = importlib.util.spec_from_file_location('exported', sys.argv[1])\n"
                                "m = importlib.util.module_from_spec(spec)\n"
                                "spec.loader.exec_module(m)\n"
                                "df = m.run(sys.argv[2], None)\n"
                                "for row in df.astype(object).itertuples(index=False):\n"
                                "    print('|'.join('<null>' if m._missing(v) else m.text_of(v) for v in row))\n",
                                module, source});
  if (!py.waitForFinished(120000) || py.exitCode() != 0)
    return {QString::fromUtf8(py.readAllStandardError().right(2000))};
  QStringList out;
  for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    QStringList cells = line.split('|');
    for (QString& c : cells) c = cell_text(c);
    out << cells.join("|");
  }
  return out;
}

GenerateCodeRequest request(const QString& name) {
  return GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB", "JUPYTER"}, "Main", "", OrderedMap(), name, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

}  // namespace

class TestWorkerCodeExportShapes : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QString main_, right_;

  // A worksheet of main.csv with the chain run as `how` says.
  WorksheetManagerPtr worksheet(const QString& how) {
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(main_));
    if (!loaded.success) qWarning() << loaded.msg << loaded.details;
    const QList<Step> steps = how == QLatin1String("other kinds") ? other_kinds() : chain(right_);
    auto run = [&](const QList<Step>& list, bool reset) {
      for (const OPResult& r : wsm->run_step_list(list, reset))
        if (!r.success) qWarning() << how << r.msg << r.details;
    };
    if (how == QLatin1String("one run") || how == QLatin1String("other kinds")) {
      run(steps, false);
    } else if (how == QLatin1String("step by step")) {
      for (const Step& s : steps) run({s}, false);
    } else if (how == QLatin1String("replayed from the load")) {
      run(steps, false);
      run(wsm->ws()->step_list(), true);
    } else if (how == QLatin1String("undone and redone")) {
      // The undo takes the kept version of all steps but the last, the redo the version the last one made.
      for (const Step& s : steps) run({s}, false);
      run(steps.mid(0, steps.size() - 1), true);
      run({steps.last()}, false);
    }
    return wsm;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    main_ = home_.filePath("main.csv");
    right_ = home_.filePath("right.csv");
    write(main_, MAIN_CSV);
    write(right_, RIGHT_CSV);
  }

  void the_worksheet_columns_are_those_of_a_replay_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<qsizetype>("reused");
    QTest::newRow("one run") << "one run" << qsizetype(0);
    QTest::newRow("step by step") << "step by step" << qsizetype(0);
    QTest::newRow("replayed from the load") << "replayed from the load" << qsizetype(0);
    QTest::newRow("undone and redone") << "undone and redone" << qsizetype(1);
    QTest::newRow("other kinds") << "other kinds" << qsizetype(0);
  }
  void the_worksheet_columns_are_those_of_a_replay() {
    QFETCH(QString, how);
    QFETCH(qsizetype, reused);
    const WorksheetManagerPtr wsm = worksheet(how);
    QCOMPARE(wsm->last_reused_steps(), reused);
    const QList<Step> steps = wsm->ws()->step_list();
    QCOMPARE(steps.size(), (how == QLatin1String("other kinds") ? other_kinds() : chain(right_)).size() + 1);
    const auto columns = wsm->ws()->step_columns();
    QCOMPARE(columns.size(), steps.size());
    for (int i = 0; i < columns.size(); ++i) QVERIFY2(columns[i], qPrintable(QString("step %1 unknown").arg(i + 1)));
    const QStringList replayed = text(WorkerCodeExport::replay(home_.path(), steps));
    // As the worksheet holds them and as a request carries them.
    QCOMPARE(text(WorkerCodeExport::shapes(home_.path(), request("x"), steps, columns)), replayed);
    GenerateCodeRequest r = request("x");
    r.step_columns = wsm->step_columns_json();
    QVERIFY(r.step_columns);
    QCOMPARE(text(WorkerCodeExport::shapes(home_.path(), GenerateCodeRequest::from_json(r.to_json()), steps)),
             replayed);
  }

  // A sample of the rows is not the file: its one-hot and split columns may be fewer.
  void a_sampled_load_leaves_the_columns_unknown() {
    SamplingSettings sampling;
    sampling.sampling_technique = QStringLiteral("Top");
    sampling.sample_size_app = 2;
    auto wsm = WorksheetManager::create({}, sampling);
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(main_)).success);
    QCOMPARE(wsm->ws()->row_count(), 2);
    QVERIFY(!wsm->ws()->step_columns().value(0));
    QVERIFY(!wsm->step_columns_json());
  }

  // With the columns, from the request or from the worksheet, the source is not read: removed after the load,
  // the export still gives the files a replay gives, byte for byte. Without them the export replays and fails.
  void an_export_with_the_columns_needs_no_source_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("the request") << "request";
    QTest::newRow("the worksheet") << "worksheet";
  }
  void an_export_with_the_columns_needs_no_source() {
    QFETCH(QString, from);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("main.csv");
    write(src, MAIN_CSV);
    write(home.filePath("right.csv"), RIGHT_CSV);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    for (const OPResult& r : wsm->run_step_list(chain(home.filePath("right.csv")), false))
      QVERIFY2(r.success, qPrintable(r.msg));
    const QList<Step> steps = wsm->ws()->step_list();
    const QStringList names{"/exports/%1/%1.py", "/exports/%1/%1.ipynb", "/exports/%1/README.md"};
    WorkerCodeExport::generate(home.path(), request("replayed"), steps);
    QVERIFY(QFile::remove(src));
    QVERIFY_THROWS_EXCEPTION(Error, WorkerCodeExport::generate(home.path(), request("again"), steps));
    GenerateCodeRequest r = request("stored");
    QList<engine::lang::StepColumns> stored;
    QList<engine::StepRead> stored_reads;
    if (from == QLatin1String("request")) {
      r.step_columns = wsm->step_columns_json();
    } else {
      stored = wsm->ws()->step_columns();
      stored_reads = wsm->ws()->step_reads();
    }
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), steps, nullptr, stored,
                               stored_reads);
    for (const QString& n : names) {
      QByteArray want = read(home.path() + n.arg("replayed")), got = read(home.path() + n.arg("stored"));
      QVERIFY2(!want.isEmpty(), qPrintable(n));
      QCOMPARE(got.replace("stored", "replayed"), want);
    }
  }

  // The day-first file loaded, and joined with the day-first right file when `join`; null when a step failed.
  static WorksheetManagerPtr day_first_sheet(const QString& src, const QString& right, bool join) {
    write(src, DAY_FIRST_CSV);
    write(right, DAY_FIRST_RIGHT_CSV);
    auto wsm = WorksheetManager::create();
    if (!wsm->load(std::make_shared<LocalFileConnConf>(src)).success) return nullptr;
    if (join)
      for (const OPResult& r : wsm->run_step_list({join_step(right)}, false))
        if (!r.success) return nullptr;
    return wsm;
  }

  // The formats the load and the join read the dates and times with come from the worksheet too: with the
  // files gone the export is the one made beside them, and its code reads the dates as the worksheet did.
  void day_first_times_need_no_files_data() {
    QTest::addColumn<bool>("join");
    QTest::addColumn<QString>("from");
    QTest::newRow("load, the request") << false << "request";
    QTest::newRow("load, the worksheet") << false << "worksheet";
    QTest::newRow("join, the request") << true << "request";
    QTest::newRow("join, the worksheet") << true << "worksheet";
  }
  void day_first_times_need_no_files() {
    QFETCH(bool, join);
    QFETCH(QString, from);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("dates.csv"), right = home.filePath("due.csv");
    const WorksheetManagerPtr wsm = day_first_sheet(src, right, join);
    QVERIFY(wsm);
    const QList<Step> steps = wsm->ws()->step_list();
    WorkerCodeExport::generate(home.path(), request("replayed"), steps);
    QVERIFY(QFile::remove(src));
    QVERIFY(QFile::remove(right));
    GenerateCodeRequest r = request("stored");
    QList<engine::lang::StepColumns> stored;
    QList<engine::StepRead> reads;
    if (from == QLatin1String("request")) {
      r.step_columns = wsm->step_columns_json();
    } else {
      stored = wsm->ws()->step_columns();
      reads = wsm->ws()->step_reads();
    }
    QVERIFY_THROWS_NO_EXCEPTION(WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()),
                                                           steps, nullptr, stored, reads));
    // The files back where the code reads them.
    write(src, DAY_FIRST_CSV);
    write(right, DAY_FIRST_RIGHT_CSV);
    const QStringList sheet = rows_of(*wsm->ws()->df());
    QCOMPARE(sheet.size(), 4);
    QCOMPARE(exported_rows(home.path() + "/exports/stored/stored.py", src), sheet);
    for (const QString& n : QStringList{"/exports/%1/%1.py", "/exports/%1/%1.ipynb", "/exports/%1/README.md"}) {
      QByteArray want = read(home.path() + n.arg("replayed")), got = read(home.path() + n.arg("stored"));
      QVERIFY2(!want.isEmpty(), qPrintable(n));
      QCOMPARE(got.replace("stored", "replayed"), want);
    }
  }

  // On the wire a step's read rides beside its columns, which a peer that knows no reads takes alone; from
  // such a peer, or with a read that is not one, the export sniffs the file and reads the right file again.
  void the_reads_on_the_wire_data() {
    QTest::addColumn<QString>("peer");
    QTest::newRow("this one") << "this one";
    QTest::newRow("an older one") << "older";
    QTest::newRow("a malformed read") << "malformed";
  }
  void the_reads_on_the_wire() {
    QFETCH(QString, peer);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("dates.csv"), right = home.filePath("due.csv");
    const WorksheetManagerPtr wsm = day_first_sheet(src, right, true);
    QVERIFY(wsm);
    const auto sent = wsm->step_columns_json();
    QVERIFY(sent && sent->size() == 2);
    // The load's read holds the load's columns: only its formats are sent.
    const QJsonObject load_read = sent->at(0).value("read").toObject();
    QCOMPARE(load_read.value("date_format").toString(), QString("%d/%m/%Y"));
    QCOMPARE(load_read.value("timestamp_format").toString(), QString("%d/%m/%Y %H:%M:%S"));
    QVERIFY(!load_read.contains("columns"));
    QCOMPARE(sent->at(1).value("read").toObject().value("columns").toArray().size(), 3);
    QList<QJsonObject> list = *sent;
    for (QJsonObject& o : list) {
      if (peer == QLatin1String("older")) o.remove("read");
      if (peer == QLatin1String("malformed")) o.insert("read", 5);
    }
    QCOMPARE(text(engine::step_columns_from_json(list)), text(wsm->ws()->step_columns()));
    const QList<Step> steps = wsm->ws()->step_list();
    GenerateCodeRequest r = request("stored");
    r.step_columns = list;
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), steps);
    WorkerCodeExport::generate(home.path(), request("replayed"), steps);
    QByteArray got = read(home.path() + "/exports/stored/stored.py");
    QVERIFY(got.contains("SOURCE_FORMATS = {\"d\": \"%d/%m/%Y\", \"t\": \"%d/%m/%Y %H:%M:%S\"}"));
    QCOMPARE(got.replace("stored", "replayed"), read(home.path() + "/exports/replayed/replayed.py"));
    // A worksheet given the list keeps the reads it can take.
    auto app = WorksheetManager::create();
    QVERIFY(app->load(std::make_shared<LocalFileConnConf>(src)).success);
    app->update_steps_with_columns(steps, list);
    QCOMPARE(text(app->ws()->step_columns()), text(wsm->ws()->step_columns()));
    QCOMPARE(app->ws()->step_reads().value(1).has_value(), peer == QLatin1String("this one"));
  }

  // A time of day column's mark rides beside the [name, type] pairs, which a peer that knows no marks still reads;
  // the code made from the worksheet's columns reads the times as a replay's does, the load's and a join's right
  // file's alike. From such a peer the columns come without the mark.
  void the_time_mark_on_the_wire_data() {
    QTest::addColumn<QString>("peer");
    QTest::newRow("this one") << "this one";
    QTest::newRow("an older one") << "older";
  }
  void the_time_mark_on_the_wire() {
    QFETCH(QString, peer);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("times.csv"), right = home.filePath("shifts.csv");
    write(src, "id,t\n1,00:00\n2,13:05:09\n3,\n");
    write(right, "id,starts\n1,07:30\n2,22:00\n");
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    for (const OPResult& r : wsm->run_step_list({join_step(right)}, false)) QVERIFY2(r.success, qPrintable(r.msg));
    const auto sent = wsm->step_columns_json();
    QVERIFY(sent && sent->size() == 2);
    QCOMPARE(sent->at(0).value("origins").toObject(), (QJsonObject{{"t", "TIME"}}));
    QCOMPARE(sent->at(1).value("origins").toObject(), (QJsonObject{{"t", "TIME"}, {"starts", "TIME"}}));
    QCOMPARE(sent->at(1).value("read").toObject().value("origins").toObject(), (QJsonObject{{"starts", "TIME"}}));
    for (const QJsonObject& o : *sent)
      for (const QJsonValue& pair : o.value("columns").toArray()) QCOMPARE(pair.toArray().size(), 2);
    QList<QJsonObject> list = *sent;
    if (peer == QLatin1String("older")) {
      for (QJsonObject& o : list) {
        o.remove("origins");
        QJsonObject read = o.value("read").toObject();
        read.remove("origins");
        if (o.contains("read")) o.insert("read", read);
      }
    }
    const auto columns = engine::step_columns_from_json(list);
    const QString marked = QStringLiteral("id:BIGINT, t:VARCHAR/TIME");
    QCOMPARE(text(columns).value(0), peer == QLatin1String("older") ? QStringLiteral("id:BIGINT, t:VARCHAR") : marked);
    if (peer == QLatin1String("older")) {
      QCOMPARE(text(columns), text(engine::step_columns_from_json(*sent)).replaceInStrings("/TIME", ""));
      return;
    }
    QCOMPARE(text(columns), text(wsm->ws()->step_columns()));
    const QList<Step> steps = wsm->ws()->step_list();
    GenerateCodeRequest r = request("stored");
    r.step_columns = list;
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), steps);
    WorkerCodeExport::generate(home.path(), request("replayed"), steps);
    QByteArray got = read(home.path() + "/exports/stored/stored.py");
    QVERIFY(got.contains("SOURCE_COLUMNS = [(\"id\", \"int\"), (\"t\", \"time\")]"));
    QVERIFY(got.contains("RIGHT_1_COLUMNS = [(\"id\", \"int\"), (\"starts\", \"time\")]"));
    QCOMPARE(got.replace("stored", "replayed"), read(home.path() + "/exports/replayed/replayed.py"));
  }

  // A list of another length or a step unknown: the steps run again.
  void columns_that_do_not_fit_are_not_taken() {
    const WorksheetManagerPtr wsm = worksheet("one run");
    const QList<Step> steps = wsm->ws()->step_list();
    const QStringList replayed = text(WorkerCodeExport::replay(home_.path(), steps));
    auto columns = wsm->ws()->step_columns();
    const auto wrong = [](QList<engine::lang::StepColumns> c) {
      for (auto& x : c) x = ColumnMetaList{{"nothing", "VARCHAR"}};
      return c;
    };
    auto unknown = wrong(columns);
    unknown[3].reset();
    QCOMPARE(text(WorkerCodeExport::shapes(home_.path(), request("x"), steps, unknown)), replayed);
    QCOMPARE(text(WorkerCodeExport::shapes(home_.path(), request("x"), steps, wrong(columns).mid(1))), replayed);
    GenerateCodeRequest r = request("x");
    r.step_columns = QList<QJsonObject>{QJsonObject{{"columns", "not a list"}}};
    QCOMPARE(text(WorkerCodeExport::shapes(home_.path(), r, steps)), replayed);
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportShapes)
#include "tst_worker_code_export_shapes.moc"
