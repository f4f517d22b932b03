// PreviewRequest on a worker: the first rows of worker files and object-storage keys as CSV text, or the text
// of a file.
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <optional>

#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/file_union.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/util/local_file.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// One file to read: its real path and the name the user knows it by (a worker path or an s3:// address).
struct PreviewFile {
  QString real;
  QString shown;
};

struct PreviewOut {
  QString csv;
  QString text;
  SelectionStats stats;
};

// RFC 4180 field: quoted when it holds the separator, a quote, a line break or edge blanks; quotes doubled.
QString csv_field(const QString& s) {
  const bool quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
                     s.contains(QLatin1Char('\r')) || (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
  if (!quote) return s;
  QString q = s;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Marker and side files of a folder of part files ("_SUCCESS", ".part-0.crc") are not data.
bool is_marker(const QString& name) { return name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.')); }

// A reader failure names the file as the user knows it, never the real path inside the home.
Error shown_error(const Error& e, const PreviewFile& f) {
  QString msg = e.message();
  QString details = e.details();
  msg.replace(f.real, f.shown);
  details.replace(f.real, f.shown);
  return Error(msg, details);
}

FileReadStats read_stats(const PreviewFile& f) {
  try {
    return LocalFile::get_file_read_stats(f.real);
  } catch (const Error& e) {
    throw shown_error(e, f);
  }
}

// A file that is not a table: its text, a worksheet's step list, or a note for binary files.
PreviewOut preview_text_file(const PreviewFile& f) {
  PreviewOut out;
  out.stats.total_size_in_bytes = QFileInfo(f.real).size();
  if (out.stats.total_size_in_bytes == 0) return out;
  const FileReadStats fr = read_stats(f);
  if (fr.preview_text)
    out.text = *fr.preview_text;
  else
    out.text = QStringLiteral("%1 is a binary file: it cannot be shown as text").arg(f.shown);
  out.stats.total_rows = fr.estimated_rows;
  return out;
}

// Files of one tabular format read as one table: columns by name in order of first appearance, rows in file
// order up to PREVIEW_ROWS.
PreviewOut preview_table(const QList<PreviewFile>& files) {
  PreviewOut out;
  QStringList names;
  QList<QList<std::optional<QString>>> rows;
  qint64 estimated = 0;
  qint64 bytes_looked_at = 0;
  int looked_at = 0;
  for (const PreviewFile& f : files) out.stats.total_size_in_bytes += QFileInfo(f.real).size();
  for (const PreviewFile& f : files) {
    if (rows.size() >= CoreDef::PREVIEW_ROWS) break;
    ++looked_at;
    const qint64 size = QFileInfo(f.real).size();
    bytes_looked_at += size;
    if (size == 0) continue;
    const FileReadStats fr = read_stats(f);
    if (!fr.preview_df) continue;
    const DataFrame& df = *fr.preview_df;
    estimated += fr.estimated_rows;
    QList<int> at;
    for (int c = 0; c < df.column_count(); ++c) {
      int i = static_cast<int>(names.indexOf(df.column_name(c)));
      if (i < 0) {
        i = static_cast<int>(names.size());
        names << df.column_name(c);
      }
      at << i;
    }
    const qint64 take = std::min<qint64>(df.row_count(), CoreDef::PREVIEW_ROWS - rows.size());
    for (qint64 r = 0; r < take; ++r) {
      QList<std::optional<QString>> row(names.size());
      for (int c = 0; c < df.column_count(); ++c)
        if (!df.is_null(r, c)) row[at[c]] = df.value_text(r, c);
      rows << row;
    }
  }
  if (looked_at == files.size() || bytes_looked_at == 0)
    out.stats.total_rows = estimated;
  else
    out.stats.total_rows = static_cast<qint64>(static_cast<double>(estimated) * out.stats.total_size_in_bytes /
                                               static_cast<double>(bytes_looked_at));
  out.stats.sample_rows = rows.size();
  if (names.isEmpty()) return out;
  QStringList header;
  for (const QString& n : names) header << csv_field(n);
  out.csv = header.join(QLatin1Char(',')) + QLatin1Char('\n');
  for (const auto& row : rows) {
    QStringList fields;
    for (qsizetype c = 0; c < names.size(); ++c) fields << (c < row.size() && row[c] ? csv_field(*row[c]) : QString());
    // A record of one empty field would be a blank line, which readers skip.
    if (names.size() == 1 && fields.first().isEmpty()) fields.first() = QStringLiteral("\"\"");
    out.csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  return out;
}

// Previews files found under `prefix` (a folder, an object prefix or the chosen keys): one file that is not a
// table as text, else every file as one table when they share a format.
OPResult preview_files(const QList<PreviewFile>& files, const QString& prefix, bool is_folder,
                       PreviewResponse* answer) {
  PreviewOut out;
  if (!is_folder && files.size() == 1 && engine::FileUnion::format_of(files.first().real).isEmpty()) {
    out = preview_text_file(files.first());
  } else {
    QStringList kinds;
    for (const PreviewFile& f : files) {
      QString k = engine::FileUnion::format_of(f.real);
      if (k.isEmpty()) k = QStringLiteral("other");
      if (!kinds.contains(k)) kinds << k;
    }
    if (kinds.size() > 1)
      return OPResult::fail(
          QStringLiteral("The files under %1 do not share one format (%2): choose files of one format to preview")
              .arg(prefix, kinds.join(QStringLiteral(", "))),
          {}, OPResultErrorCode::INVALID_INPUT);
    if (kinds == QStringList{QStringLiteral("other")})
      return OPResult::fail(QStringLiteral("The files under %1 cannot be read as a table").arg(prefix), {},
                            OPResultErrorCode::NOT_SUPPORTED);
    out = preview_table(files);
  }
  answer->csv_str = out.csv;
  answer->preview_text = out.text;
  answer->selection_stats = out.stats;
  return OPResult::ok();
}

// A folder's files for a preview, in path order; marker files and anything under a hidden folder left out.
QList<PreviewFile> folder_files(const QString& real, const QString& home) {
  QStringList reals;
  QDirIterator it(real, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (!is_marker(QFileInfo(p).fileName()) && !p.mid(real.size()).contains(QLatin1String("/."))) reals << p;
  }
  reals.sort();
  QList<PreviewFile> files;
  for (const QString& p : reals) files << PreviewFile{p, NodePaths::to_node_path(home, p)};
  return files;
}

// The objects of an S3 source for a preview, with the prefix that names them and whether it is a folder.
OPResult s3_files(const S3ConnConf& s3, QList<PreviewFile>* files, QString* prefix, bool* is_folder) {
  auto [store, opened] = ObjectStore::open(s3);
  if (!store) return opened;
  const QStringList keys = s3.s3_keys.isEmpty() ? QStringList{s3.default_prefix.value_or(QString())} : s3.s3_keys;
  const QString base = QStringLiteral("s3://%1/").arg(store->bucket());
  *prefix = base + (keys.size() == 1 ? keys.first() : s3.default_prefix.value_or(QString()));
  *is_folder = keys.size() > 1 || keys.first().isEmpty() || keys.first().endsWith(QLatin1Char('/'));
  if (!*is_folder) {
    QString err;
    const QString real = store->resolve(keys.first(), &err);
    if (real.isEmpty()) return OPResult::fail(err, keys.first(), OPResultErrorCode::INVALID_INPUT);
    *is_folder = QFileInfo(real).isDir();
  }
  OPResult listed = OPResult::ok();
  const QStringList found = store->source_keys(s3, &listed);
  if (!listed.success) return listed;
  for (const QString& key : found) {
    QString err;
    const QString real = store->resolve(key, &err);
    if (real.isEmpty()) return OPResult::fail(err, key, OPResultErrorCode::INVALID_INPUT);
    *files << PreviewFile{real, base + key};
  }
  return OPResult::ok();
}

}  // namespace

void WorkerSession::preview(const Asked<PreviewRequest>& req) {
  const PreviewRequest r = PreviewRequest::from_json(req.body);
  if (r.conn_conf && is_relational(r.conn_conf->conn_type)) return preview_relational(req);
  QList<PreviewFile> files;
  QString prefix;
  bool is_folder = false;
  if (auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(r.conn_conf)) {
    QString err;
    const QString real = map_path(nf->file_path, &err);
    if (real.isEmpty())
      return reply<PreviewResponse>(req.id, OPResult::fail(err, nf->file_path, OPResultErrorCode::INVALID_INPUT));
    const QFileInfo fi(real);
    if (!fi.exists())
      return reply<PreviewResponse>(
          req.id, OPResult::fail(QStringLiteral("No such file on the Cloud Worker: %1").arg(nf->file_path), {},
                                 OPResultErrorCode::NOT_FOUND));
    prefix = nf->file_path;
    if (fi.isDir()) {
      is_folder = true;
      files = folder_files(real, home_);
    } else {
      files << PreviewFile{real, nf->file_path};
    }
  } else if (auto s3 = std::dynamic_pointer_cast<S3ConnConf>(r.conn_conf)) {
    if (const OPResult listed = s3_files(*s3, &files, &prefix, &is_folder); !listed.success)
      return reply<PreviewResponse>(req.id, listed);
  } else {
    return reply<PreviewResponse>(
        req.id, OPResult::fail(QStringLiteral("Previews of %1 are not available on this Cloud Worker")
                                   .arg(r.conn_conf ? r.conn_conf->friendly_desc() : QStringLiteral("nothing")),
                               {}, OPResultErrorCode::NOT_SUPPORTED));
  }
  PreviewResponse answer;
  OPResult res;
  try {
    res = preview_files(files, prefix, is_folder, &answer);
  } catch (const Error& e) {
    // Reader messages name the file already; a folder's failure also names the folder.
    const QString msg = e.message().contains(prefix)
                            ? e.message()
                            : QStringLiteral("Could not preview %1: %2").arg(prefix, e.message());
    res = OPResult::fail(msg, e.details());
  }
  reply(req.id, res, answer);
}

}  // namespace tavrixworker
