// Formulas over the values a float cannot hold as a plain number (inf, -inf, NaN beside a missing cell) and over
// exact decimals, exported as the pandas and the Dask library and the notebook and run with /usr/bin/python3: every
// cell the script writes is the cell the sheet shows, text for text. A row runs only its own case's scripts.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "support/script_jobs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;

namespace {

// inf, -inf and NaN among numbers and missing cells: fl with an infinity first, g with a NaN first.
const QByteArray FLOATS =
    "id,fl,g\n1,1.5,1.5\n2,inf,nan\n3,2.25,2\n4,-inf,\n5,,-0.5\n6,nan,NaN\n7,-3.5,4\n8,0,0\n9,4,inf\n10,NaN,inf\n"
    "11,2,1\n12,inf,-inf\n13,inf,3\n";
// NaN among numbers and missing cells, with no infinity: a column's mean and deviation are numbers.
const QByteArray NANS = "id,h\n1,1.5\n2,nan\n3,2.25\n4,\n5,-0.5\n6,NaN\n7,4\n8,0\n9,3\n10,nan\n11,2\n";
// Finite values whose squared deviations pass a float's range, beside a missing cell and a NaN.
const QByteArray HUGE_VALUES = "id,h\n1,1e200\n2,-1e200\n3,3\n4,\n5,nan\n6,-5e307\n";
// An exact decimal of 19 digits and one of 25, with halves and a negative one that rounds to zero.
const QByteArray DECIMALS =
    "id,d,p\n1,54457472851970084.12,1234567890123456789012345.6543\n2,-0.05,-0.05\n3,,\n4,2.45,2.5\n"
    "5,-17.55,-2.5\n6,0.00,1234567890123456789012344.5\n";

struct Case {
  const char* tag;
  const QByteArray* csv;
  const char* formula;
  bool exact = false;           // the formula computes exactly: the first lines name no column computed in floats
  const char* sheet = nullptr;  // the texts of the sheet's new column, row by row ("|" between them), where told
};

const QList<Case>& cases() {
  static const QList<Case> list = {
      {"CUMSUM over infinities and NaN", &FLOATS, "CUMSUM(col[fl])"},
      {"CUMSUM of an infinity then its opposite", &FLOATS, "CUMSUM(col[fl] * 1)"},
      {"CUMSUM over NaN then numbers", &FLOATS, "CUMSUM(col[g])"},
      {"ROUND of NaN", &FLOATS, "ROUND(col[fl], 1)"},
      {"ROUND of NaN to a whole number", &FLOATS, "ROUND(col[fl])"},
      {"LAG of NaN", &FLOATS, "LAG(col[fl])"},
      {"LEAD of NaN", &FLOATS, "LEAD(col[fl], 2)"},
      {"PCT_CHANGE of NaN and infinities", &FLOATS, "PCT_CHANGE(col[fl])"},
      {"PCT_CHANGE of NaN then infinities", &FLOATS, "PCT_CHANGE(col[g])"},
      {"ISBLANK of PCT_CHANGE", &FLOATS, "ISBLANK(PCT_CHANGE(col[fl]))"},
      {"ISBLANK of CUMSUM", &FLOATS, "ISBLANK(CUMSUM(col[g]))"},
      {"ZSCORE beside NaN", &NANS, "ZSCORE(col[h])"},
      // A column holding an infinity has no finite deviation: NaN on every row but the missing one, as pandas.
      {"ZSCORE over infinities and NaN", &FLOATS, "ZSCORE(col[fl])", false,
       "nan|nan|nan|nan||nan|nan|nan|nan|nan|nan|nan|nan"},
      {"ZSCORE over NaN then infinities", &FLOATS, "ZSCORE(col[g])", false,
       "nan|nan|nan||nan|nan|nan|nan|nan|nan|nan|nan|nan"},
      {"ZSCORE of an infinity computed", &FLOATS, "ZSCORE(col[fl] * 2)", false,
       "nan|nan|nan|nan||nan|nan|nan|nan|nan|nan|nan|nan"},
      {"ZSCORE of values whose squares pass a float's range", &HUGE_VALUES, "ZSCORE(col[h])"},
      {"ROLLING_MEAN over NaN", &NANS, "ROLLING_MEAN(col[h], 2)"},
      {"ROLLING_MEAN of 3 over NaN", &NANS, "ROLLING_MEAN(col[h], 3)"},
      {"ROLLING_MEAN over infinities and NaN", &FLOATS, "ROLLING_MEAN(col[fl], 2)"},
      {"TEXT of an exact decimal", &DECIMALS, "TEXT(col[d])", true},
      {"LAG of an exact decimal", &DECIMALS, "LAG(col[d])", true},
      {"LEAD of an exact decimal", &DECIMALS, "LEAD(col[p], 2)", true},
      {"ROUND 1 of a 25-digit decimal", &DECIMALS, "ROUND(col[p], 1)", true},
      {"ROUND 0 of a 25-digit decimal", &DECIMALS, "ROUND(col[p], 0)", true},
      {"ROUND of a 25-digit decimal", &DECIMALS, "ROUND(col[p])", true},
      {"ROUND -2 of a 25-digit decimal", &DECIMALS, "ROUND(col[p], -2)", true},
      {"ROUND 1 of a 19-digit decimal", &DECIMALS, "ROUND(col[d], 1)", true},
  };
  return list;
}

const QStringList FORMS{"pandas", "dask", "notebook pandas", "notebook dask"};

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The notebook's code cells in order, as one script (it writes beside the Export Data file).
QByteArray notebook_script(const QString& path) {
  QByteArray out;
  for (const auto& cell : QJsonDocument::fromJson(read(path)).object().value("cells").toArray()) {
    const QJsonObject c = cell.toObject();
    if (c.value("cell_type").toString() != QLatin1String("code")) continue;
    for (const auto& line : c.value("source").toArray()) out += line.toString().toUtf8();
    out += "\n";
  }
  return out;
}

// One case's sheet and what each form wrote.
struct Ran {
  QString error;
  QList<QStringList> sheet;  // the header first
  QHash<QString, QJsonObject> got;
  QHash<QString, QByteArray> head;  // the first lines of each script
};

}  // namespace

class TestWorkerCodeExportValues : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QHash<QString, Ran> ran_;

  Ran run_case(const Case& k, const QString& dir) {
    Ran out;
    const QString src = dir + "/in.csv", target = dir + "/saved.csv";
    QFile f(src);
    if (!f.open(QIODevice::WriteOnly) || f.write(*k.csv) != k.csv->size()) return {QStringLiteral("cannot write")};
    f.close();
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src));
    if (!loaded.success) return {loaded.msg};
    const Step step(StepType::RUN_FORMULA,
                    {{StepParam::NEW_COLUMN_NAME, QString("r")}, {StepParam::FORMULA_EXPRESSION, QString(k.formula)}});
    for (const OPResult& r : wsm->run_step_list({step}, false))
      if (!r.success) return {r.msg + " " + r.details};
    const DataFrame& df = *wsm->ws()->df();
    QStringList header;
    for (int c = 0; c < df.column_count(); ++c) header << df.column(c).name();
    out.sheet << header;
    for (qint64 r = 0; r < df.row_count(); ++r) {
      QStringList cells;
      for (int c = 0; c < df.column_count(); ++c)
        cells << (df.column(c).is_valid(r) ? df.column(c).text(r) : QString());
      out.sheet << cells;
    }
    const Step save(StepType::SAVE, {{StepParam::CONN_CONF,
                                      QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(target))}});
    QJsonArray jobs;
    for (const QString& form : FORMS) {
      const bool nb = form.startsWith(QLatin1String("notebook"));
      const TVXEng e = form.endsWith(QLatin1String("dask")) ? TVXEng::DASK : TVXEng::PANDAS;
      const QString name = QStringLiteral("ws_%1").arg(QString(form).replace(' ', '_'));
      GenerateCodeRequest r(e, {nb ? "JUPYTER" : "PYTHON_LIB"}, "Main", "", OrderedMap(), name,
                            nb ? std::optional<QJsonObject>(save.to_dict()) : std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, false);
      r.step_columns = wsm->step_columns_json();
      try {
        WorkerCodeExport::generate(dir, GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
      } catch (const std::exception& err) {
        out.got[form] = QJsonObject{{"error", QString::fromUtf8(err.what())}};
        continue;
      }
      QString script = dir + QStringLiteral("/exports/%1/%1.py").arg(name);
      QString output = dir + QStringLiteral("/out_%1.csv").arg(name);
      if (nb) {
        script = dir + QStringLiteral("/%1_nb.py").arg(name);
        QFile s(script);
        if (!s.open(QIODevice::WriteOnly)) return {QStringLiteral("cannot write ") + script};
        s.write(notebook_script(dir + QStringLiteral("/exports/%1/%1.ipynb").arg(name)));
        output = dir + QStringLiteral("/saved_%1.csv").arg(name);
      }
      out.head[form] = read(script).left(3000);
      jobs.append(QJsonObject{{"script", script}, {"input", src}, {"output", output}, {"form", form}});
    }
    QString problem;
    const QJsonObject results = tavrix_test::run_script_jobs(dir, jobs, &problem);
    if (!problem.isEmpty()) return {problem};
    for (const auto& j : jobs) {
      const QJsonObject job = j.toObject();
      out.got[job.value("form").toString()] = results.value(job.value("output").toString()).toObject();
    }
    return out;
  }

 private slots:
  void initTestCase() { QVERIFY(home_.isValid()); }

  void formulas_keep_the_sheet_values_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("form");
    for (int i = 0; i < cases().size(); ++i)
      for (const QString& form : FORMS)
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(cases()[i].tag), form))) << i << form;
  }
  void formulas_keep_the_sheet_values() {
    QFETCH(int, index);
    QFETCH(QString, form);
    const Case& k = cases()[index];
    if (!ran_.contains(k.tag)) {
      const QString dir = home_.filePath(QString::number(index));
      QVERIFY(QDir().mkpath(dir));
      ran_.insert(k.tag, run_case(k, dir));
    }
    const Ran& ran = ran_[k.tag];
    QVERIFY2(ran.error.isEmpty(), qPrintable(ran.error));
    if (k.sheet) {
      QStringList column;
      for (qsizetype r = 1; r < ran.sheet.size(); ++r) column << ran.sheet[r].last();
      QCOMPARE(column.join('|'), QString::fromLatin1(k.sheet));
    }
    const QJsonObject got = ran.got.value(form);
    QVERIFY2(!got.contains("error"), qPrintable(got.value("error").toString()));
    const QJsonArray lines = got.value("rows").toArray();
    QCOMPARE(lines.size(), ran.sheet.size());
    for (int r = 0; r < lines.size(); ++r) {
      QStringList cells;
      for (const auto& v : lines[r].toArray()) cells << v.toString();
      QVERIFY2(cells == ran.sheet[r], qPrintable(QStringLiteral("row %1: the script writes %2 where the sheet holds %3")
                                                     .arg(r)
                                                     .arg(cells.join('|'), ran.sheet[r].join('|'))));
    }
    // What the script computes exactly is not named among the columns computed in floats.
    if (k.exact) QVERIFY2(!ran.head.value(form).contains("Computes in floats"), ran.head.value(form).constData());
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportValues)
#include "tst_worker_code_export_values.moc"
