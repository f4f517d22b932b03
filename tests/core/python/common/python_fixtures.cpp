/*
 * Supplies frames, code steps and worksheet files as test input, and the checks to read results
 * with. difference compares two frames by labels and cell values, storage_difference by what their
 * columns store; both return the first mismatch as text, or an empty string when there is none.
 * sleeper_code, read_pid and process_gone form a chain: the script starts a child, its pid travels
 * through a file, and the pid is then probed. Nothing is kept between calls.
 */
#include "common/python_fixtures.h"

#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <limits>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/ws/sampling_settings.h"

using namespace tavrixcore;

namespace python_fixtures {

DataFramePtr typed_frame(bool with_nulls, RowIndex index) {
  std::vector<Column> cols;
  auto add_fixed = [&](const QString& name, DType t, QList<qint64> values, const QString& tz = {}) {
    Column c(name, t, tz);
    for (int i = 0; i < values.size(); ++i) {
      // The null goes into row 1, so rows 0 and 2 keep their edge values. The float and text
      // columns below follow the same rule.
      if (with_nulls && i == 1)
        c.append_null();
      else if (t == DType::UINT64)
        c.append_uint(static_cast<quint64>(values[i]));
      else
        c.append_int(values[i]);
    }
    cols.push_back(std::move(c));
  };
  add_fixed("i8", DType::INT8, {-128, 1, 127});
  add_fixed("i16", DType::INT16, {-32768, 2, 32767});
  add_fixed("i32", DType::INT32, {-2147483647, 3, 2147483647});
  add_fixed("i64", DType::INT64, {std::numeric_limits<qint64>::min() + 1, 4, std::numeric_limits<qint64>::max()});
  add_fixed("u8", DType::UINT8, {0, 5, 255});
  add_fixed("u16", DType::UINT16, {0, 6, 65535});
  add_fixed("u32", DType::UINT32, {0, 7, 4294967295LL});
  // The values pass through a qint64 list, so this column tops out at 2^63 - 1 and not at the
  // quint64 maximum.
  add_fixed("u64", DType::UINT64, {0, 8, std::numeric_limits<qint64>::max()});
  add_fixed("b", DType::BOOL, {1, 0, 0});
  // Nanoseconds since 1970: the last value is minus one day, 1969-12-31, and the middle one ends
  // in 789 ns, finer than a microsecond.
  add_fixed("when", DType::DATETIME, {0, 1'600'000'000'123'456'789LL, -86'400'000'000'000LL});
  add_fixed("when_utc", DType::DATETIME, {0, 1'600'000'000'000'000'000LL, 5000},
            "UTC");  // the engine keeps microseconds
  add_fixed("took", DType::TIMEDELTA, {0, 1'500'000'000LL, -7000});
  for (DType t : {DType::FLOAT32, DType::FLOAT64}) {
    Column c(t == DType::FLOAT32 ? "f32" : "f64", t);
    // The third value is 1e300 for f64, where the added 3 is lost in rounding, and 3.0 for f32,
    // whose range ends near 3.4e38.
    for (double v : {1.5, -0.25, 1e300 * (t == DType::FLOAT64 ? 1 : 0) + 3.0}) {
      if (with_nulls && v == -0.25)
        c.append_null();
      else
        c.append_double(v);
    }
    cols.push_back(std::move(c));
  }
  for (DType t : {DType::OBJECT, DType::CATEGORY}) {
    Column c(t == DType::OBJECT ? QString::fromUtf8("städte €") : QString("kind"), t);
    // With nulls on, the empty string in row 2 follows a null in row 1, which shows up code that
    // confuses the two. The \\n is a backslash and an n, not a line break.
    const QStringList texts{QString::fromUtf8("Zürich"), QString::fromUtf8("日本 \"q\" \\n"), ""};
    for (int i = 0; i < 3; ++i) {
      if (with_nulls && i == 1)
        c.append_null();
      else
        c.append_text(texts[i]);
    }
    cols.push_back(std::move(c));
  }
  return DataFrame::from_columns(std::move(cols), std::move(index));
}

RowIndex int_index(QList<qint64> labels) {
  Column c(QString(), DType::INT64);
  for (qint64 l : labels) c.append_int(l);
  return RowIndex::stored(std::move(c));
}

RowIndex text_index(QStringList labels) {
  Column c(QString(), DType::OBJECT);
  for (const QString& l : labels) c.append_text(l);
  return RowIndex::stored(std::move(c));
}

QString difference(const DataFrame& a, const DataFrame& b) {
  if (a.columns() != b.columns()) return "columns " + a.columns().join(",") + " vs " + b.columns().join(",");
  if (a.value_type_names() != b.value_type_names())
    return "types " + a.value_type_names().join(",") + " vs " + b.value_type_names().join(",");
  // Must precede the loops, which take their bounds from a and would read past the end of a
  // shorter b.
  if (a.row_count() != b.row_count()) return "row counts";
  for (qint64 r = 0; r < a.row_count(); ++r) {
    // QVariant treats 1 and 1.0 as equal, so the type ids are compared too, to catch labels that
    // changed type.
    if (a.row_label(r) != b.row_label(r) || a.row_label(r).typeId() != b.row_label(r).typeId())
      return QString("label of row %1: %2 vs %3").arg(r).arg(a.row_label(r).toString(), b.row_label(r).toString());
    for (int c = 0; c < a.column_count(); ++c) {
      if (a.is_null(r, c) != b.is_null(r, c)) return QString("null at %1,%2").arg(r).arg(a.column_name(c));
      if (!a.is_null(r, c) && a.iat(r, c) != b.iat(r, c))
        return QString("value at %1,%2: %3 vs %4").arg(r).arg(a.column_name(c), a.value_text(r, c), b.value_text(r, c));
    }
  }
  return {};
}

namespace {

QString column_difference(const tavrixcore::Column& a, const tavrixcore::Column& b, const QString& what) {
  if (a.dtype() != b.dtype() || a.tz() != b.tz() || a.date_only() != b.date_only() ||
      a.exact_decimal() != b.exact_decimal())
    return QString("type of %1: %2%3 vs %4%5")
        .arg(what, a.dtype_name(), a.exact_decimal() ? " (decimal)" : "", b.dtype_name(),
             b.exact_decimal() ? " (decimal)" : "");
  if (a.size() != b.size()) return QString("size of %1: %2 vs %3").arg(what).arg(a.size()).arg(b.size());
  // A width of 0 sends the values to the text comparison. The others are compared byte by byte, so
  // 0.0 and -0.0 differ while two NaNs with the same bits match, unlike with ==.
  const int w = dtype_width(a.dtype());
  for (qint64 r = 0; r < a.size(); ++r) {
    if (a.is_valid(r) != b.is_valid(r)) return QString("validity of %1 at %2").arg(what).arg(r);
    if (!a.is_valid(r)) continue;
    const bool same = w ? std::memcmp(a.raw_data() + r * w, b.raw_data() + r * w, static_cast<size_t>(w)) == 0
                        : a.text_view(r) == b.text_view(r);
    if (!same) return QString("%1 at %2: %3 vs %4").arg(what).arg(r).arg(a.text(r), b.text(r));
  }
  return {};
}

}  // namespace

QString storage_difference(const DataFrame& a, const DataFrame& b) {
  if (a.columns() != b.columns()) return "columns " + a.columns().join(",") + " vs " + b.columns().join(",");
  if (a.row_count() != b.row_count()) return QString("row counts %1 vs %2").arg(a.row_count()).arg(b.row_count());
  const tavrixcore::Column *la = a.index().labels(), *lb = b.index().labels();
  // An index without stored labels gives a null pointer. Two of those match when their kinds do;
  // one beside a stored index is a mismatch.
  if (!la || !lb) {
    if (la || lb || a.index().kind() != b.index().kind()) return "kinds of labels";
  } else if (const QString d = column_difference(*la, *lb, "label"); !d.isEmpty()) {
    return d;
  }
  for (int c = 0; c < a.column_count(); ++c)
    if (const QString d = column_difference(a.column(c), b.column(c), a.column_name(c)); !d.isEmpty()) return d;
  return {};
}

QString b64(const QString& code) { return QString::fromLatin1(code.toUtf8().toBase64()); }

Step code_step(const QString& code) {
  // The flag marks the block as Base64, so the two parameters must be changed together.
  return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
}

DataFramePtr small_frame() {
  Column a("a", DType::INT64), s("s", DType::OBJECT);
  for (int i = 0; i < 3; ++i) {
    a.append_int(i + 1);
    s.append_text(QString("t%1").arg(i));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  cols.push_back(std::move(s));
  return DataFrame::from_columns(std::move(cols));
}

bool process_gone(qint64 pid) {
  // Signal 0 delivers nothing and only asks whether the pid can be signalled.
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  // A killed child that its new parent has not reaped yet is a zombie: gone as far as work goes.
  QFile status(QString("/proc/%1/status").arg(pid));
  // The process may end between the two checks; its status file is then missing and it counts as
  // gone.
  if (!status.open(QIODevice::ReadOnly)) return true;
  return status.readAll().contains("State:\tZ");
}

qint64 read_pid(const QString& path) { return tavrix_test::read_pid(path); }

// The with block closes the pid file before the long sleep, so the pid can be read while f still
// runs. The path lands between single quotes in the Python source, so it must hold no quote or
// backslash.
QString sleeper_code(const QString& pid_file) {
  return QString(
             "import subprocess, time\n"
             "def f(df):\n"
             "    p = subprocess.Popen(['sleep', '60'])\n"
             "    with open(%1, 'w') as fh:\n"
             "        fh.write(str(p.pid))\n"
             "    time.sleep(60)\n"
             "    return df\n")
      .arg("'" + pid_file + "'");
}

QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}

QString write_foreign_worksheet(const QString& dir, const QString& name, const QString& code) {
  return write_foreign_worksheet(dir, name, code_step(code));
}

QString write_foreign_worksheet(const QString& dir, const QString& name, const Step& step) {
  const QString csv = tavrix_test::write_file(dir, name + ".csv", "a,city\n1,Bern\n2,Chur\n3,Sion\n");
  // The load step goes first in steps.json, so the given step has a frame to work on. The archive
  // carries no rows itself (include_data is false); they come from this CSV, which has to stay at
  // its path.
  Step load(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                        QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(csv)))}});
  const QJsonObject manifest{
      {"format", "tavrix-worksheet"}, {"format_version", 1},  {"ws_uuid", "foreign-" + name},        {"name", name},
      {"include_data", false},        {"data", QJsonValue()}, {"signature", "not-this-installation"}};
  // The name also goes into the CSV name and ws_uuid, so two worksheets in one folder need
  // different names.
  const QString path = dir + "/" + name + CoreDef::APP_FILE_TYPE;
  tavrix_test::write_zip(path, {{"manifest.json", json(manifest)},
                                {"steps.json", json(QJsonArray{load.to_dict(), step.to_dict()})},
                                {"sampling.json", json(SamplingSettings().to_json())},
                                {"activity.json", json(QJsonArray())}});
  return path;
}

}  // namespace python_fixtures
