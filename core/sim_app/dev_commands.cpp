#include "dev_commands.h"

#include <QTextStream>

#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/sim/sim_aws_backend.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

QString arg_value(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

QString read_secret() {
  QTextStream in(stdin);
  return in.readLine().trimmed();
}

int fail(const QString& msg) {
  QTextStream(stderr) << msg << '\n';
  return 1;
}

}  // namespace

int DevCommands::add_aws_account(const QStringList& args) {
  const QString region = arg_value(args, QStringLiteral("--region"));
  const QString key = arg_value(args, QStringLiteral("--access-key"));
  if (region.isEmpty() || key.isEmpty())
    return fail(
        QStringLiteral("usage: tavrix-sim add-aws-account --region <name> --access-key <key> "
                       "[--account-id <digits>] [--user-name <name>]  (secret key on standard input)"));
  try {
    CloudRegions::find(QStringLiteral("AWS"), region);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  const QString secret = read_secret();
  const OPResult checked = SimAwsBackend::check_keys(key, secret);
  if (!checked.success) return fail(checked.msg);
  QString account = arg_value(args, QStringLiteral("--account-id"));
  if (account.isEmpty()) account = SimAwsBackend::account_id(key);
  const CloudConf conf({.cloud = QStringLiteral("AWS"),
                        .cloud_region_name = region,
                        .account_id = account,
                        .user_name = arg_value(args, QStringLiteral("--user-name")),
                        .access_key = key,
                        .secret_key = secret});
  try {
    core_conf_glbl().add_cloud_config_as_default(conf.to_conf_dict());
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  QTextStream(stdout) << "Stored AWS account " << account << " (" << region << ") as the default\n";
  return 0;
}

int DevCommands::add_connection(const QStringList& args) {
  const QString region_key = arg_value(args, QStringLiteral("--region"));
  const QString name = arg_value(args, QStringLiteral("--name"));
  const QString kind = arg_value(args, QStringLiteral("--kind")).toLower();
  if (region_key.isEmpty() || name.isEmpty() || kind.isEmpty())
    return fail(
        QStringLiteral("usage: tavrix-sim add-connection --region <hash key> --name <name> "
                       "--kind s3|postgresql|mysql|sqlite [options]  (secret or password on standard input)"));
  auto region = CloudRegions::find_with_hash_key(region_key);
  if (!region) return fail(QStringLiteral("Unknown region %1").arg(region_key));
  ConnConfPtr conf;
  if (kind == QLatin1String("s3")) {
    conf = std::make_shared<S3ConnConf>(
        S3ConnConf::Init{.aws_access_key_id = arg_value(args, QStringLiteral("--access-key")),
                         .aws_secret_access_key = read_secret(),
                         .s3_bucket = arg_value(args, QStringLiteral("--bucket"))});
  } else if (kind == QLatin1String("postgresql") || kind == QLatin1String("mysql") || kind == QLatin1String("sqlite")) {
    auto rel = std::make_shared<RelationalConnConf>(kind == QLatin1String("postgresql") ? TVXConn::POSTGRESQL
                                                    : kind == QLatin1String("mysql")    ? TVXConn::MYSQL
                                                                                        : TVXConn::SQLITE);
    rel->host = arg_value(args, QStringLiteral("--host"));
    rel->port = arg_value(args, QStringLiteral("--port"));
    rel->database = arg_value(args, QStringLiteral("--database"));
    rel->user = arg_value(args, QStringLiteral("--user"));
    rel->database_file = arg_value(args, QStringLiteral("--file"));
    if (kind != QLatin1String("sqlite")) rel->password = read_secret();
    conf = rel;
  } else {
    return fail(QStringLiteral("Unknown connection kind %1").arg(kind));
  }
  const QString tree = arg_value(args, QStringLiteral("--tree-path"));
  try {
    auto provider = DefinedConnectionProviderFactory::get_defined_conn_provider(region);
    auto [uuid, r] = provider->create(name, conf, tree.isEmpty() ? std::nullopt : std::optional<QString>(tree), true);
    if (!r.success) return fail(r.msg);
    QTextStream(stdout) << "Stored connection " << name << " (" << uuid << ")\n";
    return 0;
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
}

}  // namespace tavrixsim
