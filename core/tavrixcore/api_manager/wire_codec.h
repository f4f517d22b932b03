#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// One message of the Cloud Worker protocol: a u32 little-endian JSON length, the JSON envelope
// {"v", "id", "type", "body", "payload", "more", "frames"}, then the payload bytes (if any).
struct WireEnvelope {
  int v = 1;
  qint64 id = 0;
  QString type;
  QJsonObject body;
  QString payload_kind;  // "tvxf", "bytes" or "" (none)
  QByteArray payload;
  bool more = false;
  QJsonArray frames;  // [{"frame_id", "length"}] of TVXF frames in the payload
};

namespace wire {

inline constexpr int PROTOCOL_VERSION = 1;
inline constexpr qint64 MAX_ENVELOPE_BYTES = 64LL * 1024 * 1024;
inline constexpr qint64 MAX_MESSAGE_BYTES = 512LL * 1024 * 1024;
inline constexpr qint64 CHUNK_BYTES = 1024 * 1024;

QByteArray encode(const WireEnvelope& env);
// Throws InvalidInputError for a truncated, oversized or malformed message. The version is not checked here.
WireEnvelope decode(const QByteArray& message);
// The id of a message that may not decode, 0 when it cannot be read.
qint64 peek_id(const QByteArray& message);

// A response to `request_id` carrying `result` in its body (plus the given fields).
WireEnvelope response(qint64 request_id, const QString& type, const OPResult& result, QJsonObject body = {});
// The generic failure answers of a peer.
WireEnvelope unknown_type_response(qint64 request_id, const QString& type);
WireEnvelope version_response(qint64 request_id, int version);
WireEnvelope malformed_response(qint64 request_id, const QString& reason);
QString version_refusal(int version);  // "Cloud Worker protocol version N is not supported"

// The failure a caller sees when the connection cannot be used; details carry the marker
// "WebSocketBadStatusException: <reason>". A handshake answered 404 is NOT_FOUND with "404" in details.
OPResult connection_failure(const QString& reason, bool not_found = false);
OPResult result_of(const WireEnvelope& env);  // the body's op_result (failure when missing)

// Length-prefixed messages on a byte stream (daemon <-> worker pipes).
QByteArray frame_stream(const QByteArray& message);
class StreamDeframer {
 public:
  // Appends bytes; returns the complete messages. Throws InvalidInputError for an oversized length.
  QList<QByteArray> feed(const QByteArray& bytes);

 private:
  QByteArray buf_;
};

// The envelope's JSON with secret-looking values hidden, cut to max_bytes, for traffic logs.
QString redacted_text(const WireEnvelope& env, qint64 max_bytes);
// Registers for log redaction every text value held under a secret field name (password, aws_secret_access_key,
// ...) anywhere in a message body, so that nothing logged afterwards shows them.
void register_secrets(const QJsonValue& body);

}  // namespace wire
}  // namespace tavrixcore
