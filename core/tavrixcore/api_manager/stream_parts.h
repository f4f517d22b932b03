#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/wire_codec.h"

namespace tavrixcore {

// A message a worker sends before its final answer to a streamed request: its type is the part's record name,
// its body the part's fields, and it is always followed by more.
template <class P>
struct StreamPart {
  WireEnvelope envelope(qint64 request_id, const QByteArray& payload = {}, const QString& payload_kind = {}) const {
    WireEnvelope env;
    env.id = request_id;
    env.type = P::layout().type_name;
    env.body = P::layout().write(static_cast<const P&>(*this));
    env.payload = payload;
    env.payload_kind = payload_kind;
    env.more = true;
    return env;
  }
  // The part an envelope carries; none for a message of another kind.
  static std::optional<P> from(const WireEnvelope& env) {
    if (env.type != P::layout().type_name) return std::nullopt;
    P p;
    P::layout().read(p, env.body);
    return p;
  }
};

// One piece of a file a download streams; the payload holds the file's bytes from offset on.
struct FileChunk : StreamPart<FileChunk> {
  QString path;       // below the request's cut: where the file goes in the target folder
  QString node_path;  // the file as the worker lists it
  qint64 offset = 0;
  qint64 size = 0;   // of the whole file
  double mtime = 0;  // seconds since the epoch
  bool last = false;
  static const RecordLayout<FileChunk>& layout();
};

// One file a copy between worker files and object storage has done, or left alone as unmodified.
struct CopyProgress : StreamPart<CopyProgress> {
  QString path;
  qint64 length = 0;
  bool skipped = false;
  static const RecordLayout<CopyProgress>& layout();
};

// A sign of life of a long answered write, so the caller's silence limit does not end it.
struct Progress : StreamPart<Progress> {
  QString msg;
  static const RecordLayout<Progress>& layout();
};

}  // namespace tavrixcore
