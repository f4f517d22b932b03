#include "worker_code_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/python_literals.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/python/driver_files.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/util/safe_write.h"

#if __has_include("tavrixcore/engine/lang/python_compiler.cpp")
#include "tavrixcore/engine/lang/python_compiler.h"
#define TAVRIX_PYTHON_EXPRESSIONS 1
#endif

using namespace tavrixcore;
using tavrixcore::engine::lang::ColumnMeta;
using tavrixcore::engine::lang::ColumnMetaList;
using tavrixcore::engine::lang::LangType;

namespace tavrixworker {

namespace {

enum class Dialect { Pandas, Dask };

QString engine_name(Dialect d) { return d == Dialect::Dask ? QStringLiteral("Dask") : QStringLiteral("Pandas"); }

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
      return engine::lang::py_float(v.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QStringList parts;
      for (const QVariant& x : v.toList()) parts << py(x);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
      return engine::lang::py_str(v.toString());
  }
}

QString pystr(const QString& s) { return py(QVariant(s)); }

// The export runtime's name of a column's type: the compiler's family name, a DATE column as date, and the
// families the runtime does not convert (intervals among them) as text.
QString kind_of(const ColumnMeta& c) {
  const LangType t = c.lang_type();
  switch (t) {
    case LangType::Integer:
    case LangType::Decimal:
    case LangType::Boolean:
      return engine::lang::kind_of(t);
    case LangType::DateTime:
      return c.sql_type.trimmed().toUpper() == QLatin1String("DATE") ? QStringLiteral("date")
                                                                     : engine::lang::kind_of(t);
    default:
      return QStringLiteral("text");
  }
}

QString kinds_literal(const ColumnMetaList& cols) {
  QStringList parts;
  for (const auto& c : cols) parts << QStringLiteral("(%1, %2)").arg(pystr(c.name), pystr(kind_of(c)));
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString kind_dict(const ColumnMetaList& cols) {
  QStringList parts;
  for (const auto& c : cols) parts << QStringLiteral("%1: %2").arg(pystr(c.name), pystr(kind_of(c)));
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

const ColumnMeta* column(const ColumnMetaList& cols, const QString& name) {
  const int i = engine::lang::find_column(cols, name);
  return i < 0 ? nullptr : &cols[i];
}

QString real_path_of(const QString& home, const QVariant& conn) {
  const ConnConfPtr c = conn.value<ConnConfPtr>();
  QString path;
  if (auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(c)) path = nf->file_path;
  if (auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(c)) path = lf->file_path;
  if (path.isEmpty()) return {};
  // A step the worker ran holds the real path already.
  if (std::dynamic_pointer_cast<LocalFileConnConf>(c) && (path == home || path.startsWith(home + QLatin1Char('/'))))
    return path;
  return NodePaths::map(home, path);
}

QString clean_doc(QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).left(200); }

// A step's code could not be written: the export fails with this.
struct NoForm {
  QString why;
};

QString text_param(const Step& s, StepParam k) { return s.step_params.value_or(k, QString()).toString(); }
QStringList list_param(const Step& s, StepParam k) { return s.step_params.value_or(k, QStringList()).toStringList(); }

// The pandas form of a SELECT that maps simply: columns or *, from the step's table, an ORDER BY, a LIMIT.
std::optional<QString> simple_sql(const QString& sql, const QString& table) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*SELECT\\s+(\\*|[A-Za-z_][A-Za-z0-9_]*(?:\\s*,\\s*[A-Za-z_][A-Za-z0-9_]*)*)\\s+FROM\\s+"
                     "\"?([A-Za-z_][A-Za-z0-9_]*)\"?(?:\\s+ORDER\\s+BY\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?)?"
                     "(?:\\s+LIMIT\\s+(\\d+))?\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sql);
  if (!m.hasMatch() || m.captured(2).compare(table, Qt::CaseInsensitive) != 0) return std::nullopt;
  QString body = QStringLiteral("        res = df\n");
  if (m.captured(1) != QLatin1String("*")) {
    QStringList cols;
    for (const QString& c : m.captured(1).split(u',')) cols << pystr(c.trimmed());
    body += QStringLiteral("        res = res[[%1]]\n").arg(cols.join(QStringLiteral(", ")));
  }
  if (!m.captured(3).isEmpty())
    body += QStringLiteral("        res = sort(res, [%1], [%2])\n")
                .arg(pystr(m.captured(3)),
                     m.captured(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 ? "False" : "True");
  if (!m.captured(5).isEmpty()) body += QStringLiteral("        res = res.head(%1)\n").arg(m.captured(5));
  return body + QStringLiteral("        res = res.reset_index(drop=True)\n");
}

bool worker_has_duckdb_module() {
  static const bool has = [] {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import duckdb")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }();
  return has;
}

struct Block {
  QString title;  // the step's text
  QString def;    // "def step_N(df): ..."
  QString name;   // step_N
};

struct Program {
  Dialect dialect = Dialect::Pandas;
  QString source_path, target_path;
  ColumnMetaList source_columns, result_columns;
  QStringList rights;  // RIGHT_N = path assignments
  QList<Block> blocks;
  QStringList helpers;
  bool expressions = false;     // a filter or formula needs the expression helpers
  QStringList partition_steps;  // Dask: steps run through pandas partitions
  bool bridge = false;          // a prediction step imports the worker's bridge module beside the files
};

// The bridge module the exported prediction steps import from their own folder, and the folder beside it of
// the driver modules it loads.
const QString BRIDGE_MODULE = QStringLiteral("_tavrix_bridge");
const QString BRIDGE_FOLDER = QStringLiteral("_tavrix_driver");

// The body of one step (indented four spaces), or NoForm.
QString step_body(const Step& s, const StepShape& shape, Program& prog, int number) {
  const auto& p = s.step_params;
  const bool dask = prog.dialect == Dialect::Dask;
  const ColumnMetaList& in = shape.in;
  const QString out_cast = QStringLiteral("    return cast(df, %1)\n").arg(kinds_literal(shape.out));
  auto need = [&](const QString& name) -> const ColumnMeta& {
    const ColumnMeta* c = column(in, name);
    if (!c) throw NoForm{QStringLiteral("column '%1' does not exist").arg(name)};
    return *c;
  };
  // A row-wise pandas step: on Dask it runs through the partitions.
  auto rowwise = [&](const QString& call) {
    if (!dask) return QStringLiteral("    df = %1\n").arg(call.arg(QStringLiteral("df"))) + out_cast;
    prog.partition_steps << QStringLiteral("Step %1, %2").arg(number).arg(s.get_friendly_name());
    return QStringLiteral("    return df.map_partitions(lambda part: cast(%1, %2))\n")
        .arg(call.arg(QStringLiteral("part")), kinds_literal(shape.out));
  };
  auto pandas_only = [&] {
    if (dask) throw NoForm{};
  };
  switch (s.step_type) {
    case StepType::DELETE_COLUMNS:
      return QStringLiteral("    return df.drop(columns=%1)\n").arg(py(list_param(s, StepParam::COLUMN_LIST)));
    case StepType::RENAME_COLUMN:
      return QStringLiteral("    return df.rename(columns={%1: %2})\n")
          .arg(py(p.value(StepParam::FROM_COLUMN_NAME)), py(p.value(StepParam::TO_COLUMN_NAME)));
    case StepType::RENAME_COLUMNS: {
      QStringList pairs;
      for (const auto& [k, v] : p.value(StepParam::COLUMNS_DICT).value<OrderedMap>()) pairs << py(k) + ": " + py(v);
      return QStringLiteral("    return df.rename(columns={%1})\n").arg(pairs.join(QStringLiteral(", ")));
    }
    case StepType::CHANGE_COLUMN_TYPE: {
      static const QHash<QString, QString> kinds{
          {"Text", "text"}, {"Integer", "int"}, {"Decimal", "float"}, {"Date Time", "datetime"}, {"Boolean", "bool"}};
      const QString col = text_param(s, StepParam::COLUMN_NAME);
      const QString to = kinds.value(text_param(s, StepParam::COLUMN_TYPE));
      if (to.isEmpty()) throw NoForm{QStringLiteral("unknown column type")};
      return rowwise(QStringLiteral("change_type(%1, %2, %3, %4)")
                         .arg(QStringLiteral("%1"), pystr(col), pystr(kind_of(need(col))), pystr(to)));
    }
    case StepType::SORT: {
      pandas_only();
      const QStringList cols = list_param(s, StepParam::COLUMN_LIST);
      QVariantList asc = p.value_or(StepParam::ASCENDING_LIST, QVariantList()).toList();
      while (asc.size() < cols.size()) asc << true;
      QVariantList flags;
      for (const QVariant& a : asc) flags << a.toBool();
      return QStringLiteral("    return sort(df, %1, %2)\n").arg(py(cols), py(flags));
    }
    case StepType::RUN_FILTER:
    case StepType::RUN_FORMULA: {
#ifdef TAVRIX_PYTHON_EXPRESSIONS
      using engine::lang::PyDialect;
      using engine::lang::PythonCompiler;
      const PyDialect d = dask ? PyDialect::Dask : PyDialect::Pandas;
      prog.expressions = true;
      try {
        if (s.step_type == StepType::RUN_FILTER) {
          const auto e = PythonCompiler::filter(text_param(s, StepParam::FILTER_EXPRESSION), in, d);
          prog.helpers << e.helpers;
          if (dask) return QStringLiteral("    return df[%1]\n").arg(e.code);
          return QStringLiteral("    return keep(df, %1)\n").arg(e.code);
        }
        const auto e = PythonCompiler::formula(text_param(s, StepParam::FORMULA_EXPRESSION), in, d);
        prog.helpers << e.helpers;
        const QString name = pystr(text_param(s, StepParam::NEW_COLUMN_NAME));
        if (dask) return QStringLiteral("    return df.assign(**{%1: %2})\n").arg(name, e.code);
        return QStringLiteral("    df = with_column(df, %1, %2)\n").arg(name, e.code) + out_cast;
      } catch (const engine::lang::NoPythonForm& e) {
        throw NoForm{QString::fromUtf8(e.what())};
      }
#else
      throw NoForm{QStringLiteral("the expression languages have no Python form in this build")};
#endif
    }
    case StepType::ONE_HOT: {
      pandas_only();
      const QString col = text_param(s, StepParam::COLUMN_NAME);
      return QStringLiteral("    df = one_hot(df, %1, %2, %3)\n")
                 .arg(pystr(col), pystr(kind_of(need(col))), pystr(text_param(s, StepParam::COLUMN_PREFIX))) +
             out_cast;
    }
    case StepType::CATEGORICAL_MAP: {
      pandas_only();
      const QString col = text_param(s, StepParam::COLUMN_NAME);
      need(col);
      return QStringLiteral("    df = categorical_map(df, %1, %2)\n")
                 .arg(pystr(col), pystr(p.value_or(StepParam::COLUMN_SUFFIX, QStringLiteral("category")).toString())) +
             out_cast;
    }
    case StepType::SPLIT_COLUMN: {
      pandas_only();
      const QString col = text_param(s, StepParam::COLUMN_NAME);
      return QStringLiteral("    df = split_column(df, %1, %2, %3, %4)\n")
                 .arg(pystr(col), pystr(kind_of(need(col))), pystr(text_param(s, StepParam::SPLIT_USING)))
                 .arg(p.value_or(StepParam::NUMBER_OF_SPLITS, -1).toInt()) +
             out_cast;
    }
    case StepType::GROUP_BY: {
      pandas_only();
      QStringList aggs;
      for (const auto& [k, v] : p.value(StepParam::GROUP_BY_AGG_DICT).value<OrderedMap>()) {
        const QStringList codes = v.typeId() == QMetaType::QString ? QStringList{v.toString()} : v.toStringList();
        aggs << QStringLiteral("(%1, %2, %3)").arg(pystr(k), pystr(kind_of(need(k))), py(codes));
      }
      return QStringLiteral("    df = group_by(df, %1, [%2])\n")
                 .arg(py(list_param(s, StepParam::COLUMN_LIST)), aggs.join(QStringLiteral(", "))) +
             out_cast;
    }
    case StepType::TIME_SAMPLE: {
      pandas_only();
      const auto f = engine::lang::TimeFrequency::parse(text_param(s, StepParam::TIME_SAMPLE_FREQUENCY));
      const QString sum_col = text_param(s, StepParam::TIME_SAMPLE_SUMMARY_COL);
      need(text_param(s, StepParam::TIME_SAMPLE_DATE_COL));
      return QStringLiteral("    df = time_sample(df, %1, %2, %3, %4, %5, %6)\n")
                 .arg(pystr(text_param(s, StepParam::TIME_SAMPLE_DATE_COL)), pystr(sum_col),
                      pystr(kind_of(need(sum_col))), pystr(text_param(s, StepParam::TIME_SAMPLE_AGG_METHOD)),
                      pystr(f.unit()))
                 .arg(f.multiple()) +
             out_cast;
    }
    case StepType::UPDATE_VALUES: {
      const QString col = text_param(s, StepParam::COLUMN_NAME);
      const ColumnMeta& c = need(col);
      const ColumnMeta* after = column(shape.out, col);
      const QString kind = kind_of(c);
      QVariant old_v = p.value(StepParam::OLD_VALUE);
      QVariant new_v = p.value(StepParam::NEW_VALUE);
      // The old value read as the column shows it.
      QString old_lit = py(old_v);
      if (!old_v.isNull() && old_v.isValid()) {
        if (kind == QLatin1String("text")) {
          if (old_v.typeId() == QMetaType::Bool)
            old_lit = pystr(old_v.toBool() ? "True" : "False");
          else if (old_v.typeId() == QMetaType::Double)
            old_lit = QStringLiteral("text_of(%1)").arg(py(old_v));
          else
            old_lit = pystr(old_v.toString());
        } else if (kind == QLatin1String("int") || kind == QLatin1String("float") || kind == QLatin1String("bool")) {
          if (old_v.typeId() == QMetaType::QString) {
            bool ok = false;
            old_v.toString().trimmed().toDouble(&ok);
            if (!ok) throw NoForm{QStringLiteral("the old value is not a number")};
            old_lit = QStringLiteral("float(%1)").arg(pystr(old_v.toString().trimmed()));
          } else if (old_v.typeId() == QMetaType::Bool) {
            old_lit = old_v.toBool() ? "1" : "0";
          }
        } else {
          old_lit = pystr(old_v.toString());
        }
      }
      const QString out_kind = after ? kind_of(*after) : kind;
      QString new_lit = py(new_v);
      if (out_kind == QLatin1String("text") && !new_v.isNull() && new_v.typeId() != QMetaType::QString)
        new_lit = QStringLiteral("text_of(%1)").arg(py(new_v));
      if (out_kind == QLatin1String("datetime") || out_kind == QLatin1String("date"))
        if (new_v.typeId() == QMetaType::QString) new_lit = QStringLiteral("pd.Timestamp(%1)").arg(py(new_v));
      return rowwise(QStringLiteral("update_values(%1, %2, %3, %4, %5, %6)")
                         .arg(QStringLiteral("%1"), pystr(col), pystr(kind), old_lit, new_lit, pystr(out_kind)));
    }
    case StepType::HANDLE_MISSING: {
      const QString tech = text_param(s, StepParam::HANDLE_MISSING_TECHNIQUE).trimmed().toLower();
      const QString cols = py(list_param(s, StepParam::COLUMN_LIST));
      const QString custom = py(p.value_or(StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()));
      const QString call = QStringLiteral("handle_missing(%1, %2, %3, %4, %5)")
                               .arg(QStringLiteral("%1"), pystr(tech), cols, kind_dict(in), custom);
      if (tech == QLatin1String("delete") || tech == QLatin1String("custom")) return rowwise(call);
      pandas_only();
      return QStringLiteral("    df = %1\n").arg(call.arg(QStringLiteral("df"))) + out_cast;
    }
    case StepType::JOIN: {
      pandas_only();
      if (shape.right_path.isEmpty()) throw NoForm{QStringLiteral("the right data is not a file")};
      const QString tech = text_param(s, StepParam::JOIN_TECHNIQUE).trimmed().toLower();
      const QString lk = p.value_or(StepParam::LEFT_KEY_COLUMN_NAME, QString()).toString();
      const QString rk = p.value_or(StepParam::RIGHT_KEY_COLUMN_NAME, QString()).toString();
      QString key_kind = QStringLiteral("same");
      if (tech != QLatin1String("cross")) {
        const ColumnMeta* r = column(shape.right, rk);
        const ColumnMeta& l = need(lk);
        if (r && kind_of(l) != kind_of(*r)) key_kind = QStringLiteral("number");
      }
      const QString var = QStringLiteral("RIGHT_%1").arg(prog.rights.size() + 1);
      prog.rights
          << QStringLiteral("%1 = %2\n%1_COLUMNS = %3\n").arg(var, pystr(shape.right_path), kinds_literal(shape.right));
      return QStringLiteral(
                 "    right = read_data(%1, %1_COLUMNS)\n"
                 "    df = join(df, right, %2, %3, %4, %5, %6, %7)\n")
                 .arg(var, pystr(lk), pystr(rk), pystr(tech),
                      pystr(p.value_or(StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")).toString()),
                      p.value_or(StepParam::JOIN_SUMMARY_COLUMN, false).toBool() ? "True" : "False", pystr(key_kind)) +
             out_cast;
    }
    case StepType::RUN_CODE:
    case StepType::RUN_SNIPPET: {
      pandas_only();
      const QString code = PythonSteps::code_of(s);
      if (code.trimmed().isEmpty()) throw NoForm{QStringLiteral("the step has no code")};
      QString entry = Step::get_method_name_in_code(code);
      QString kwargs = QStringLiteral("None");
      if (s.step_type == StepType::RUN_SNIPPET) {
        static const QRegularExpression def(QStringLiteral("^def\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                            QRegularExpression::MultilineOption);
        auto it = def.globalMatch(code);
        while (it.hasNext()) entry = it.next().captured(1);
        QStringList kv;
        const QVariant raw = p.value_or(StepParam::SNIPPET_PARAMS, QVariant());
        if (raw.typeId() == qMetaTypeId<OrderedMap>())
          for (const auto& e : raw.value<OrderedMap>()) kv << pystr(e.first) + ": " + py(e.second);
        kwargs = QLatin1Char('{') + kv.join(QStringLiteral(", ")) + QLatin1Char('}');
      }
      if (entry.isEmpty()) throw NoForm{QStringLiteral("the code defines no function to call")};
      return QStringLiteral("    df = run_code(df, %1, %2, %3)\n").arg(pystr(code), pystr(entry), kwargs) + out_cast;
    }
    case StepType::PREDICT_API: {
      pandas_only();
      const QString url = text_param(s, StepParam::PREDICT_API_URL).trimmed();
      if (url.isEmpty()) throw NoForm{QStringLiteral("the step has no model service address")};
      QString new_col = text_param(s, StepParam::NEW_COLUMN_NAME);
      if (new_col.isEmpty()) new_col = QStringLiteral("prediction");
      const QStringList cols = list_param(s, StepParam::COLUMN_LIST);
      for (const QString& c : cols) need(c);
      const QString variable = QStringLiteral("TAVRIX_PREDICT_TOKEN_STEP_%1").arg(number);
      return QStringLiteral(
                 "    # The model's read token is not written in this file: set the environment variable %1\n"
                 "    # to it before running.\n"
                 "    df = predict_api(df, %2, %3, %4, %5, %6, %7, %8, %9)\n")
                 .arg(variable, pystr(url),
                      QString::number(p.value_or(StepParam::PREDICT_API_MODEL_ID, 0).toLongLong()), pystr(variable),
                      py(cols), py(list_param(s, StepParam::MODEL_COLUMN_LIST)), kind_dict(in),
                      QString::number(std::max(1, p.value_or(StepParam::PREDICT_API_BATCH_SIZE, 1000).toInt())),
                      pystr(new_col)) +
             out_cast;
    }
    case StepType::NODE_PREDICT: {
      pandas_only();
      // The worker's own prediction: the same model file, checked against the same SHA-256, and the same
      // bridge functions with the arguments the worker gives them.
      const auto locate = ModelFiles::locator();
      if (!locate) throw NoForm{QStringLiteral("the model files are known only on a Cloud Worker")};
      QString err;
      const QString json_path = locate(text_param(s, StepParam::MODEL_CONF_FILE),
                                       text_param(s, StepParam::NODE_MODEL_MLFLOW_MODEL_URI), &err);
      if (json_path.isEmpty()) throw NoForm{err};
      const QJsonObject conf = ModelFiles::read_model_json(json_path);
      const QString sha = conf.value(QStringLiteral("model_pkl_sha256")).toString();
      if (sha.isEmpty()) throw NoForm{ModelFiles::MISMATCH};
      const QString pkl = QFileInfo(json_path).dir().filePath(QStringLiteral("model.pkl"));
      for (const QString& c : list_param(s, StepParam::COLUMN_LIST)) need(c);
      prog.bridge = true;
      return QStringLiteral(
                 "    # The model's file on this Cloud Worker; %1.py beside this file predicts with it.\n"
                 "    df = model_predict(df, %2, {\"mode\": \"step\", \"model_path\": %3, \"sha256\": %4,\n"
                 "                           \"new_column\": %5, \"columns\": %6, \"model_columns\": %7,\n"
                 "                           \"horizon\": %8})\n")
                 .arg(BRIDGE_MODULE, pystr(BRIDGE_MODULE), pystr(pkl), pystr(sha),
                      pystr(text_param(s, StepParam::NEW_COLUMN_NAME)), py(list_param(s, StepParam::COLUMN_LIST)),
                      py(list_param(s, StepParam::MODEL_COLUMN_LIST)),
                      QString::number(p.value_or(StepParam::MODEL_FORECAST_HORIZON, 12).toInt())) +
             out_cast;
    }
    case StepType::RUN_SQL: {
      pandas_only();
      const QString sql = engine::lang::StepQueries::decode_sql_code(text_param(s, StepParam::CODE_BLOCK));
      const QString table = text_param(s, StepParam::TABLE_NAME);
      const auto simple = simple_sql(sql, table);
      if (!simple && !worker_has_duckdb_module())
        throw NoForm{QStringLiteral("the SQL does not map to pandas and the Python duckdb module is not installed")};
      QString body = QStringLiteral(
                         "    try:\n        import duckdb\n    except ImportError:\n        duckdb = None\n"
                         "    if duckdb is not None:\n"
                         "        con = duckdb.connect()\n        con.register(%1, plain(df))\n"
                         "        res = con.execute(%2).df()\n")
                         .arg(pystr(table), pystr(sql));
      if (simple)
        body += QStringLiteral("    else:\n") + *simple;
      else
        body += QStringLiteral("    else:\n        raise StepError(\"This step needs the Python duckdb module\")\n");
      return body + QStringLiteral("    df = res\n") + out_cast;
    }
    default:
      break;
  }
  throw NoForm{};
}

Program build(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
              const QList<StepShape>& shapes) {
  Program prog;
  if (r.engine == TVXEng::SPARK)
    throw NotSupportedError(QStringLiteral(
        "Spark code cannot be exported: the Cloud Workers have no Spark cluster to run it; choose Pandas or Dask"));
  if (r.engine == TVXEng::RAPIDS || r.engine == TVXEng::RAPIDS_DASK)
    throw NotSupportedError(QStringLiteral(
        "RAPIDS code cannot be exported: the Cloud Workers have no NVIDIA GPU to run it; choose Pandas or Dask"));
  prog.dialect = r.engine == TVXEng::DASK ? Dialect::Dask : Dialect::Pandas;
  for (int i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const StepShape shape = shapes.value(i);
    if (step.step_type == StepType::LOAD) {
      prog.source_path = real_path_of(home, step.step_params.value(StepParam::CONN_CONF));
      prog.source_columns = shape.out;
      if (prog.source_path.isEmpty())
        throw NotSupportedError(QStringLiteral("Step %1, %2, has no %3 form\nThe data does not come from a file")
                                    .arg(i + 1)
                                    .arg(step.get_friendly_name(), engine_name(prog.dialect)));
      continue;
    }
    const QString name = QStringLiteral("step_%1").arg(i + 1);
    QString body;
    try {
      body = step_body(step, shape, prog, i + 1);
    } catch (const NoForm& e) {
      throw NotSupportedError(QStringLiteral("Step %1, %2, has no %3 form")
                                  .arg(i + 1)
                                  .arg(step.get_friendly_name(), engine_name(prog.dialect)) +
                              (e.why.isEmpty() ? QString() : QStringLiteral("\n") + e.why));
    } catch (const std::exception& e) {
      throw NotSupportedError(
          QStringLiteral("Step %1, %2, has no %3 form\n%4")
              .arg(i + 1)
              .arg(step.get_friendly_name(), engine_name(prog.dialect), QString::fromUtf8(e.what())));
    }
    prog.blocks << Block{
        step.get_friendly_name(),
        QStringLiteral("def %1(df):\n    \"\"\"%2\"\"\"\n").arg(name, clean_doc(step.get_friendly_name())) + body,
        name};
    prog.result_columns = shape.out;
  }
  if (prog.source_path.isEmpty()) throw InvalidInputError(QStringLiteral("The worksheet has no load step"));
  if (prog.blocks.isEmpty()) prog.result_columns = prog.source_columns;
  if (r.export_data_step_dict) {
    const Step save = Step::from_dict(*r.export_data_step_dict);
    prog.target_path = real_path_of(home, save.step_params.value(StepParam::CONN_CONF));
    if (prog.target_path.isEmpty())
      throw NotSupportedError(QStringLiteral("The save step, %1, has no %2 form\nIts destination is not a file")
                                  .arg(save.get_friendly_name(), engine_name(prog.dialect)));
  }
  prog.helpers.removeDuplicates();
  return prog;
}

QString runtime_source() {
  QFile f(QStringLiteral(":/tavrixcore/python/code_export_runtime.py"));
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("The code export runtime is missing from this build"));
  return QString::fromUtf8(f.readAll());
}

QString header(const GenerateCodeRequest& r, const Program& prog) {
  QString s = QStringLiteral("\"\"\"Data preparation steps of the worksheet %1, exported by Tavrix (%2).\n")
                  .arg(clean_doc(r.worksheet_name), engine_name(prog.dialect));
  if (prog.dialect == Dialect::Dask) {
    s += prog.partition_steps.isEmpty() ? QStringLiteral("\nEvery step runs as dask.dataframe code.\n")
                                        : QStringLiteral("\nSteps run through pandas partitions (map_partitions):\n");
    for (const QString& t : prog.partition_steps) s += QStringLiteral("- ") + clean_doc(t) + QLatin1Char('\n');
  }
  s += QStringLiteral("\"\"\"\nimport os\nimport sys\n\n");
  if (prog.dialect == Dialect::Dask) s += QStringLiteral("import dask.dataframe as dd\n");
  s += QStringLiteral("\n# ---- the engine's rules for each kind of step\n\n") + runtime_source();
#ifdef TAVRIX_PYTHON_EXPRESSIONS
  if (prog.expressions)
    s += QStringLiteral("\n\n# ---- the filter and formula functions\n\n") +
         engine::lang::PythonCompiler::prelude(prog.helpers);
#endif
  if (r.save_cloud_credentials)
    s += QStringLiteral(
        "\n\n# Credentials are read from the environment when the code runs; they are never stored here.\n"
        "TAVRIX_EMAIL = os.environ.get(\"TAVRIX_EMAIL\")\n"
        "TAVRIX_REFRESH_TOKEN = os.environ.get(\"TAVRIX_REFRESH_TOKEN\")\n");
  s += QStringLiteral("\n\nSOURCE_PATH = %1\nSOURCE_COLUMNS = %2\nTARGET_PATH = %3\nRESULT_COLUMNS = %4\n")
           .arg(pystr(prog.source_path), kinds_literal(prog.source_columns),
                prog.target_path.isEmpty() ? QStringLiteral("None") : pystr(prog.target_path),
                kinds_literal(prog.result_columns));
  for (const QString& right : prog.rights) s += right;
  return s;
}

QString load_code(const Program& prog, const QString& path_expr) {
  if (prog.dialect == Dialect::Dask)
    return QStringLiteral("dd.from_pandas(read_data(%1, SOURCE_COLUMNS), chunksize=250000, sort=False)").arg(path_expr);
  return QStringLiteral("read_data(%1, SOURCE_COLUMNS)").arg(path_expr);
}

QString finish_code(const Program& prog) {
  return prog.dialect == Dialect::Dask ? QStringLiteral("cast(df.compute(), RESULT_COLUMNS)")
                                       : QStringLiteral("cast(df, RESULT_COLUMNS)");
}

QString lib_source(const GenerateCodeRequest& r, const Program& prog) {
  QString s = header(r, prog);
  QStringList names;
  for (const Block& b : prog.blocks) {
    s += QStringLiteral("\n\n") + b.def;
    names << b.name;
  }
  s += QStringLiteral("\n\nSTEPS = [%1]\n").arg(names.join(QStringLiteral(", ")));
  s += QStringLiteral(
           "\n\ndef run(input_path=None, output_path=None):\n"
           "    df = %1\n"
           "    for step in STEPS:\n        df = step(df)\n"
           "    df = %2\n"
           "    target = output_path or TARGET_PATH\n"
           "    if target:\n        write_data(df, target, RESULT_COLUMNS)\n"
           "    return df\n"
           "\n\nif __name__ == \"__main__\":\n"
           "    if len(sys.argv) > 3 or any(a in (\"-h\", \"--help\") for a in sys.argv[1:]):\n"
           "        sys.exit(\"usage: python3 %3.py [input file] [output file]\")\n"
           "    try:\n        run(*sys.argv[1:3])\n"
           "    except StepError as e:\n        sys.exit(str(e))\n")
           .arg(load_code(prog, QStringLiteral("input_path or SOURCE_PATH")), finish_code(prog), r.export_name);
  return s;
}

QJsonArray lines_of(const QString& text) {
  QJsonArray a;
  const QStringList parts = text.split(QLatin1Char('\n'));
  for (int i = 0; i < parts.size(); ++i) {
    if (i == parts.size() - 1 && parts[i].isEmpty()) break;
    a.append(parts[i] + (i < parts.size() - 1 ? QStringLiteral("\n") : QString()));
  }
  return a;
}

QJsonObject md_cell(const QString& text) {
  return QJsonObject{{"cell_type", "markdown"}, {"metadata", QJsonObject()}, {"source", lines_of(text)}};
}

QJsonObject code_cell(const QString& text) {
  return QJsonObject{{"cell_type", "code"},
                     {"metadata", QJsonObject()},
                     {"execution_count", QJsonValue()},
                     {"outputs", QJsonArray()},
                     {"source", lines_of(text)}};
}

QByteArray notebook(const GenerateCodeRequest& r, const Program& prog) {
  QJsonArray cells;
  cells.append(md_cell(QStringLiteral("# %1\nData preparation steps exported by Tavrix (%2). The first code cell "
                                      "holds the engine's rules; each step follows in its own cell.")
                           .arg(r.worksheet_name, engine_name(prog.dialect))));
  cells.append(code_cell(header(r, prog)));
  cells.append(md_cell(QStringLiteral("## Load\nRead `%1` with the column types the worksheet found.")
                           .arg(QFileInfo(prog.source_path).fileName())));
  cells.append(code_cell(QStringLiteral("df = %1\n").arg(load_code(prog, QStringLiteral("SOURCE_PATH")))));
  for (const Block& b : prog.blocks) {
    cells.append(md_cell(QStringLiteral("## ") + b.title));
    cells.append(code_cell(b.def + QStringLiteral("\n\ndf = %1(df)\n").arg(b.name)));
  }
  cells.append(md_cell(QStringLiteral("## Result")));
  cells.append(
      code_cell(QStringLiteral("df = %1\nif TARGET_PATH:\n    write_data(df, TARGET_PATH, RESULT_COLUMNS)\ndf.head()\n")
                    .arg(finish_code(prog))));
  const QJsonObject nb{
      {"nbformat", 4},
      {"nbformat_minor", 4},
      {"metadata", QJsonObject{{"kernelspec",
                                QJsonObject{{"name", "python3"}, {"display_name", "Python 3"}, {"language", "python"}}},
                               {"language_info", QJsonObject{{"name", "python"}}}}},
      {"cells", cells}};
  return QJsonDocument(nb).toJson();
}

QString dag_source(const GenerateCodeRequest& r) {
  const QString start = r.schedule_start_date_ts
                            ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*r.schedule_start_date_ts), Qt::UTC)
                                  .toString(QStringLiteral("yyyy, M, d"))
                            : QStringLiteral("2024, 1, 1");
  return QStringLiteral(
             "\"\"\"Airflow DAG running the exported steps of %1.\n\n"
             "Airflow is imported only when a scheduler loads this file; without it the file still compiles and\n"
             "its steps run with `python3 %2.py`.\n\"\"\"\n"
             "import datetime\nimport os\nimport sys\n\n"
             "sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))\n\n\n"
             "def build_dag():\n"
             "    from airflow import DAG\n"
             "    from airflow.operators.python import PythonOperator\n\n"
             "    import %2\n\n"
             "    with DAG(%3, schedule_interval=%4, start_date=datetime.datetime(%5), catchup=False) as dag:\n"
             "        PythonOperator(task_id=\"run_steps\", python_callable=%2.run)\n"
             "    return dag\n\n\n"
             "try:\n    import airflow  # noqa: F401\nexcept ImportError:\n    dag = None\nelse:\n"
             "    dag = build_dag()\n")
      .arg(clean_doc(r.worksheet_name), r.export_name, py(r.export_name),
           r.schedule_interval ? py(*r.schedule_interval) : QStringLiteral("None"), start);
}

QString readme(const GenerateCodeRequest& r, const Program& prog) {
  return QStringLiteral(
             "# %1\n\nCode exported by Tavrix from the worksheet %2 (%3).\n\n"
             "- `%1.py`: `python3 %1.py [input file] [output file]`, or `import %1; %1.run(input_path, output_path)`.\n"
             "- `%1.ipynb`: the same steps, one cell each (`jupyter nbconvert --to notebook --execute %1.ipynb`).\n"
             "- `%1_dag.py`: an Airflow DAG. Airflow is imported only when the file is loaded where it is installed; "
             "this Cloud Worker has no Airflow, so the file only compiles here.\n%4")
      .arg(r.export_name, clean_doc(r.worksheet_name), engine_name(prog.dialect),
           prog.bridge ? QStringLiteral("- `%1.py` and the folder `%2/`: the Cloud Worker's prediction module and "
                                        "the driver modules it loads. The prediction steps import it from the "
                                        "folder of the file that runs them, so keep both beside the files; they "
                                        "read the model files of this Cloud Worker.\n")
                             .arg(BRIDGE_MODULE, BRIDGE_FOLDER)
                       : QString());
}

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  SafeWrite::write_file(path, bytes);
}

}  // namespace

QList<StepShape> WorkerCodeExport::replay(const QString& home, const QList<Step>& steps) {
  return engine::replay_step_shapes(steps, [&home](const QVariant& conn) { return real_path_of(home, conn); });
}

QString WorkerCodeExport::python_lib(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
                                     const QList<StepShape>& shapes) {
  return lib_source(r, build(home, r, steps, shapes));
}

QStringList WorkerCodeExport::generate(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps) {
  static const QRegularExpression module_name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,99}$"));
  if (!module_name.match(r.export_name).hasMatch())
    throw InvalidInputError(QStringLiteral("The export name %1 is not a valid Python module name").arg(r.export_name));
  for (const QString& t : r.template_list)
    if (t != QLatin1String("PYTHON_LIB") && t != QLatin1String("JUPYTER") && t != QLatin1String("AIRFLOW"))
      throw InvalidInputError(QStringLiteral("Unknown code template %1").arg(t));
  if (r.engine == TVXEng::SPARK || r.engine == TVXEng::RAPIDS || r.engine == TVXEng::RAPIDS_DASK)
    build(home, r, {}, {});
  const Program prog = build(home, r, steps, replay(home, steps));
  const QString dir = home + QStringLiteral("/exports/") + r.export_name;
  // Every file is made before any is written: a failure leaves no half export.
  QList<QPair<QString, QByteArray>> files;
  QStringList templates = r.template_list;
  // The DAG imports the module.
  if (templates.contains(QLatin1String("AIRFLOW")) && !templates.contains(QLatin1String("PYTHON_LIB")))
    templates.prepend(QStringLiteral("PYTHON_LIB"));
  for (const QString& t : templates) {
    if (t == QLatin1String("PYTHON_LIB"))
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral(".py"), lib_source(r, prog).toUtf8()});
    else if (t == QLatin1String("JUPYTER"))
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral(".ipynb"), notebook(r, prog)});
    else
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral("_dag.py"), dag_source(r).toUtf8()});
  }
  const QString driver_dir = dir + QLatin1Char('/') + BRIDGE_FOLDER;
  if (prog.bridge) {
    files.append({dir + QLatin1Char('/') + BRIDGE_MODULE + QStringLiteral(".py"), DriverFiles::entry(BRIDGE_FOLDER)});
    for (const auto& [name, bytes] : DriverFiles::modules())
      files.append({driver_dir + QLatin1Char('/') + name, bytes});
  }
  QStringList out;
  for (const auto& [path, bytes] : files) {
    write_file(path, bytes);
    // The driver's modules are listed as their folder.
    if (!path.startsWith(driver_dir + QLatin1Char('/'))) out << NodePaths::to_node_path(home, path);
  }
  if (prog.bridge) out << NodePaths::to_node_path(home, driver_dir);
  write_file(dir + QStringLiteral("/README.md"), readme(r, prog).toUtf8());
  return out;
}

}  // namespace tavrixworker
