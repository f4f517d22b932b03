/*
 * Packs envelopes into binary messages, unpacks and checks them, and builds the standard refusals
 * and failures. A message is a 4-byte little-endian length, that many bytes of compact JSON, then
 * the raw payload. On a byte stream frame_stream() puts a second length in front of the whole
 * message, and StreamDeframer strips it again before decode() sees the message. For logging,
 * redacted_text() masks secrets, and register_secrets() hands secret values to the log manager.
 */
#include "tavrixcore/api_manager/wire_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QtEndian>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::wire {

namespace {

// The caller must have checked that four bytes are present from `at` on; nothing is checked here.
quint32 read_u32(const QByteArray& b, qint64 at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
}

QByteArray u32_bytes(quint32 v) {
  QByteArray out(4, '\0');
  qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(out.data()));
  return out;
}

QJsonObject envelope_json(const WireEnvelope& env) {
  QJsonObject o;
  o.insert("v", env.v);
  o.insert("id", env.id);
  o.insert("type", env.type);
  o.insert("body", env.body);
  // Without a payload kind the key is still written, as null, which decode() accepts as no kind.
  o.insert("payload", env.payload_kind.isEmpty() ? QJsonValue() : QJsonValue(env.payload_kind));
  o.insert("more", env.more);
  if (!env.frames.isEmpty()) o.insert("frames", env.frames);
  return o;
}

}  // namespace

// With 90 bytes of JSON the prefix is 5A 00 00 00 and the payload starts at byte 94.
QByteArray encode(const WireEnvelope& env) {
  const QByteArray json = QJsonDocument(envelope_json(env)).toJson(QJsonDocument::Compact);
  return u32_bytes(static_cast<quint32>(json.size())) + json + env.payload;
}

// Checks run from the outside in, each length before the bytes it covers are read, and any breach
// throws InvalidInputError.
WireEnvelope decode(const QByteArray& message) {
  if (message.size() < 4) throw InvalidInputError(QStringLiteral("Truncated message (%1 bytes)").arg(message.size()));
  if (message.size() > MAX_MESSAGE_BYTES) throw InvalidInputError(QStringLiteral("Message too large"));
  // Held in 64 bits so that adding 4 below cannot wrap around.
  const qint64 len = read_u32(message, 0);
  if (len > MAX_ENVELOPE_BYTES) throw InvalidInputError(QStringLiteral("Message envelope too large"));
  // A 10-byte message whose prefix says 20 fails here, since 24 > 10; the error reports 20 bytes
  // expected and 6 received.
  if (4 + len > message.size())
    throw InvalidInputError(
        QStringLiteral("Truncated message: envelope of %1 bytes, %2 received").arg(len).arg(message.size() - 4));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(message.mid(4, len), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    throw InvalidInputError(QStringLiteral("Malformed message envelope: %1").arg(err.errorString()));
  const QJsonObject o = doc.object();
  // The body may be left out, which gives an empty object, but a null body is refused.
  if (!o.value("v").isDouble() || !o.value("id").isDouble() || !o.value("type").isString() ||
      !(o.value("body").isObject() || o.value("body").isUndefined()))
    throw InvalidInputError(QStringLiteral("Malformed message envelope: missing v, id, type or body"));
  WireEnvelope env;
  env.v = o.value("v").toInt();
  env.id = static_cast<qint64>(o.value("id").toDouble());
  env.type = o.value("type").toString();
  env.body = o.value("body").toObject();
  env.more = o.value("more").toBool(false);
  env.frames = o.value("frames").toArray();
  const QJsonValue pk = o.value("payload");
  if (pk.isString()) {
    env.payload_kind = pk.toString();
    if (env.payload_kind != QLatin1String("tvxf") && env.payload_kind != QLatin1String("bytes"))
      throw InvalidInputError(QStringLiteral("Malformed message envelope: unknown payload kind"));
  } else if (!pk.isNull() && !pk.isUndefined()) {
    throw InvalidInputError(QStringLiteral("Malformed message envelope: payload"));
  }
  env.payload = message.mid(4 + len);
  if (env.payload_kind.isEmpty() && !env.payload.isEmpty())
    throw InvalidInputError(QStringLiteral("Malformed message: payload bytes without a payload kind"));
  qint64 frame_total = 0;
  for (const QJsonValue& f : env.frames) {
    // A missing or non-numeric length becomes -1 and so fails the same test as a negative one.
    const qint64 l = static_cast<qint64>(f.toObject().value("length").toDouble(-1));
    if (l < 0 || !f.toObject().value("frame_id").isString())
      throw InvalidInputError(QStringLiteral("Malformed message envelope: frames"));
    frame_total += l;
  }
  // Frames of 100 and 50 bytes need a payload of at least 150; a longer one passes.
  if (frame_total > env.payload.size())
    throw InvalidInputError(QStringLiteral("Truncated message: frames longer than the payload"));
  return env;
}

// Returns 0 instead of throwing when no id can be read, so a caller can still find the id of a
// message that decode() refuses for its content.
qint64 peek_id(const QByteArray& message) {
  if (message.size() < 4) return 0;
  const qint64 len = read_u32(message, 0);
  if (len > MAX_ENVELOPE_BYTES || 4 + len > message.size()) return 0;
  const QJsonDocument doc = QJsonDocument::fromJson(message.mid(4, len));
  return static_cast<qint64>(doc.object().value("id").toDouble(0));
}

// The body is taken by value because op_result is added to it, replacing an entry of that name.
// The version keeps the envelope's default.
WireEnvelope response(qint64 request_id, const QString& type, const OPResult& result, QJsonObject body) {
  WireEnvelope env;
  env.id = request_id;
  env.type = type;
  body.insert("op_result", result.to_json());
  env.body = body;
  return env;
}

// Refusals use the generic Response type, as the request has no known reply type of its own.
WireEnvelope unknown_type_response(qint64 request_id, const QString& type) {
  return response(
      request_id, Response().type_name(),
      OPResult::fail(QStringLiteral("Unknown request type %1").arg(type), {}, OPResultErrorCode::NOT_SUPPORTED));
}

QString version_refusal(int version) {
  return QStringLiteral("Cloud Worker protocol version %1 is not supported").arg(version);
}

WireEnvelope version_response(qint64 request_id, int version) {
  return response(request_id, Response().type_name(),
                  OPResult::fail(version_refusal(version), {}, OPResultErrorCode::NOT_SUPPORTED));
}

WireEnvelope malformed_response(qint64 request_id, const QString& reason) {
  return response(request_id, Response().type_name(),
                  OPResult::fail(QStringLiteral("Malformed request"), reason, OPResultErrorCode::INVALID_INPUT));
}

OPResult connection_failure(const QString& reason, bool not_found) {
  const QString details = QStringLiteral("WebSocketBadStatusException: %1").arg(reason);
  // Tested before the 401 text, so not_found decides even when the reason mentions both.
  if (not_found)
    return OPResult::fail(QStringLiteral("The Cloud Worker does not know this worker process (404)"),
                          details + QStringLiteral(" (404)"), OPResultErrorCode::NOT_FOUND);
  if (reason.contains(QLatin1String("401"))) {
    OPResult r = OPResult::fail(
        QStringLiteral("The Cloud Worker refused the application's worker token (401 Unauthorized): sign in to its "
                       "service again"),
        details, OPResultErrorCode::WEBS_ERROR);
    // The flag sets a refused token apart from other failures with the same WEBS_ERROR code.
    r.is_unauthorized = true;
    return r;
  }
  return OPResult::fail(QStringLiteral("Could not connect to the Cloud Worker"), details,
                        OPResultErrorCode::WEBS_ERROR);
}

OPResult result_of(const WireEnvelope& env) {
  const QJsonValue v = env.body.value("op_result");
  if (!v.isObject())
    return OPResult::fail(QStringLiteral("The Cloud Worker sent an answer without a result"), env.type,
                          OPResultErrorCode::INTERNAL);
  return OPResult::from_json(v.toObject());
}

QByteArray frame_stream(const QByteArray& message) { return u32_bytes(static_cast<quint32>(message.size())) + message; }

// Takes bytes in pieces of any size and returns the messages completed so far. If 17 bytes are
// buffered and the first length is 10, one message comes out, `at` becomes 14 and the last 3 bytes
// wait for the next call.
QList<QByteArray> StreamDeframer::feed(const QByteArray& bytes) {
  buf_.append(bytes);
  QList<QByteArray> out;
  qint64 at = 0;
  while (buf_.size() - at >= 4) {
    const qint64 len = read_u32(buf_, at);
    // Tested before waiting for the data, so an oversized length is refused at once instead of
    // letting the buffer grow toward it.
    if (len > MAX_MESSAGE_BYTES) {
      buf_.clear();
      throw InvalidInputError(QStringLiteral("Stream message too large"));
    }
    if (buf_.size() - at - 4 < len) break;
    out.append(buf_.mid(at + 4, len));
    at += 4 + len;
  }
  // Used bytes are removed once after the loop, which spares shifting the rest for each message.
  if (at > 0) buf_.remove(0, at);
  return out;
}

namespace {

// Matches parts of names in any letter case, so "accessToken" counts as secret, then falls back on
// the shared secret_fields list.
bool is_secret_name(const QString& key) {
  static const char* const parts[] = {"token", "password", "secret", "key_pem", "private"};
  for (const char* p : parts)
    if (key.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
  return secret_fields::is_secret_key(key);
}

// Text values under secret names replaced by "***", at any depth; texts longer than max_chars cut to it.
QJsonValue without_secrets(const QJsonValue& v, qsizetype max_chars) {
  if (v.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : v.toArray()) out.append(without_secrets(item, max_chars));
    return out;
  }
  // A negative max_chars turns cutting off; masking still applies.
  if (v.isString() && max_chars >= 0) {
    const QString text = v.toString();
    return text.size() > max_chars ? QJsonValue(text.left(max_chars)) : v;
  }
  if (!v.isObject()) return v;
  QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    // Masking is tried before the recursive call, which would only shorten the text and leave its
    // start readable.
    if (it.value().isString() && is_secret_name(it.key()))
      it.value() = QStringLiteral("***");
    else if (it.value().isObject() || it.value().isArray() || it.value().isString())
      it.value() = without_secrets(it.value(), max_chars);
  }
  return o;
}

}  // namespace

// Redacts in two steps: by key name in the JSON body, then by the log manager over the finished
// text. Payload bytes never appear, only their kind. The limit is compared with QString::size(),
// and a negative one means no limit.
QString redacted_text(const WireEnvelope& env, qint64 max_bytes) {
  WireEnvelope shown = env;
  shown.body = without_secrets(env.body, max_bytes).toObject();
  QString text = QString::fromUtf8(QJsonDocument(envelope_json(shown)).toJson(QJsonDocument::Compact));
  // Cut first, so that a large answer costs no more than the logged part. The margin keeps a secret that
  // straddles the cut whole for the redaction.
  constexpr qsizetype margin = 4096;
  const bool cut = max_bytes >= 0 && text.size() > max_bytes;
  // With a limit of 1000 and a text of 9000, 5096 characters are redacted, then cut to 1000 and
  // followed by "...".
  if (cut) text.truncate(max_bytes + margin);
  text = log_manager_glbl().redact(text);
  if (cut) text = text.left(max_bytes) + QStringLiteral("...");
  return text;
}

// Walks objects and arrays at any depth and registers each non-empty text under a secret field
// name for redaction. It goes by is_secret_field(), not by the wider name test used for masking.
void register_secrets(const QJsonValue& body) {
  if (body.isArray()) {
    for (const QJsonValue& v : body.toArray()) register_secrets(v);
    return;
  }
  if (!body.isObject()) return;
  const QJsonObject o = body.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (it.value().isString() && secret_fields::is_secret_field(it.key())) {
      const QString v = it.value().toString();
      if (!v.isEmpty()) log_manager_glbl().add_redaction(v);
    } else {
      // Plain texts and numbers also land here and end the recursion at the isObject() test.
      register_secrets(it.value());
    }
  }
}

}  // namespace tavrixcore::wire
