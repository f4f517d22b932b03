#include <QElapsedTimer>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

#include "tavrixcore/api_manager/wire_connection.h"

using namespace tavrixcore;

namespace {

// Accepts WebSocket handshakes on its own thread and records each one's Authorization header.
class HeaderRecorder : public QObject {
 public:
  HeaderRecorder() {
    thread_.start();
    moveToThread(&thread_);
    QMetaObject::invokeMethod(
        this,
        [this] {
          server_ = new QWebSocketServer(QStringLiteral("t"), QWebSocketServer::NonSecureMode, this);
          server_->listen(QHostAddress::LocalHost, 0);
          port_ = server_->serverPort();
          connect(server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server_->nextPendingConnection()) {
              std::lock_guard<std::mutex> g(m_);
              headers_ << QString::fromUtf8(s->request().rawHeader("Authorization"));
              s->setParent(this);
            }
          });
        },
        Qt::BlockingQueuedConnection);
  }
  ~HeaderRecorder() override {
    QMetaObject::invokeMethod(
        this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  quint16 port() const { return port_; }
  QStringList headers() {
    std::lock_guard<std::mutex> g(m_);
    return headers_;
  }

 private:
  QThread thread_;
  QWebSocketServer* server_ = nullptr;
  quint16 port_ = 0;
  std::mutex m_;
  QStringList headers_;
};

}  // namespace

class TestWireToken : public QObject {
  Q_OBJECT
 private slots:
  // A worker token is short-lived: every handshake asks the source again, a fixed token stays fixed.
  void each_handshake_sends_the_current_token() {
    HeaderRecorder server;
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/node").arg(server.port()));
    std::atomic<int> issued{0};
    WireConnection renewed(url, QString(), [&] { return QStringLiteral("jwt-%1").arg(++issued); });
    QVERIFY(renewed.open().success);
    renewed.close();
    QTRY_VERIFY(!renewed.is_open());
    QVERIFY(renewed.open().success);
    QVERIFY(renewed.has_token(QStringLiteral("anything")));

    WireConnection fixed(url, QStringLiteral("node-token"));
    QVERIFY(fixed.open().success);
    QVERIFY(fixed.has_token(QStringLiteral("node-token")));
    QVERIFY(!fixed.has_token(QStringLiteral("other")));

    QTRY_COMPARE(server.headers().size(), 3);
    QCOMPARE(server.headers(), (QStringList{QStringLiteral("Bearer jwt-1"), QStringLiteral("Bearer jwt-2"),
                                            QStringLiteral("Bearer node-token")}));
  }

  // While the network thread is busy (a long log line, a large answer), callers are not held: is_open answers
  // at once and a waiting request ends on interruption, as at quitting.
  void a_busy_network_thread_never_holds_the_caller() {
    HeaderRecorder server;
    WireConnection conn(QUrl(QStringLiteral("ws://127.0.0.1:%1/node").arg(server.port())), QStringLiteral("t"));
    QVERIFY(conn.open().success);
    // The flags outlive this function: the network thread reads them after the test has returned.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto busy = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    WireConnection::run_on_network_thread([release, busy, done] {
      *busy = true;
      QElapsedTimer spin;
      spin.start();
      while (!*release && spin.elapsed() < 10000) QThread::msleep(5);
      *done = true;
    });
    QTRY_VERIFY(busy->load());
    QElapsedTimer t;
    t.start();
    QVERIFY(conn.is_open());
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));  // the network thread is held 10 s

    OPResult result = OPResult::ok();
    QThread* job = QThread::create([&] { result = conn.request(QStringLiteral("Ping"), {}).second; });
    job->start();
    QThread::msleep(100);
    t.restart();
    job->requestInterruption();
    QVERIFY(job->wait(2000));
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(result.error_code, OPResultErrorCode::CANCELLED);
    delete job;
    *release = true;
    QTRY_VERIFY(done->load());
  }
};

QTEST_GUILESS_MAIN(TestWireToken)
#include "tst_wire_token.moc"
