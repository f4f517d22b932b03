// tavrix-sim: "node --home H --state S" runs a simulated Cloud Worker's service; "worker --id N --logs D" runs
// one worker process of it (started by the node, speaking on its standard input and output); "add-aws-account",
// "add-connection" and "k8s-login" store developer settings into a home; "service --port P" runs the simulated
// hosted service.
#include <QCoreApplication>
#include <QTextStream>

#include "dev_commands.h"
#include "node_daemon.h"
#include "service/hosted_service.h"
#include "tavrixcore/sim/app_users.h"
#include "worker_process.h"

namespace {

QString arg_value(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString mode = args.size() > 1 ? args.at(1) : QString();
  if (mode == QLatin1String("node") || mode == QLatin1String("worker") || mode == QLatin1String("service"))
    tavrixcore::AppUsers::not_an_application();
  if (mode == QLatin1String("node")) {
    const QString home = arg_value(args, QStringLiteral("--home"));
    const QString state = arg_value(args, QStringLiteral("--state"));
    if (home.isEmpty() || state.isEmpty()) {
      QTextStream(stderr) << "usage: tavrix-sim node --home <folder> --state <node.json>\n";
      return 2;
    }
    tavrixsim::NodeDaemon daemon(home, state);
    if (!daemon.start()) return 1;
    return app.exec();
  }
  if (mode == QLatin1String("worker")) {
    tavrixsim::WorkerProcess worker(arg_value(args, QStringLiteral("--id")).toInt(),
                                    arg_value(args, QStringLiteral("--home")),
                                    arg_value(args, QStringLiteral("--logs")));
    worker.start();
    return app.exec();
  }
  if (mode == QLatin1String("service")) {
    bool ok = false;
    const int port = arg_value(args, QStringLiteral("--port")).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
      QTextStream(stderr) << "usage: tavrix-sim service --port <port>\n";
      return 2;
    }
    tavrixsim::HostedService service(port);
    if (!service.start()) return 3;
    return app.exec();
  }
  if (mode == QLatin1String("add-aws-account")) return tavrixsim::DevCommands::add_aws_account(args);
  if (mode == QLatin1String("add-connection")) return tavrixsim::DevCommands::add_connection(args);
  if (mode == QLatin1String("k8s-login")) return tavrixsim::DevCommands::k8s_login(args);
  QTextStream(stderr) << "usage: tavrix-sim node|worker|service|add-aws-account|add-connection|k8s-login ...\n";
  return 2;
}
