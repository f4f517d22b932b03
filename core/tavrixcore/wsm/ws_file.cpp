/*
 * Saves a worksheet to a ZIP archive and loads it back, as JSON entries for the steps and settings
 * and Parquet entries for the rows. Saving turns each step record into bytes, signs those bytes
 * with the local key and puts the signatures into the manifest, so the manifest is built after the
 * records and the rows. The archive grows in a temporary file that is committed to the destination
 * at the end. Loading checks the manifest first, then compares each step record with its signature
 * to decide whether steps with code keep their trusted flag, and at last turns the Parquet entries
 * into engine tables. A cache of activity texts, guarded by its own mutex, spares repeated saves
 * from formatting unchanged lines.
 */
#include "tavrixcore/wsm/ws_file.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/util/sql_util.h"
#include "tavrixcore/util/write_journal.h"

namespace tavrixcore {

using engine::quote_identifier;
using engine::quote_literal;

namespace {

// A value that is neither array nor object comes out as an empty object, since toObject() gives
// one for any other kind. The signatures are taken over these exact bytes, so a change of layout
// here changes what gets signed.
QByteArray to_json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented)
                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
}

// One activity line as to_json writes it inside the log's array: one level deeper than an object alone (a newline
// inside a value is always escaped).
QByteArray activity_line_text(const ActivityLog& line) {
  QByteArray t = QJsonDocument(line.to_json()).toJson(QJsonDocument::Indented);
  // The indented form ends in a newline, which has to go before the lines are shifted, or a last
  // line of four spaces would follow the closing brace. For example, "{\n    "a": 1\n}\n" becomes
  // "    {\n        "a": 1\n    }", ready to be joined with ",\n".
  t.chop(1);
  return QByteArrayLiteral("    ") + t.replace('\n', QByteArrayLiteral("\n    "));
}

// The empty log needs its own form: joining no texts between the two brackets would leave a blank
// line, "[\n\n]\n" instead of "[\n]\n".
QByteArray activity_array(const QList<QByteArray>& texts) {
  return texts.isEmpty() ? QByteArrayLiteral("[\n]\n")
                         : QByteArrayLiteral("[\n") + texts.join(",\n") + QByteArrayLiteral("\n]\n");
}

// The result is 64 lowercase hex digits, the form in which signatures stand in the manifest.
QString hmac_hex(const QByteArray& bytes, const QByteArray& key) {
  return QString::fromLatin1(QMessageAuthenticationCode::hash(bytes, key, QCryptographicHash::Sha256).toHex());
}

// Writing signs with the local key (made when missing); checking never makes one: without a key nothing
// matches, so the file's code stays untrusted.
QString signature_of(const QByteArray& steps_json) { return hmac_hex(steps_json, secret_store_glbl().signing_key()); }

bool signature_matches(const QString& stored, const QByteArray& bytes) {
  const auto key = secret_store_glbl().existing_signing_key();
  // A file without a signature gives an empty `stored`, which is refused before any hash is
  // computed. The hash is taken over the bytes as read, so even a change of white space in an
  // entry ends the match.
  return key && !stored.isEmpty() && stored == hmac_hex(bytes, *key);
}

// A step record other than steps.json is signed with its entry name, so a record cannot stand in for another.
QByteArray record_bytes(const QString& entry, const QByteArray& bytes) { return entry.toUtf8() + '\0' + bytes; }
QString record_signature_of(const QString& entry, const QByteArray& bytes) {
  return signature_of(record_bytes(entry, bytes));
}

// These names are both the places in the archive and, for the step records, part of the signed
// bytes. Renaming one means that records in existing files are no longer found.
const QString EXPORT_STEP_ENTRY = QStringLiteral("export_data_step.json");
const QString REPLACED_SORTS_ENTRY = QStringLiteral("replaced_sorts.json");
const QString MODEL_STEP_ENTRY = QStringLiteral("build_model_step.json");
const QString DATA_ENTRY = QStringLiteral("data.parquet");

// The cause of a failed write as the system names it (a full disk, a size limit), else `fallback`.
QString write_reason(const QFileDevice& out, const QString& fallback) {
  // Both tests count: an error without a text would leave the message without a reason, and a text
  // without an error is no cause.
  return out.error() != QFileDevice::NoError && !out.errorString().isEmpty() ? out.errorString() : fallback;
}

// Adds one whole entry and throws when any part of it fails. `path` is the destination the user
// knows and is used for messages only, while `out` is the file beneath the archive, asked for the
// system's reason. With store_only the bytes go in uncompressed, as the Parquet entries do; the
// JSON entries are deflated.
void add_entry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool store_only, const QString& path,
               const QFileDevice& out) {
  QuaZipFile f(&zip);
  QuaZipNewInfo info(name);
  info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // A short write counts as a failure too, so a truncated entry can't pass as complete.
  if (!f.open(QIODevice::WriteOnly, info, nullptr, 0, store_only ? 0 : Z_DEFLATED,
              store_only ? 0 : Z_DEFAULT_COMPRESSION) ||
      f.write(bytes) != bytes.size())
    throw Error(
        SafeWrite::failure(path, write_reason(out, QStringLiteral("the part %1 could not be written").arg(name))));
  f.close();
  // Closing the entry flushes the compressor and writes its last bytes, so an error may show only
  // now, after each write has reported success.
  if (f.getZipError() != 0)
    throw Error(
        SafeWrite::failure(path, write_reason(out, QStringLiteral("the part %1 could not be written").arg(name))));
}

// Reads one entry whole into memory. An optional entry that is missing and one that is present but
// empty both come back as empty bytes, so callers treat the two alike.
QByteArray read_entry(QuaZip& zip, const QString& name, const QString& path, bool required) {
  if (!zip.setCurrentFile(name)) {
    if (required) throw Error(QStringLiteral("Cannot read %1: it holds no %2").arg(path, name));
    return {};
  }
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: damaged entry %2").arg(path, name));
  QByteArray data = f.readAll();
  f.close();
  // The ZIP library compares the checksum when the entry is closed after a full read, so damaged
  // contents can come to light here although readAll returned data.
  if (f.getZipError() != 0) throw Error(QStringLiteral("Cannot read %1: damaged entry %2").arg(path, name));
  return data;
}

// Checks the syntax but not the shape. A document of the other kind gives callers an empty
// object() or array(), so a steps.json that holds an object ends in the "no load step" error
// rather than here.
QJsonDocument parse(const QByteArray& bytes, const QString& path, const QString& entry) {
  QJsonParseError err;
  QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError)
    throw Error(QStringLiteral("Cannot read %1: malformed %2 (%3)").arg(path, entry, err.errorString()));
  return doc;
}

// Rows of a table (labels and positions kept) as Parquet bytes, written by the engine into a temporary file.
QByteArray table_as_parquet(const engine::TableHandle& table, const QString& where, qint64 first_position,
                            const QString& path) {
  // The folder and its file go away when `dir` leaves scope, on a throw as well, which is why the
  // rows are returned as bytes and not as a path.
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/wsfile_XXXXXX"));
  if (!dir.isValid()) throw Error(SafeWrite::failure(path, QStringLiteral("no temporary folder is available")));
  const QString pq = dir.filePath(QStringLiteral("rows.parquet"));
  auto& con = engine::Engine::instance().thread_connection();
  const QString cols =
      table.columns().empty() ? QString() : QStringLiteral(", ") + engine::StepCompiler::data_columns(table);
  try {
    // Positions are shifted by first_position so that the stored rows count from 0 again: with
    // first_position 70, the rows at 70 to 99 are stored as 0 to 29. The last arg call fills its
    // four places in one pass, so a "%1" inside a column name or the path isn't taken for a place
    // marker.
    con.execute(
        QStringLiteral("COPY (SELECT %1, (%2 - %3)::BIGINT AS %2%4 FROM %5 %6 ORDER BY %2) TO %7 (FORMAT parquet)")
            .arg(engine::LABEL_COL, engine::POS_COL)
            .arg(first_position)
            .arg(cols, table.quoted_name(), where, quote_literal(pq)));
  } catch (const Error& e) {
    // The engine's text names the temporary copy: the user reads the worksheet file instead, or, when the
    // temporary folder has no room, that folder (the worksheet's own may have room to spare).
    log_manager_glbl().get_logger().warning(QStringLiteral("Cannot save to %1: %2").arg(path, e.message()));
    const QString reason = SQLUtil::engine_reason(e.message(), path);
    // Room is checked for the temporary copy, not for the destination, because the engine was
    // writing there when it failed.
    if (SafeWrite::no_room(pq, e.message()))
      throw Error(
          SafeWrite::temp_failure(CorePaths::temp_folder() + QStringLiteral("/rows.parquet"), e.message(), path, true));
    throw Error(SafeWrite::failure(path, reason));
  }
  QFile f(pq);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(SafeWrite::failure(path, QStringLiteral("the rows could not be stored")));
  return f.readAll();
}

engine::TableHandlePtr table_from_parquet(const QByteArray& parquet, const QString& table_name, const QString& path) {
  // Straight in the temporary folder, so that a failure names that folder (the one without room), not a folder
  // of its own that is gone by the time the message is read.
  const QString pq =
      CorePaths::temp_folder() + QStringLiteral("/wsfile_%1.parquet").arg(QUuid::createUuid().toString(QUuid::Id128));
  // Set before the write, so a partly written copy is removed too. The copy is gone once the
  // function returns, so the resulting table must not need it any more.
  const auto remove = qScopeGuard([&] { QFile::remove(pq); });
  SafeWrite::write_temp(pq, parquet, path);
  auto& con = engine::Engine::instance().thread_connection();
  try {
    // The order by position is asked for explicitly, because a query without it promises no row
    // order.
    return engine::FileReader::sample_query(
               con,
               QStringLiteral("SELECT * FROM read_parquet(%1) ORDER BY %2").arg(quote_literal(pq), engine::POS_COL),
               table_name, {}, true)
        .table;
  } catch (const Error& e) {
    // The engine's reason speaks of the temporary copy and quotes the query: the log keeps it whole.
    log_manager_glbl().get_logger().warning(QStringLiteral("Cannot read %1: %2").arg(path, e.message()));
    // The user gets the short message naming the worksheet file, and the engine's reason travels
    // along as the error's second argument.
    throw Error(QStringLiteral("Cannot read %1: the saved rows are damaged").arg(path),
                SQLUtil::engine_reason(e.message(), path));
  }
}

// In-memory configurations of the steps after the load step (a join's right side).
QList<std::shared_ptr<InMemoryConnConf>> in_memory_confs(const QList<Step>& steps) {
  QList<std::shared_ptr<InMemoryConnConf>> out;
  // Starts at 1 because the load step comes first and its rows are stored as the data entry. Steps
  // without a connection, or with one of another kind, give a null pointer and are passed over.
  for (qsizetype i = 1; i < steps.size(); ++i) {
    const auto cc = steps[i].step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
    if (auto im = std::dynamic_pointer_cast<InMemoryConnConf>(cc)) out << im;
  }
  return out;
}

// The rows a file stores (as `parquet`) and the manifest's record of them.
QJsonObject stored_rows(const WsFileData& data, const QString& path, QByteArray& parquet) {
  const SamplingTechnique method = data.sampling_method;
  const qint64 total = data.table->row_count();
  // A sample size beyond the table is cut to the table and a negative one to 0; without a size, n
  // is the full count. For 100 rows, a size of 500 gives 100.
  const qint64 n = data.sample_size ? std::clamp<qint64>(*data.sample_size, 0, total) : total;
  QString where;
  if (method == SamplingTechnique::TOP)
    where = QStringLiteral("WHERE %1 < %2").arg(engine::POS_COL).arg(n);
  else if (method == SamplingTechnique::BOTTOM)
    where = QStringLiteral("WHERE %1 >= %2").arg(engine::POS_COL).arg(total - n);
  // Only BOTTOM starts past the first row. With 100 rows and a size of 30, the filter keeps
  // positions from 70 on and `first` is 70, so the stored positions run from 0 to 29.
  const qint64 first = method == SamplingTechnique::BOTTOM ? total - n : 0;
  parquet = table_as_parquet(*data.table, where, first, path);
  const bool all = method != SamplingTechnique::TOP && method != SamplingTechnique::BOTTOM;
  // The record keeps the size as it was asked for, not the clamped one: size 500 on 100 rows gives
  // sample_size 500 and stored_rows 100. Any technique but TOP and BOTTOM is recorded as ALL with
  // a null size.
  return QJsonObject{{"sampling_method", name(all ? SamplingTechnique::ALL : method)},
                     {"sample_size", all || !data.sample_size ? QJsonValue() : QJsonValue(*data.sample_size)},
                     {"stored_rows", all ? total : n},
                     {"total_rows", total}};
}

// The origins of a stored table's text columns (bytes as base64, nested values as JSON), by column name; none when
// it has none. Kept in the manifest by entry name, so that files written before open as they did.
QJsonObject origins_json(const engine::TableHandle& table) {
  QJsonObject out;
  const QHash<QString, QString> origins = table.origins();
  for (auto it = origins.cbegin(); it != origins.cend(); ++it) out.insert(it.key(), it.value());
  return out;
}

// Entries that are not strings, or are empty, are skipped, and when none are left the table is not
// touched. A file without recorded origins arrives here as an empty object.
void set_origins_of(engine::TableHandle& table, const QJsonObject& origins) {
  QHash<QString, QString> h;
  for (auto it = origins.constBegin(); it != origins.constEnd(); ++it)
    if (it.value().isString() && !it.value().toString().isEmpty()) h.insert(it.key(), it.value().toString());
  if (!h.isEmpty()) table.set_origins(h);
}

// The manifest of a worksheet file: its format, who saved it and when, its columns, where its rows are and the
// signatures of its steps and step records.
QJsonObject manifest_json(const WsFileContent& c, bool include_data, const QJsonObject& data_obj,
                          const QString& steps_signature, const QJsonObject& record_signatures,
                          const QJsonObject& column_origins) {
  QJsonArray columns;
  for (const auto& [name, dtype] : c.columns) columns << QJsonObject{{"name", name}, {"dtype", dtype}};
  QJsonObject manifest{{"format", "tavrix-worksheet"},
                       {"format_version", WsFile::FORMAT_VERSION},
                       {"app_version", CoreDef::APP_VERSION_FOR_WORKERS},
                       {"ws_uuid", c.ws_uuid},
                       {"name", c.name},
                       {"saved_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                       {"saved_by", core_conf_glbl().current_username.get()},
                       {"include_data", include_data},
                       {"row_count", c.row_count},
                       {"columns", columns},
                       {"data", include_data ? QJsonValue(data_obj) : QJsonValue()},
                       {"signature", steps_signature},
                       {"record_signatures", record_signatures}};
  // These keys are written only when there is something to say. On reading, a missing key gives an
  // empty object, which means the same as absent.
  if (!column_origins.isEmpty()) manifest.insert(QStringLiteral("column_origins"), column_origins);
  if (!c.autosave_of.isEmpty()) manifest.insert(QStringLiteral("autosave_of"), c.autosave_of);
  if (c.worker)
    manifest.insert(QStringLiteral("worker"),
                    QJsonObject{{"instance_id", c.worker->instance_id}, {"region", c.worker->region_key}});
  return manifest;
}

// The column views as col_view.json stores them, and back.
QJsonArray col_views_json(const QList<ColViewStat>& col_views) {
  QJsonArray views;
  for (const auto& v : col_views)
    views << QJsonObject{
        {"col_name", v.col_name}, {"view_index", v.view_index}, {"is_hidden", v.is_hidden}, {"width", v.width}};
  return views;
}

// A missing field falls back to an empty name, 0 or false instead of failing the whole read.
QList<ColViewStat> col_views_of(const QJsonArray& views) {
  QList<ColViewStat> out;
  for (const auto& v : views) {
    const QJsonObject o = v.toObject();
    ColViewStat s;
    s.col_name = o.value("col_name").toString();
    s.view_index = o.value("view_index").toInt();
    s.is_hidden = o.value("is_hidden").toBool();
    s.width = o.value("width").toInt();
    out << s;
  }
  return out;
}

}  // namespace

QByteArray WsFileActivityTexts::json_of(const QList<ActivityLog>& lines) {
  // The lock is held for the whole call, since lines_ and texts_ must stay matched index by index
  // and a second save could otherwise swap them in the middle of the comparison.
  const QMutexLocker lock(&mutex_);
  QList<QByteArray> texts;
  texts.reserve(lines.size());
  reused_ = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Lines are compared by place, not searched for. One line appended to a log of 200 reuses all
    // 200 texts, while a line dropped from the front shifts the rest, so texts are reused only
    // where neighbouring lines happen to be equal.
    if (i < lines_.size() && lines_[i] == lines[i]) {
      texts << texts_[i];
      ++reused_;
    } else {
      texts << activity_line_text(lines[i]);
    }
  }
  // Both lists are replaced together, also when the log became shorter, so texts of lines beyond
  // the new end are dropped.
  lines_ = lines;
  texts_ = texts;
  return activity_array(texts);
}

qsizetype WsFileActivityTexts::last_reused() const {
  const QMutexLocker lock(&mutex_);
  return reused_;
}

// Prepares the records, signatures, main rows and manifest before the archive is opened, so a
// failure in those steps leaves no half-written archive behind. From the opening on, any exception
// removes the temporary file and is passed on to the caller.
void WsFile::write(const QString& path, const WsFileContent& c, const WsFileData& data,
                   std::optional<unsigned> new_file_mode, WsFileActivityTexts* activity_texts) {
  SafeWrite::check_destination(path);
  const QString tmp = SafeWrite::temp_path(path);
  // A kill before the rename leaves the temporary named in the home's journal: the next start removes it.
  const WriteJournal::Entry journal(tmp, path);

  QJsonArray steps;
  for (const auto& s : c.steps) steps << s.to_dict();
  // The same buffer is signed and later stored. Serialising a second time for the archive would
  // make the signature depend on both runs giving identical bytes.
  const QByteArray steps_json = to_json(steps);
  // Every step record is signed, not only steps.json.
  QList<QPair<QString, QByteArray>> records;
  if (c.export_data_step) records << qMakePair(EXPORT_STEP_ENTRY, to_json(c.export_data_step->to_dict()));
  if (c.build_model_step) records << qMakePair(MODEL_STEP_ENTRY, to_json(c.build_model_step->to_dict()));
  if (!c.replaced_sorts.isEmpty()) {
    const auto list = [](const QList<Step>& steps) {
      QJsonArray a;
      for (const Step& s : steps) a << s.to_dict();
      return a;
    };
    // All replaced sorts go into one record under one signature, in the order of the list, so they
    // are accepted or refused together on reading.
    QJsonArray sorts;
    for (const WsFileReplacedSort& r : c.replaced_sorts)
      sorts << QJsonObject{{"before", list(r.before)}, {"after", list(r.after)}};
    records << qMakePair(REPLACED_SORTS_ENTRY, to_json(sorts));
  }
  QJsonObject record_signatures;
  for (const auto& [entry, bytes] : records) record_signatures.insert(entry, record_signature_of(entry, bytes));

  QByteArray parquet;
  // Fills `parquet` as well as returning the description. Without a table both stay empty, and the
  // manifest then says include_data false with null data.
  const QJsonObject data_obj = data.table ? stored_rows(data, path, parquet) : QJsonObject();
  // A join replays correctly only against its whole right data, so those frames are stored whole.
  QList<QPair<QString, engine::TableHandlePtr>> frames;
  QJsonObject column_origins;
  if (data.table) {
    auto& eng = engine::Engine::instance();
    // Frames are collected only when rows are stored, because reading restores them only along
    // with the rows. The frame id gives the entry name, which ties a frame to its step again on
    // reading.
    for (const auto& im : in_memory_confs(c.steps))
      if (im->df())
        frames << qMakePair(QStringLiteral("frames/%1.parquet").arg(im->frame_id()),
                            eng.table_of(eng.thread_connection(), *im->df()));
    if (const QJsonObject o = origins_json(*data.table); !o.isEmpty()) column_origins.insert(DATA_ENTRY, o);
    for (const auto& [entry, table] : frames)
      if (const QJsonObject o = origins_json(*table); !o.isEmpty()) column_origins.insert(entry, o);
  }
  // Both branches build the text with the same two helpers, so the cache changes the work done and
  // not the bytes.
  QByteArray activity;
  if (activity_texts) {
    activity = activity_texts->json_of(c.activity);
  } else {
    QList<QByteArray> texts;
    for (const ActivityLog& line : c.activity) texts << activity_line_text(line);
    activity = activity_array(texts);
  }
  const QJsonObject manifest =
      manifest_json(c, data.table != nullptr, data_obj, signature_of(steps_json), record_signatures, column_origins);

  try {
    // The archive goes through a file of ours, so that a failed write can name its cause.
    QFile out(tmp);
    QuaZip zip(&out);
    if (!zip.open(QuaZip::mdCreate))
      throw Error(SafeWrite::failure(path, write_reason(out, QStringLiteral("the file could not be created")), tmp));
    add_entry(zip, QStringLiteral("manifest.json"), to_json(manifest), false, path, out);
    add_entry(zip, QStringLiteral("steps.json"), steps_json, false, path, out);
    add_entry(zip, QStringLiteral("sampling.json"), to_json(c.sampling.to_json()), false, path, out);
    add_entry(zip, QStringLiteral("activity.json"), activity, false, path, out);
    add_entry(zip, QStringLiteral("col_view.json"), to_json(col_views_json(c.col_views)), false, path, out);
    for (const auto& [entry, bytes] : records) add_entry(zip, entry, bytes, false, path, out);
    // The main rows were converted earlier, but each frame is converted only as it is added, so
    // the Parquet bytes of just one frame are in memory at a time.
    if (data.table) {
      add_entry(zip, DATA_ENTRY, parquet, true, path, out);
      for (const auto& [entry, table] : frames)
        add_entry(zip, entry, table_as_parquet(*table, {}, 0, path), true, path, out);
    }
    // Closing writes the ZIP central directory, without which the archive can't be opened, so its
    // error is checked along with that of the file beneath.
    zip.close();
    // Buffered bytes reach the disk at the close: a full disk may show only there.
    if (out.isOpen()) out.close();
    if (zip.getZipError() != 0 || out.error() != QFileDevice::NoError)
      throw Error(SafeWrite::failure(path, write_reason(out, QStringLiteral("the file could not be written")), tmp));
  } catch (...) {
    // `zip` and `out` belong to the try block and are already destroyed here, so the file is
    // closed before it is removed; some systems refuse to delete an open file.
    QFile::remove(tmp);
    throw;
  }
  // Reached only with a complete and closed archive, as everything above wrote to the temporary
  // name. The journal entry is still alive here, so it covers this step too.
  SafeWrite::commit(tmp, path, new_file_mode);
}

// Checks the format and version before it touches other parts, then reads the steps, the settings
// and the optional records, and the rows last, since the frames need the steps they belong to. Any
// failure throws, so a caller never gets a partly filled result.
WsFile::ReadResult WsFile::read(const QString& path, const QString& table_name, bool with_rows) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) throw Error(QStringLiteral("\"%1\" is not a Tavrix worksheet file").arg(path));
  ReadResult out;
  // Read as optional so that a foreign ZIP file gets the message below instead of one about a
  // missing entry.
  const QByteArray manifest_bytes = read_entry(zip, QStringLiteral("manifest.json"), path, false);
  if (manifest_bytes.isEmpty())
    throw Error(QStringLiteral("\"%1\" is not a Tavrix worksheet file: it has no manifest").arg(path));
  out.manifest = parse(manifest_bytes, path, QStringLiteral("manifest.json")).object();
  if (out.manifest.value("format").toString() != QLatin1String("tavrix-worksheet"))
    throw Error(QStringLiteral("\"%1\" is not a Tavrix worksheet file").arg(path));
  // A file without a version reads as 0 and is accepted; with FORMAT_VERSION at 1, a file marked 2
  // is refused.
  if (out.manifest.value("format_version").toInt() > FORMAT_VERSION)
    throw Error(QStringLiteral("This worksheet file was written by a newer version"));

  const QByteArray steps_json = read_entry(zip, QStringLiteral("steps.json"), path, true);
  const bool signed_here = signature_matches(out.manifest.value("signature").toString(), steps_json);
  // The setting lifts only the signature condition. The code below clears the flag and never sets
  // it, so a step that from_dict returns as untrusted stays so even under "always".
  const bool always = core_conf_glbl().security__code_from_files.get() == QLatin1String("always");
  for (const auto& v : parse(steps_json, path, QStringLiteral("steps.json")).array()) {
    Step s = Step::from_dict(v.toObject());
    if (s.carries_code() && !signed_here && !always) s.trusted = false;
    out.content.steps << s;
  }
  // Later code relies on the first step being the load step; in_memory_confs, for one, skips it
  // without looking.
  if (out.content.steps.isEmpty() || !StepType_is_load_step(out.content.steps.first().step_type))
    throw Error(QStringLiteral("Cannot read %1: the worksheet has no load step").arg(path));
  out.content.ws_uuid = out.manifest.value("ws_uuid").toString();
  out.content.name = out.manifest.value("name").toString();
  out.content.row_count = out.manifest.value("row_count").toInteger();
  out.content.autosave_of = out.manifest.value("autosave_of").toObject();
  const QJsonObject worker = out.manifest.value("worker").toObject();
  const QString instance_id = worker.value("instance_id").toString();
  const QString region_key = worker.value("region").toString();
  // Half a record is of no use, so the worker is set only when both the instance and the region
  // are there.
  if (!instance_id.isEmpty() && !region_key.isEmpty()) out.content.worker = WsFileWorker{instance_id, region_key};
  out.content.sampling = SamplingSettings::from_json(
      parse(read_entry(zip, QStringLiteral("sampling.json"), path, true), path, "sampling.json").object());
  for (const auto& a :
       parse(read_entry(zip, QStringLiteral("activity.json"), path, true), path, "activity.json").array())
    out.content.activity << ActivityLog::from_json(a.toObject());
  // Unlike sampling.json and activity.json, this entry may be missing, which leaves the list of
  // column views empty.
  const QByteArray views = read_entry(zip, QStringLiteral("col_view.json"), path, false);
  if (!views.isEmpty()) out.content.col_views = col_views_of(parse(views, path, "col_view.json").array());
  // A record counts as signed only with its own matching signature (files written before carry none).
  const QJsonObject record_signatures = out.manifest.value("record_signatures").toObject();
  // Gives no step when the entry is missing or empty. The signature is looked up by entry name and
  // checked with that name in the signed bytes, so the signature of steps.json has no bearing
  // here.
  auto read_record = [&](const QString& entry) -> std::optional<Step> {
    const QByteArray bytes = read_entry(zip, entry, path, false);
    if (bytes.isEmpty()) return std::nullopt;
    Step s = Step::from_dict(parse(bytes, path, entry).object());
    const bool covered = signature_matches(record_signatures.value(entry).toString(), record_bytes(entry, bytes));
    if (s.carries_code() && !covered && !always) s.trusted = false;
    return s;
  };
  out.content.export_data_step = read_record(EXPORT_STEP_ENTRY);
  out.content.build_model_step = read_record(MODEL_STEP_ENTRY);
  if (const QByteArray sorts = read_entry(zip, REPLACED_SORTS_ENTRY, path, false); !sorts.isEmpty()) {
    // One check serves the whole list: when it fails, each step with code in each `before` and
    // `after` loses its trusted flag, unless the setting is "always".
    const bool covered = signature_matches(record_signatures.value(REPLACED_SORTS_ENTRY).toString(),
                                           record_bytes(REPLACED_SORTS_ENTRY, sorts));
    const auto list = [&](const QJsonValue& v) {
      QList<Step> steps;
      for (const QJsonValue& d : v.toArray()) {
        Step s = Step::from_dict(d.toObject());
        if (s.carries_code() && !covered && !always) s.trusted = false;
        steps << s;
      }
      return steps;
    };
    for (const QJsonValue& r : parse(sorts, path, REPLACED_SORTS_ENTRY).array())
      out.content.replaced_sorts << WsFileReplacedSort{list(r.toObject().value("before")),
                                                       list(r.toObject().value("after"))};
  }

  // With with_rows false, has_data stays false even for a file that does hold rows; the manifest's
  // include_data still tells whether it does.
  const QByteArray parquet = with_rows ? read_entry(zip, DATA_ENTRY, path, false) : QByteArray();
  if (!parquet.isEmpty()) {
    // Text columns standing for bytes or nested values take their origin back (files written before keep none).
    const QJsonObject column_origins = out.manifest.value("column_origins").toObject();
    out.table = table_from_parquet(parquet, table_name, path);
    set_origins_of(*out.table, column_origins.value(DATA_ENTRY).toObject());
    out.has_data = true;
    auto& eng = engine::Engine::instance();
    // The configurations are shared with the steps in out.content, so setting a frame on one here
    // also gives it to the step that is returned.
    for (const auto& im : in_memory_confs(out.content.steps)) {
      const QString entry = QStringLiteral("frames/%1.parquet").arg(im->frame_id());
      const QByteArray frame = read_entry(zip, entry, path, false);
      // A frame that is not in the file is no error: the step's configuration simply gets no data
      // from here.
      if (frame.isEmpty()) continue;
      // Each frame gets a fresh table name from the engine, while the main rows take the name the
      // caller chose.
      auto t = table_from_parquet(frame, eng.new_table_name(QStringLiteral("f")), path);
      set_origins_of(*t, column_origins.value(entry).toObject());
      im->set_df(DataFrame::from_table(t));
    }
  }
  return out;
}

}  // namespace tavrixcore
