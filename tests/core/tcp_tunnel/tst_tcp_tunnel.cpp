/*
 * Checks the URL templates built for services behind a tunnel, the in-memory registry of tunnels
 * and the scan for busy service ports. The URL rows pass through one comparison, while the
 * registry test builds up a manager step by step, so its statements depend on their order. No
 * tunnel is started; entries are added by hand.
 */
#include <QHostAddress>
#include <QTcpServer>
#include <QtTest>

#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

using namespace tavrixcore;

namespace {
// Gives a node that carries nothing but an instance id, the value that ties it to tunnels
// registered under that id.
std::shared_ptr<CloudNode> node(const QString& id) {
  CloudNodeData d;
  d.instance_id = id;
  return std::make_shared<AWSCloudNode>(d);
}
}  // namespace

class TestTCPTunnel : public QObject {
  Q_OBJECT
 private slots:
  void url_templates_data();
  void url_templates();
  void registry();
  void used_ports();
};

// The braces in the expected text are literal: {port} and {token} stay in the result as
// placeholders.
void TestTCPTunnel::url_templates_data() {
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<bool>("token");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain") << "lab/tree/a.ipynb" << false << "http://127.0.0.1:{port}/lab/tree/a.ipynb";
  QTest::newRow("token") << "lab" << true << "http://127.0.0.1:{port}/lab?token={token}";
  QTest::newRow("token after query") << "lab?x=1" << true << "http://127.0.0.1:{port}/lab?x=1&token={token}";
  // The suffix's own slash must not double the one after the port.
  QTest::newRow("leading slash") << "/#/models" << false << "http://127.0.0.1:{port}/#/models";
  // A page's own route after "#" stays last; the token must reach the server in the query.
  QTest::newRow("token before a fragment") << "#/models" << true << "http://127.0.0.1:{port}/?token={token}#/models";
  // The question mark here belongs to the fragment, so the token still opens the query with "?"
  // and not "&".
  QTest::newRow("fragment with its own query")
      << "#/experiments/3?searchFilter=&orderByAsc=false" << true
      << "http://127.0.0.1:{port}/?token={token}#/experiments/3?searchFilter=&orderByAsc=false";
  QTest::newRow("query and fragment") << "lab?x=1#cell" << true << "http://127.0.0.1:{port}/lab?x=1&token={token}#cell";
}

void TestTCPTunnel::url_templates() {
  QFETCH(QString, suffix);
  QFETCH(bool, token);
  QFETCH(QString, expected);
  QCOMPARE(TCPTunnel::generate_ext_svc_url(QStringLiteral("jupyter_lab"), node("i-1"), suffix, token), expected);
}

void TestTCPTunnel::registry() {
  TCPTunnelManager m(false);
  // A worker this process does not know has no service to start: no port.
  const auto [none_port, none_options] = m.get_or_start_known_service(QStringLiteral("mlflow"), node("i-1"));
  QVERIFY(!none_port.has_value() && !none_options.has_value());
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, m.get_or_start_known_service(QStringLiteral("ssh"), node("i-1")));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, m.get_or_start_known_service(QStringLiteral("mlflow"), nullptr));
  // Two tunnels share i-1 and one belongs to i-2, so dropping i-1 must take both services and
  // leave exactly one entry.
  m.add_tunnel({QStringLiteral("jupyter_lab"), QStringLiteral("i-1"), 18888, QVariantMap{{"token", "t1"}}});
  m.add_tunnel({QStringLiteral("mlflow"), QStringLiteral("i-1"), 15000, std::nullopt});
  m.add_tunnel({QStringLiteral("mlflow"), QStringLiteral("i-2"), 25000, std::nullopt});
  const auto [port, options] = m.get_or_start_known_service(QStringLiteral("jupyter_lab"), node("i-1"));
  QCOMPARE(port, std::optional<int>(18888));
  QCOMPARE(options->value("token").toString(), QStringLiteral("t1"));
  m.disconnect_all_tcp_tunnels(QStringLiteral("i-1"));
  QCOMPARE(m.tunnels().size(), 1);
  QCOMPARE(m.tunnels().first().instance_id, QStringLiteral("i-2"));
  m.disconnect_all_tcp_tunnels();
  QVERIFY(m.tunnels().isEmpty());
  // An id without tunnels, on a registry that is already empty, must pass without an exception.
  m.disconnect_all_tcp_tunnels(QStringLiteral("unknown"));
}

void TestTCPTunnel::used_ports() {
  QTcpServer holder;
  // Listening fails if another process holds port 5000, so the mlflow check runs only when this
  // test got the port. The holder lives to the end of the test and keeps it bound during the scan.
  const bool held = holder.listen(QHostAddress::LocalHost, 5000);
  const QStringList used = TCPTunnelManager::get_used_port_service_names();
  if (held) QVERIFY(used.contains(QStringLiteral("mlflow")));
  for (const QString& n : used) QVERIFY(TCPTunnelManager::known_service_ports().contains(n));
}

QTEST_GUILESS_MAIN(TestTCPTunnel)
#include "tst_tcp_tunnel.moc"
