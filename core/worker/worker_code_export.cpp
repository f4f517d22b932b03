#include "worker_code_export.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/steps/ordered_map.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// A Python literal of a step value (text, numbers, booleans, none, lists).
QString py(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("None");
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(v.toLongLong());
    case QMetaType::Double:
      return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QStringList parts;
      for (const QVariant& x : v.toList()) parts << py(x);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default: {
      // A JSON string is a valid Python string literal.
      const QByteArray j = QJsonDocument(QJsonArray{v.toString()}).toJson(QJsonDocument::Compact);
      return QString::fromUtf8(j.mid(1, j.size() - 2));
    }
  }
}

QString file_path_of(const QString& home, const QVariant& conn) {
  const ConnConfPtr c = conn.value<ConnConfPtr>();
  QString path;
  if (auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(c)) path = nf->file_path;
  if (auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(c)) path = lf->file_path;
  if (path.isEmpty()) return {};
  return NodePaths::map(home, path);
}

QString step_body(const Step& s) {
  const auto& p = s.step_params;
  switch (s.step_type) {
    case StepType::SORT: {
      const QVariantList cols = p.value(StepParam::COLUMN_LIST).toList();
      QVariantList asc = p.value(StepParam::ASCENDING_LIST).toList();
      while (asc.size() < cols.size()) asc << true;
      return QStringLiteral("    return df.sort_values(by=%1, ascending=%2, kind=\"mergesort\")\n")
          .arg(py(cols), py(asc));
    }
    case StepType::DELETE_COLUMNS:
      return QStringLiteral("    return df.drop(columns=%1)\n").arg(py(p.value(StepParam::COLUMN_LIST)));
    case StepType::RENAME_COLUMN:
      return QStringLiteral("    return df.rename(columns={%1: %2})\n")
          .arg(py(p.value(StepParam::FROM_COLUMN_NAME)), py(p.value(StepParam::TO_COLUMN_NAME)));
    case StepType::RENAME_COLUMNS: {
      QStringList pairs;
      for (const auto& [k, v] : p.value(StepParam::COLUMNS_DICT).value<OrderedMap>()) pairs << py(k) + ": " + py(v);
      return QStringLiteral("    return df.rename(columns={%1})\n").arg(pairs.join(QStringLiteral(", ")));
    }
    case StepType::UPDATE_VALUES: {
      const QString col = py(p.value(StepParam::COLUMN_NAME));
      return QStringLiteral("    df = df.copy()\n    df[%1] = df[%1].replace(%2, %3)\n    return df\n")
          .arg(col, py(p.value(StepParam::OLD_VALUE)), py(p.value(StepParam::NEW_VALUE)));
    }
    case StepType::RUN_CODE: {
      QString code = p.value(StepParam::CODE_BLOCK).toString();
      if (p.value_or(StepParam::CODE_BLOCK_IS_ENCODED, true).toBool())
        code = QString::fromUtf8(QByteArray::fromBase64(code.toLatin1()));
      const QString fn = Step::get_method_name_in_code(code);
      return QStringLiteral(
                 "    scope = {\"pd\": pd, \"np\": np}\n    exec(compile(%1, \"<step>\", \"exec\"), scope)\n"
                 "    return scope[%2](df)\n")
          .arg(py(code), py(fn));
    }
    case StepType::HANDLE_MISSING: {
      const QString technique =
          p.value_or(StepParam::HANDLE_MISSING_TECHNIQUE, QString()).toString().trimmed().toLower();
      if (technique != QLatin1String("polynomial")) break;
      // As the worker fills them: numbers as floats, a polynomial of order 2 (pandas with scipy).
      return QStringLiteral(
                 "    df = df.copy()\n    cols = %1 or list(df.select_dtypes(\"number\").columns)\n"
                 "    for c in cols:\n"
                 "        df[c] = df[c].astype(\"float64\").interpolate(method=\"polynomial\", order=2)\n"
                 "    return df\n")
          .arg(py(p.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList()));
    }
    default:
      break;
  }
  return QStringLiteral("    raise NotImplementedError(%1)\n")
      .arg(py(QStringLiteral("The step \"%1\" has no pandas form in this export yet").arg(s.get_friendly_name())));
}

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw Error(QStringLiteral("Could not write %1").arg(path), f.errorString());
  f.write(bytes);
  if (!f.commit()) throw Error(QStringLiteral("Could not write %1").arg(path), f.errorString());
}

}  // namespace

QString WorkerCodeExport::python_lib(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps) {
  QString source_path, target_path;
  QString s = QStringLiteral("\"\"\"Data preparation steps of the worksheet %1, exported by Tavrix.\"\"\"\n")
                  .arg(QString(r.worksheet_name).remove(QLatin1Char('"')).remove(QLatin1Char('\\')));
  s += QStringLiteral("import os\nimport sys\n\nimport numpy as np\nimport pandas as pd\n\n");
  if (r.save_cloud_credentials)
    s += QStringLiteral(
        "# Credentials are read from the environment when the code runs; they are never stored here.\n"
        "TAVRIX_EMAIL = os.environ.get(\"TAVRIX_EMAIL\")\n"
        "TAVRIX_REFRESH_TOKEN = os.environ.get(\"TAVRIX_REFRESH_TOKEN\")\n\n");
  QStringList names;
  QString funcs;
  for (const Step& step : steps) {
    if (step.step_type == StepType::LOAD) {
      source_path = file_path_of(home, step.step_params.value(StepParam::CONN_CONF));
      continue;
    }
    const QString name = QStringLiteral("step_%1").arg(names.size() + 1);
    names << name;
    funcs += QStringLiteral("\ndef %1(df):\n    \"\"\"%2\"\"\"\n")
                 .arg(name, step.get_friendly_name().remove(QLatin1Char('"')).remove(QLatin1Char('\\')).left(200));
    funcs += step_body(step);
  }
  if (r.export_data_step_dict) {
    const Step save = Step::from_dict(*r.export_data_step_dict);
    target_path = file_path_of(home, save.step_params.value(StepParam::CONN_CONF));
  }
  s += QStringLiteral("SOURCE_PATH = %1\nTARGET_PATH = %2\n")
           .arg(source_path.isEmpty() ? QStringLiteral("None") : py(source_path),
                target_path.isEmpty() ? QStringLiteral("None") : py(target_path));
  s += QStringLiteral(
      "\n\ndef read_data(path):\n"
      "    ext = os.path.splitext(path)[1].lower()\n"
      "    if ext == \".json\":\n        return pd.read_json(path)\n"
      "    if ext == \".parquet\":\n        return pd.read_parquet(path)\n"
      "    if ext in (\".xlsx\", \".xls\"):\n        return pd.read_excel(path)\n"
      "    return pd.read_csv(path, sep=\"\\t\" if ext == \".tsv\" else \",\")\n"
      "\n\ndef write_data(df, path):\n"
      "    ext = os.path.splitext(path)[1].lower()\n"
      "    if ext == \".json\":\n        df.to_json(path, orient=\"records\")\n"
      "    elif ext == \".parquet\":\n        df.to_parquet(path)\n"
      "    else:\n        df.to_csv(path, index=False)\n");
  s += funcs;
  s += QStringLiteral("\n\nSTEPS = [%1]\n").arg(names.join(QStringLiteral(", ")));
  s += QStringLiteral(
      "\n\ndef run(input_path=None, output_path=None):\n"
      "    df = read_data(input_path or SOURCE_PATH)\n"
      "    for step in STEPS:\n        df = step(df)\n"
      "    target = output_path or TARGET_PATH\n"
      "    if target:\n        write_data(df, target)\n"
      "    return df\n"
      "\n\nif __name__ == \"__main__\":\n    run(*sys.argv[1:3])\n");
  return s;
}

QStringList WorkerCodeExport::generate(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps) {
  static const QRegularExpression module_name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,99}$"));
  if (!module_name.match(r.export_name).hasMatch())
    throw InvalidInputError(QStringLiteral("The export name %1 is not a valid Python module name").arg(r.export_name));
  const QString dir = home + QStringLiteral("/exports/") + r.export_name;
  const QString lib = python_lib(home, r, steps);
  QStringList out;
  for (const QString& t : r.template_list) {
    if (t == QLatin1String("PYTHON_LIB")) {
      const QString path = dir + QLatin1Char('/') + r.export_name + QStringLiteral(".py");
      write_file(path, lib.toUtf8());
      out << NodePaths::to_node_path(home, path);
    } else if (t == QLatin1String("JUPYTER")) {
      QJsonArray cells;
      auto lines = [](const QString& text) {
        QJsonArray a;
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (int i = 0; i < parts.size(); ++i) {
          if (i == parts.size() - 1 && parts[i].isEmpty()) break;
          a.append(parts[i] + (i < parts.size() - 1 ? QStringLiteral("\n") : QString()));
        }
        return a;
      };
      cells.append(QJsonObject{
          {"cell_type", "markdown"},
          {"metadata", QJsonObject()},
          {"source", lines(QStringLiteral("# %1\nData preparation steps exported by Tavrix.").arg(r.worksheet_name))}});
      for (const Step& s : steps)
        if (s.step_type != StepType::LOAD)
          cells.append(QJsonObject{{"cell_type", "markdown"},
                                   {"metadata", QJsonObject()},
                                   {"source", lines(QStringLiteral("- ") + s.get_friendly_name())}});
      cells.append(QJsonObject{
          {"cell_type", "code"},
          {"metadata", QJsonObject()},
          {"execution_count", QJsonValue()},
          {"outputs", QJsonArray()},
          {"source", lines(QString(lib).replace(
                         QStringLiteral("if __name__ == \"__main__\":\n    run(*sys.argv[1:3])\n"), QString()))}});
      cells.append(QJsonObject{{"cell_type", "code"},
                               {"metadata", QJsonObject()},
                               {"execution_count", QJsonValue()},
                               {"outputs", QJsonArray()},
                               {"source", lines(QStringLiteral("df = run()\ndf.head()\n"))}});
      const QJsonObject nb{
          {"nbformat", 4},
          {"nbformat_minor", 4},
          {"metadata",
           QJsonObject{
               {"kernelspec", QJsonObject{{"name", "python3"}, {"display_name", "Python 3"}, {"language", "python"}}},
               {"language_info", QJsonObject{{"name", "python"}}}}},
          {"cells", cells}};
      const QString path = dir + QLatin1Char('/') + r.export_name + QStringLiteral(".ipynb");
      write_file(path, QJsonDocument(nb).toJson());
      out << NodePaths::to_node_path(home, path);
    } else if (t == QLatin1String("AIRFLOW")) {
      const QString start = r.schedule_start_date_ts
                                ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*r.schedule_start_date_ts), Qt::UTC)
                                      .toString(QStringLiteral("yyyy, M, d"))
                                : QStringLiteral("2024, 1, 1");
      const QString dag =
          QStringLiteral(
              "\"\"\"Airflow DAG running the exported steps of %1.\"\"\"\nimport datetime\n\n"
              "from airflow import DAG\nfrom airflow.operators.python import PythonOperator\n\n"
              "import %2\n\nwith DAG(%3, schedule_interval=%4, start_date=datetime.datetime(%5), catchup=False) as "
              "dag:\n"
              "    run_steps = PythonOperator(task_id=\"run_steps\", python_callable=%2.run)\n")
              .arg(QString(r.worksheet_name).remove(QLatin1Char('"')).remove(QLatin1Char('\\')), r.export_name,
                   py(r.export_name), r.schedule_interval ? py(*r.schedule_interval) : QStringLiteral("None"), start);
      const QString path = dir + QLatin1Char('/') + r.export_name + QStringLiteral("_dag.py");
      write_file(path, dag.toUtf8());
      out << NodePaths::to_node_path(home, path);
    } else {
      throw InvalidInputError(QStringLiteral("Unknown code template %1").arg(t));
    }
  }
  return out;
}

}  // namespace tavrixworker
