// LocalFile::get_file_read_stats: previews through the engine's readers.
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/wsm/ws_file.h"

namespace tavrixcore {

using engine::FileReader;

namespace {

// The start of a text file for its preview, cut at the last complete line (a cut JSON array closed again).
QByteArray text_prefix(QFile& file, FileReader::Kind kind) {
  QByteArray data = file.read(CoreDef::PREVIEW_MAX_BYTES);
  const bool whole = file.atEnd();
  if (!whole) {
    const qsizetype cut = data.lastIndexOf('\n');
    if (cut > 0) data.truncate(cut + 1);
  }
  if (kind == FileReader::Kind::JSON && !whole && data.trimmed().startsWith('[')) {
    // A cut JSON array is not valid JSON: close it after the last complete record.
    const qsizetype end = data.lastIndexOf('}');
    if (end > 0) data = data.left(end + 1) + "]";
  }
  return data;
}

// The preview of a delimited or JSON text file: its first rows read from a bounded prefix (in a temporary copy),
// the rows of the whole file estimated from the prefix's share of its size.
void text_preview(QFile& file, const QString& path, const QString& suffix, FileReader::Kind kind,
                  FileReadStats& stats) {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const qint64 preview_rows = CoreDef::PREVIEW_ROWS;
  const QByteArray data = text_prefix(file, kind);
  const bool whole = file.atEnd();
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/preview_XXXXXX"));
  if (!dir.isValid()) throw Error(QStringLiteral("Could not create a temporary folder for the preview"));
  const QString tmp = dir.filePath(QStringLiteral("preview.") + suffix);
  SafeWrite::write_temp(tmp, data, path);
  engine::ReadOutcome out;
  try {
    out = FileReader::read(con, tmp, eng.new_table_name(QStringLiteral("pv")), {});
  } catch (const Error& e) {
    QString msg = e.message();
    msg.replace(tmp, path);
    throw Error(msg);
  }
  auto df = DataFrame::from_table(out.table);
  const qint64 rows_read = df->row_count();
  stats.preview_df = df->head(preview_rows);
  if (whole || rows_read == 0) {
    stats.estimated_rows = rows_read;
  } else {
    stats.estimated_rows = static_cast<qint64>(static_cast<double>(stats.file_size) * rows_read / data.size());
  }
}

}  // namespace

FileReadStats LocalFile::get_file_read_stats(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists()) throw Error(QStringLiteral("File not found: %1").arg(path));
  if (!fi.isFile() || !fi.isReadable()) throw Error(QStringLiteral("Cannot read %1: not a readable file").arg(path));
  FileReadStats stats;
  stats.file_size = fi.size();
  if (path.endsWith(CoreDef::APP_FILE_TYPE) && LocalFile::is_zip_file(path)) {
    // A worksheet file: its steps as numbered friendly names.
    const auto rr = WsFile::read(path, {}, false);
    QStringList lines;
    for (qsizetype i = 0; i < rr.content.steps.size(); ++i)
      lines << QStringLiteral("%1. %2").arg(i + 1).arg(rr.content.steps[i].get_friendly_name());
    stats.preview_text = lines.join(QLatin1Char('\n'));
    stats.estimated_rows = rr.content.row_count;
    return stats;
  }
  const auto kind = FileReader::kind_of(path);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const qint64 preview_rows = CoreDef::PREVIEW_ROWS;
  if (kind == FileReader::Kind::XLSX) {
    auto f = engine::XlsxReader::read_frame(path, {}, preview_rows, &stats.estimated_rows);
    stats.preview_df = f;
    if (stats.estimated_rows < f->row_count()) stats.estimated_rows = f->row_count();
    return stats;
  }
  if (kind == FileReader::Kind::PARQUET) {
    auto out = FileReader::read(con, path, eng.new_table_name(QStringLiteral("pv")),
                                {.technique = SamplingTechnique::TOP, .sample_size = preview_rows});
    stats.preview_df = DataFrame::from_table(out.table)->head(preview_rows);
    stats.estimated_rows = out.total_rows.value_or(stats.preview_df->row_count());
    return stats;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  if (kind == FileReader::Kind::UNKNOWN) {
    const QByteArray head = file.read(64 * 1024);
    if (head.contains('\0')) return stats;  // binary
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec(head);
    if (dec.hasError() && head.size() < 64 * 1024) return stats;
    stats.preview_text = text;
    return stats;
  }
  // Delimited and JSON text: read a bounded prefix, cut at the last complete line.
  text_preview(file, path, fi.suffix(), kind, stats);
  return stats;
}

}  // namespace tavrixcore
