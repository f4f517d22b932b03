/*
 * Reads a model folder's files: a log in resumable chunks, a file's SHA-256 as hex, and the JSON
 * definition as an object. It also holds the process-wide locator that prediction steps use to
 * find a model, guarded by a mutex. The file readers share no state and open their file anew on
 * each call.
 */
#include "tavrixcore/python/model_files.h"

#include <QFile>
#include <QJsonDocument>
#include <memory>
#include <mutex>

#include <openssl/evp.h>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
std::mutex g_mutex;
ModelFiles::Locator g_locator;
}  // namespace

ModelFiles::LogChunk ModelFiles::log_chunk(const QString& path, qint64 from, bool all) {
  LogChunk out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // A log that cannot be opened keeps the caller's position, so a later call can go on from
    // there.
    out.next = std::max<qint64>(0, from);
    return out;
  }
  const qint64 size = f.size();
  from = std::max<qint64>(0, from);
  if (from >= size) {
    out.next = size;
    return out;
  }
  if (from > 0) {
    // The byte before `from` tells whether a line starts there. In "ab\ncd\n", position 3 follows
    // a line feed and stays; position 1 follows 'a', so the loop skips to 3.
    f.seek(from - 1);
    char prev = 0;
    if (f.getChar(&prev) && prev != '\n') {
      // Not at a line start: the rest of that line was already reported or is not ours to split.
      while (f.getChar(&prev) && prev != '\n') {
      }
      from = f.pos();
      if (from >= size) {
        out.next = size;
        return out;
      }
    }
  }
  f.seek(from);
  const QByteArray bytes = f.read(size - from);
  // Without any line feed lastIndexOf gives -1, so end is 0: no text, and next stays at `from`
  // until the line is complete. For "ab\ncd" read from 0, end is 3, or 5 with `all`.
  const qsizetype end = all ? bytes.size() : bytes.lastIndexOf('\n') + 1;
  out.text = bytes.left(end);
  out.next = from + end;
  return out;
}

QString ModelFiles::sha256_of_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
  // OpenSSL's SHA-256 is several times faster than Qt's on model files of hundreds of megabytes.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw Error(QStringLiteral("Could not start a SHA-256 digest of %1").arg(path));
  // Blocks of 1 MiB keep memory use independent of the file's size. Only the n bytes just read are
  // hashed, since the rest of the block is stale or uninitialized.
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(block.data(), block.size());
    if (n < 0) throw Error(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), block.constData(), static_cast<size_t>(n));
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), static_cast<int>(len)).toHex());
}

QJsonObject ModelFiles::read_model_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  // Text that does not parse gives a null document, so this one test rejects broken JSON as well
  // as a top-level array.
  if (!doc.isObject()) throw InvalidInputError(QStringLiteral("%1 is not a model definition").arg(path));
  return doc.object();
}

void ModelFiles::set_locator(Locator locator) {
  std::lock_guard g(g_mutex);
  g_locator = std::move(locator);
}

ModelFiles::Locator ModelFiles::locator() {
  std::lock_guard g(g_mutex);
  // Returns a copy, so the caller runs the locator without holding the mutex, and a later
  // set_locator() does not affect a call under way.
  return g_locator;
}

}  // namespace tavrixcore
