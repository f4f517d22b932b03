#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/errors.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Instrumented builds run several times slower; a quadratic pass over a megabyte still takes far longer.
constexpr qint64 LINEAR_LIMIT_MS = 1000;
#else
constexpr qint64 LINEAR_LIMIT_MS = 100;
#endif

using namespace tavrixcore;

namespace {

QByteArray u32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()));
  return b;
}

QByteArray with_json(const QByteArray& json, const QByteArray& payload = {}) {
  return u32(json.size()) + json + payload;
}

WireEnvelope sample() {
  WireEnvelope e;
  e.id = 17;
  e.type = QStringLiteral("GetDFRequest");
  e.body = QJsonObject{{"sample_size_app", 100}, {"text", QStringLiteral("ä \"quoted\"")}};
  return e;
}

}  // namespace

class TestWireCodec : public QObject {
  Q_OBJECT
 private slots:
  void round_trip_keeps_every_field() {
    WireEnvelope e = sample();
    e.payload_kind = QStringLiteral("tvxf");
    e.payload = QByteArray("\x00\x01TVXF-bytes", 12);
    e.frames = QJsonArray{QJsonObject{{"frame_id", "f1"}, {"length", 12}}};
    e.more = true;
    const WireEnvelope d = wire::decode(wire::encode(e));
    QCOMPARE(d.v, 1);
    QCOMPARE(d.id, 17);
    QCOMPARE(d.type, e.type);
    QCOMPARE(d.body, e.body);
    QCOMPARE(d.payload_kind, e.payload_kind);
    QCOMPARE(d.payload, e.payload);
    QCOMPARE(d.frames, e.frames);
    QVERIFY(d.more);
    QCOMPARE(wire::peek_id(wire::encode(e)), 17);
  }

  void mutated_messages_are_refused_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray good = wire::encode(sample());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("three bytes") << good.left(3);
    QTest::newRow("truncated envelope") << good.left(good.size() - 5);
    QTest::newRow("length beyond the limit") << u32(0x7fffffff) + QByteArray("{}");
    QTest::newRow("not JSON") << with_json("{\"v\":1,");
    QTest::newRow("JSON array") << with_json("[1,2]");
    QTest::newRow("no type") << with_json(R"({"v":1,"id":3,"body":{}})");
    QTest::newRow("id as text") << with_json(R"({"v":1,"id":"3","type":"X","body":{}})");
    QTest::newRow("body not an object") << with_json(R"({"v":1,"id":3,"type":"X","body":[]})");
    QTest::newRow("unknown payload kind") << with_json(R"({"v":1,"id":3,"type":"X","body":{},"payload":"zip"})", "abc");
    QTest::newRow("payload bytes without kind") << with_json(R"({"v":1,"id":3,"type":"X","body":{}})", "abc");
    QTest::newRow("frames longer than the payload") << with_json(
        R"({"v":1,"id":3,"type":"X","body":{},"payload":"tvxf","frames":[{"frame_id":"a","length":9}]})", "abc");
    QTest::newRow("frame without id") << with_json(
        R"({"v":1,"id":3,"type":"X","body":{},"payload":"tvxf","frames":[{"length":1}]})", "abc");
  }
  void mutated_messages_are_refused() {
    QFETCH(QByteArray, message);
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, wire::decode(message));
  }

  void other_version_decodes_for_the_refusal() {
    const WireEnvelope d = wire::decode(with_json(R"({"v":2,"id":5,"type":"HeartBeatRequest","body":{}})"));
    QCOMPARE(d.v, 2);
    const WireEnvelope r = wire::version_response(d.id, d.v);
    const OPResult res = wire::result_of(r);
    QVERIFY(!res.success);
    QCOMPARE(res.msg, QStringLiteral("Cloud Worker protocol version 2 is not supported"));
    QCOMPARE(r.id, 5);
  }

  void failure_mapping() {
    const OPResult unknown = wire::result_of(wire::unknown_type_response(4, QStringLiteral("NoSuchRequest")));
    QCOMPARE(unknown.error_code, OPResultErrorCode::NOT_SUPPORTED);
    QVERIFY(unknown.msg.contains(QLatin1String("NoSuchRequest")));
    const OPResult refused = wire::connection_failure(QStringLiteral("401 Unauthorized"));
    QCOMPARE(refused.error_code, OPResultErrorCode::WEBS_ERROR);
    QVERIFY(refused.details.contains(QLatin1String("WebSocketBadStatusException")));
    // The refusal names the credential and asks for a new sign-in.
    QVERIFY(refused.is_unauthorized);
    QVERIFY2(refused.msg.contains(QLatin1String("refused the application's worker token")), qPrintable(refused.msg));
    const OPResult gone = wire::connection_failure(QStringLiteral("404 Not Found"), true);
    QCOMPARE(gone.error_code, OPResultErrorCode::NOT_FOUND);
    QVERIFY(gone.details.contains(QLatin1String("404")));
    QCOMPARE(wire::result_of(WireEnvelope()).error_code, OPResultErrorCode::INTERNAL);
  }

  void stream_deframer_splits_and_joins() {
    const QByteArray a = wire::encode(sample());
    WireEnvelope e2 = sample();
    e2.id = 18;
    const QByteArray b = wire::encode(e2);
    const QByteArray stream = wire::frame_stream(a) + wire::frame_stream(b) + wire::frame_stream(QByteArray());
    wire::StreamDeframer d;
    QList<QByteArray> got;
    for (qsizetype i = 0; i < stream.size(); i += 7) got += d.feed(stream.mid(i, 7));
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0], a);
    QCOMPARE(got[1], b);
    QVERIFY(got[2].isEmpty());
    wire::StreamDeframer bad;
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, bad.feed(u32(0xffffffff)));
  }

  void traffic_text_hides_secrets() {
    WireEnvelope e = sample();
    e.body.insert("target_token", QStringLiteral("abcdef0123456789"));
    e.body.insert("conn", QJsonObject{{"password", "hunter22-secret"}});
    const QString text = wire::redacted_text(e, 100000);
    QVERIFY(!text.contains(QLatin1String("abcdef0123456789")));
    QVERIFY(!text.contains(QLatin1String("hunter22-secret")));
    QVERIFY(text.contains(QLatin1String("GetDFRequest")));
    QVERIFY(wire::redacted_text(e, 10).size() <= 13);
  }

  // A large answer costs only its logged part; secrets after or across the cut stay hidden.
  void traffic_text_of_a_large_answer() {
    WireEnvelope e = sample();
    QString rows;
    rows.reserve(4 * 1024 * 1024);
    for (int i = 0; rows.size() < 4 * 1024 * 1024; ++i) rows += QStringLiteral("row%1,abc%1def,").arg(i);
    e.body.insert("csv", rows);
    e.body.insert("conn", QJsonObject{{"password", "hunter22-secret"}});
    const qint64 start = tavrix_test::thread_cpu_ms();
    const QString text = wire::redacted_text(e, 64 * 1024);
    const qint64 ms = tavrix_test::thread_cpu_ms() - start;
    QVERIFY2(ms < LINEAR_LIMIT_MS, qPrintable(QString::number(ms)));
    QVERIFY(text.size() <= 64 * 1024 + 3);
    QVERIFY(text.endsWith(QLatin1String("...")));
    QVERIFY(!wire::redacted_text(e, -1).contains(QLatin1String("hunter22-secret")));
    WireEnvelope small = sample();
    small.body = QJsonObject{{"a", QString(60, 'x')}, {"password", "hunter22-secret"}};
    for (int cut = 60; cut < 110; ++cut) QVERIFY(!wire::redacted_text(small, cut).contains(QLatin1String("hunter22")));
  }
};

QTEST_GUILESS_MAIN(TestWireCodec)
#include "tst_wire_codec.moc"
