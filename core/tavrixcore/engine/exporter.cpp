#include "tavrixcore/engine/exporter.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

void json_string(QByteArray& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void json_cell(QByteArray& out, const Column& c, qint64 r) {
  if (c.is_null(r)) {
    out += "null";
    return;
  }
  const DType t = c.dtype();
  if (dtype_is_text(t)) return json_string(out, c.text_view(r));
  if (t == DType::BOOL) {
    out += c.int_at(r) ? "true" : "false";
    return;
  }
  if (dtype_is_float(t)) {
    const double d = c.double_at(r);
    // JSON has no infinity: written as text so the value is kept; NaN counts as missing.
    if (std::isinf(d)) return json_string(out, d > 0 ? "inf" : "-inf");
    if (std::isnan(d)) {
      out += "null";
      return;
    }
    out += float_text(d).toLatin1();
    return;
  }
  if (t == DType::DATETIME && c.date_only()) return json_string(out, c.text(r).toStdString());
  if (t == DType::DATETIME) {
    // A zoned value is an instant: written in UTC with its offset, so no reader takes it for local time.
    QString s = Timestamp{c.int_at(r), c.tz().isEmpty() ? QString() : QStringLiteral("UTC")}.to_string();
    s[10] = QLatin1Char('T');
    return json_string(out, s.toStdString());
  }
  if (t == DType::TIMEDELTA) return json_string(out, c.text(r).toStdString());
  out += c.text(r).toLatin1();
}

}  // namespace

void Exporter::write_csv(const DataFrame& frame, const QString& path) {
  SafeWrite::check_destination(path);
  try {
    frame.write_csv(path);
  } catch (const Error& e) {
    // The frame's own message starts "Could not write <path>: ".
    QString why = e.message();
    const QString lead = QStringLiteral("Could not write %1: ").arg(path);
    if (why.startsWith(lead)) why = why.mid(lead.size());
    throw Error(SafeWrite::failure(path, why));
  }
}

void Exporter::write_json(const DataFrame& frame, const QString& path) {
  SafeWrite::check_destination(path);
  // QSaveFile keeps an existing file's permissions.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Error(SafeWrite::failure(path, file.errorString()));
  std::vector<QByteArray> keys;
  for (const auto& n : frame.columns()) {
    QByteArray k;
    json_string(k, n.toStdString());
    keys.push_back(k + ": ");
  }
  QByteArray buf = "[";
  const qint64 n = frame.row_count();
  const qint64 block = 8192;
  for (qint64 start = 0; start < n; start += block) {
    const auto part = frame.is_engine_backed() ? frame.take_rows([&] {
      std::vector<qint64> p;
      for (qint64 i = start; i < std::min(n, start + block); ++i) p.push_back(i);
      return p;
    }())
                                               : nullptr;
    const DataFrame& src = part ? *part : frame;
    const qint64 first = part ? 0 : start;
    const qint64 m = std::min(block, n - start);
    for (qint64 r = first; r < first + m; ++r) {
      buf += (start + (r - first) == 0) ? "\n{" : ",\n{";
      for (int c = 0; c < src.column_count(); ++c) {
        if (c) buf += ", ";
        buf += keys[static_cast<size_t>(c)];
        json_cell(buf, src.column(c), r);
      }
      buf += '}';
    }
    if (file.write(buf) != buf.size()) throw Error(SafeWrite::failure(path, file.errorString()));
    buf.clear();
  }
  buf += n ? "\n]\n" : "]\n";
  if (file.write(buf) != buf.size() || !file.commit()) throw Error(SafeWrite::failure(path, file.errorString()));
}

void Exporter::write_parquet(const DataFrame& frame, const QString& path) {
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, frame);
  SafeWrite::check_destination(path);
  const QString tmp = SafeWrite::temp_path(path);
  QStringList cols;
  for (const auto& n : frame.columns()) cols << quote_identifier(n);
  try {
    con.execute(QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO %4 (FORMAT parquet)")
                    .arg(cols.join(QStringLiteral(", ")), table->quoted_name(), POS_COL, quote_literal(tmp)));
  } catch (const Error& e) {
    QFile::remove(tmp);
    throw Error(SafeWrite::failure(path, e.message(), tmp));
  }
  SafeWrite::commit(tmp, path);
}

}  // namespace tavrixcore::engine
