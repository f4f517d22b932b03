/*
 * Carries out the developer commands that store an AWS account, a connection or a Kubernetes
 * sign-in from the command line. Each command checks its options first, reads the secret from
 * standard input after that, and writes the settings last. The option checks return an error text,
 * or nullopt when there is nothing to report, and the command turns a text into exit code 1
 * through fail. For connections the options travel as a map from option name to value, from which
 * a builder for the kind makes the configuration.
 */
#include "dev_commands.h"

#include <QMap>
#include <QTextStream>

#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/sim/sim_aws_backend.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The value is the argument after the first occurrence of the name: with --port 8080, looking up
// --port gives 8080. A missing name and a name in last place both give an empty string, so callers
// cannot tell them apart.
QString arg_value(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The first line of standard input, without its line end (blanks belong to the secret).
QString read_secret() {
  QTextStream in(stdin);
  QString line = in.readLine();
  // A carriage return left at the end would become part of the secret and make it wrong. End of
  // input gives an empty string.
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return line;
}

int fail(const QString& msg) {
  QTextStream(stderr) << msg << '\n';
  return 1;
}

// A database reached at a host: every relational kind but SQLite (a file) and the custom one (a URL).
std::optional<TVXConn> server_kind(const QString& kind) {
  const std::optional<TVXConn> k = TVXConn_try_from_value(kind);
  // The test for an unknown kind comes first, as the ones after it read the value.
  if (!k || !is_relational(*k) || *k == TVXConn::SQLITE || *k == TVXConn::CUSTOM_DB) return std::nullopt;
  return k;
}

const QString& add_connection_usage() {
  static const QString usage = QStringLiteral(
      "usage: tavrix-sim add-connection --region <hash key> --name <name> --kind s3|sqlite|<database kind>\n"
      "  s3:                --bucket <bucket> --access-key <key id> [--endpoint <url>] [--prefix <default prefix>]\n"
      "  sqlite:            --file <path on the Cloud Worker>\n"
      "  database kinds:    --host <host> --database <name> --user <user> [--port <port>]\n"
      "                     (postgresql, mysql, oracle, mssql, ... : every relational kind but sqlite and custom_db)\n"
      "  any kind:          [--tree-path <folder/sub>]\n"
      "The S3 secret key or the database password is read from standard input, never from the command line.");
  return usage;
}

// The options after "add-connection" with their values; the error when one is refused.
std::optional<QString> read_connection_options(const QStringList& args, QMap<QString, QString>& opts) {
  // Command-line arguments can be seen in process lists and shell history, so these names are
  // refused with a reason of their own. The message repeats the option's name but not its value.
  static const QStringList secret_options = {QStringLiteral("--password"), QStringLiteral("--secret"),
                                             QStringLiteral("--secret-key"), QStringLiteral("--pwd")};
  const QString& usage = add_connection_usage();
  // args: program, "add-connection", then options with their values.
  for (qsizetype i = 2; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (secret_options.contains(a))
      return QStringLiteral(
                 "%1 is not accepted: the password or secret key is read from standard input, "
                 "never from the command line")
          .arg(a);
    if (!a.startsWith(QLatin1String("--"))) return QStringLiteral("Unexpected argument %1\n%2").arg(a, usage);
    if (i + 1 >= args.size()) return QStringLiteral("The option %1 needs a value\n%2").arg(a, usage);
    // Steps over the value too, so the loop sees option names only: for --name db1 --port 5432 it
    // stops at indexes 2 and 4. A repeated option overwrites the earlier value.
    opts.insert(a, args.at(++i));
  }
  return std::nullopt;
}

// The error when the kind is unknown or an option does not apply to it.
std::optional<QString> check_connection_options(const QMap<QString, QString>& opts, const QString& kind) {
  // These options fit every kind; the branches below add those of one kind. The comparisons expect
  // the kind in lower case, which add_connection sees to.
  QStringList allowed = {QStringLiteral("--region"), QStringLiteral("--name"), QStringLiteral("--kind"),
                         QStringLiteral("--tree-path")};
  if (kind == QLatin1String("s3"))
    allowed << QStringLiteral("--bucket") << QStringLiteral("--access-key") << QStringLiteral("--endpoint")
            << QStringLiteral("--prefix");
  else if (kind == QLatin1String("sqlite"))
    allowed << QStringLiteral("--file");
  else if (server_kind(kind))
    allowed << QStringLiteral("--host") << QStringLiteral("--port") << QStringLiteral("--database")
            << QStringLiteral("--user");
  else
    return QStringLiteral(
               "Unknown connection kind %1 (s3, sqlite or a database kind such as postgresql, "
               "mysql or oracle)")
        .arg(kind);
  for (auto it = opts.cbegin(); it != opts.cend(); ++it)
    if (!allowed.contains(it.key()))
      return QStringLiteral("The option %1 does not apply to %2 connections\n%3")
          .arg(it.key(), kind, add_connection_usage());
  return std::nullopt;
}

// Fills conf only on success. The options are checked before read_secret runs, so a missing bucket
// is reported without waiting for input.
std::optional<QString> s3_conn_conf(const QMap<QString, QString>& opts, ConnConfPtr& conf) {
  if (opts.value(QStringLiteral("--bucket")).isEmpty() || opts.value(QStringLiteral("--access-key")).isEmpty())
    return QStringLiteral("An S3 connection needs --bucket and --access-key\n%1").arg(add_connection_usage());
  S3ConnConf::Init init{.aws_access_key_id = opts.value(QStringLiteral("--access-key")),
                        .aws_secret_access_key = read_secret(),
                        .s3_bucket = opts.value(QStringLiteral("--bucket"))};
  if (init.aws_secret_access_key.isEmpty())
    return QStringLiteral("No secret key on standard input: write it as the first line");
  if (opts.contains(QStringLiteral("--endpoint"))) init.endpoint_url = opts.value(QStringLiteral("--endpoint"));
  if (opts.contains(QStringLiteral("--prefix"))) {
    QString prefix = opts.value(QStringLiteral("--prefix"));
    // The stored prefix must end in a slash unless it is empty: data/in becomes data/in/, while
    // data/in/ stays as it is.
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    init.default_prefix = prefix;
  }
  conf = std::make_shared<S3ConnConf>(init);
  return std::nullopt;
}

std::optional<QString> sqlite_conn_conf(const QMap<QString, QString>& opts, ConnConfPtr& conf) {
  auto rel = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
  rel->database_file = opts.value(QStringLiteral("--file"));
  if (rel->database_file.isEmpty())
    return QStringLiteral("A SQLite connection needs --file (a path on the Cloud Worker)\n%1")
        .arg(add_connection_usage());
  const QString& file = rel->database_file;
  // A relative path passes, an absolute one only below the home folder; the slash added to the
  // home path keeps out a sibling folder whose name merely begins the same. A segment equal to ..
  // is refused because it could lead out of the home, but a name such as a..b is a single segment
  // and passes.
  if ((file.startsWith(QLatin1Char('/')) && !file.startsWith(CoreDef::NODE_HOME_PATH + QLatin1Char('/'))) ||
      file.split(QLatin1Char('/')).contains(QStringLiteral("..")))
    return QStringLiteral("The SQLite file must be a path inside the Cloud Worker's home (%1/...): %2")
        .arg(CoreDef::NODE_HOME_PATH, file);
  conf = rel;
  return std::nullopt;
}

ConnConfPtr server_conn_conf(const QMap<QString, QString>& opts, TVXConn server) {
  auto rel = std::make_shared<RelationalConnConf>(server);
  rel->host = opts.value(QStringLiteral("--host"));
  // PostgreSQL and MySQL get their usual ports, 5432 and 3306; for other kinds the port stays
  // empty unless --port is given.
  const QString default_port = server == TVXConn::POSTGRESQL ? QStringLiteral("5432")
                               : server == TVXConn::MYSQL    ? QStringLiteral("3306")
                                                             : QString();
  rel->port = opts.value(QStringLiteral("--port"), default_port);
  rel->database = opts.value(QStringLiteral("--database"));
  rel->user = opts.value(QStringLiteral("--user"));
  rel->password = read_secret();
  return rel;
}

}  // namespace

// Checks the region and the key pair before storing anything. The region is looked up ahead of
// read_secret, so a mistyped name fails without asking for the secret.
int DevCommands::add_aws_account(const QStringList& args) {
  const QString region = arg_value(args, QStringLiteral("--region"));
  const QString key = arg_value(args, QStringLiteral("--access-key"));
  if (region.isEmpty() || key.isEmpty())
    return fail(
        QStringLiteral("usage: tavrix-sim add-aws-account --region <name> --access-key <key> "
                       "[--account-id <digits>] [--user-name <name>]  (secret key on standard input)"));
  try {
    // Called for its exception alone: an unknown region throws, and the text goes to the user.
    CloudRegions::find(QStringLiteral("AWS"), region);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  const QString secret = read_secret();
  const OPResult checked = SimAwsBackend::check_keys(key, secret);
  if (!checked.success) return fail(checked.msg);
  QString account = arg_value(args, QStringLiteral("--account-id"));
  // Without --account-id the account is derived from the access key.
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

// Goes from cheap checks to lasting effects: parse the options, require the common ones, refuse
// those that do not fit the kind, find the region, build the configuration (which reads any
// secret), then create the connection.
int DevCommands::add_connection(const QStringList& args) {
  const QString& usage = add_connection_usage();
  QMap<QString, QString> opts;
  if (auto err = read_connection_options(args, opts)) return fail(*err);
  const QString region_key = opts.value(QStringLiteral("--region"));
  const QString name = opts.value(QStringLiteral("--name"));
  // Lower case from here on, so that S3 and s3 are the same kind for the checks that follow.
  const QString kind = opts.value(QStringLiteral("--kind")).toLower();
  if (region_key.isEmpty() || name.isEmpty() || kind.isEmpty()) return fail(usage);
  if (auto err = check_connection_options(opts, kind)) return fail(*err);
  auto region = CloudRegions::find_with_hash_key(region_key);
  if (!region)
    return fail(QStringLiteral("Unknown region %1 (local, local-container or AWS:<region name>)").arg(region_key));

  ConnConfPtr conf;
  if (kind == QLatin1String("s3")) {
    if (auto err = s3_conn_conf(opts, conf)) return fail(*err);
  } else if (kind == QLatin1String("sqlite")) {
    if (auto err = sqlite_conn_conf(opts, conf)) return fail(*err);
  } else {
    // server_kind has a value here, because check_connection_options has already refused a kind
    // for which it gives nothing.
    conf = server_conn_conf(opts, *server_kind(kind));
  }
  const QString tree = opts.value(QStringLiteral("--tree-path"));
  try {
    auto provider = DefinedConnectionProviderFactory::get_defined_conn_provider(region);
    // An empty tree path is passed as nullopt, the same as an option left out.
    auto [uuid, r] = provider->create(name, conf, tree.isEmpty() ? std::nullopt : std::optional<QString>(tree), true);
    if (!r.success) return fail(r.msg);
    QTextStream(stdout) << "Stored connection " << name << " (" << uuid << ")\n";
    return 0;
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
}

// Decides by the start of the trimmed text: localhost:8080 gains http, another host name without a
// scheme gains https, and text that already starts with http is returned as typed.
QString DevCommands::complete_host_url(const QString& typed) {
  const QString url = typed.trimmed();
  if (url.startsWith(QLatin1String("local")) || url.startsWith(QLatin1String("127")))
    return QStringLiteral("http://") + url;
  if (!url.startsWith(QLatin1String("http"))) return QStringLiteral("https://") + url;
  return url;
}

int DevCommands::k8s_login(const QStringList& args) {
  // Looks at every argument, so that a password option stops the command before anything is read
  // or sent.
  for (const QString& a : args) {
    if (a == QLatin1String("--password") || a == QLatin1String("--pwd"))
      return fail(QStringLiteral("%1 is not accepted: the password is read from standard input, never from the "
                                 "command line")
                      .arg(a));
  }
  const QString typed = arg_value(args, QStringLiteral("--url"));
  // Trimmed and put in lower case, so that differences in typing do not reach the stored sign-in.
  const QString email = arg_value(args, QStringLiteral("--email")).trimmed().toLower();
  if (typed.trimmed().isEmpty() || email.isEmpty())
    return fail(
        QStringLiteral("usage: tavrix-sim k8s-login --url <service address> --email <e-mail>  "
                       "(password on standard input)"));
  const QString host_url = complete_host_url(typed);
  const QString password = read_secret();
  if (password.isEmpty()) return fail(QStringLiteral("No password on standard input"));
  try {
    K8sTokenManager token_manager(host_url, email, password);
    const K8sToken token = token_manager.login_with_credentials();
    auto config = std::make_shared<K8sConfig>(host_url, email, token.refresh_token, token.username);
    // The client needs a region to ask for the cluster definition, and only that answer brings the
    // cluster and region names stored below.
    auto region =
        std::make_shared<K8sRegion>(config, QStringLiteral("k8s"), QStringLiteral("k8s"), QStringLiteral("k8s"));
    K8sConsoleClient client(region);
    auto [definition, result] = client.get_cluster_definition();
    if (!result.success) return fail(QStringLiteral("Sign-in to %1 failed: %2").arg(host_url, result.msg));
    config->set_cluster_name(definition.name);
    config->set_region_name(definition.region_name);
    // The cluster request may have renewed the refresh token.
    if (const auto current = client.k8s_token_manager().refresh_token()) config->set_refresh_token(current);
    // This list is a copy; changes reach the settings only when the whole list is assigned back
    // below.
    QList<QVariantMap> list = core_conf_glbl().k8s_config_list.get();
    bool replaced = false;
    for (QVariantMap& m : list) {
      try {
        if (K8sConfig::from_map(m)->hash_key() != config->hash_key()) continue;
      } catch (const std::exception&) {
        // An entry that cannot be read as a configuration is passed over and stays in the list as
        // it is.
        continue;
      }
      // m refers to the element in list, so the old sign-in is replaced at its place; one without
      // a match is appended after the loop.
      m = config->to_map();
      replaced = true;
      break;
    }
    if (!replaced) list.append(config->to_map());
    core_conf_glbl().k8s_config_list = list;
    QTextStream(stdout) << "Signed in to " << host_url << " as " << email << " (user " << token.username << ", "
                        << definition.name << " (" << definition.region_name << "))\n";
    return 0;
  } catch (const OperationError& e) {
    // Stands before the general handler, to report the message held in the operation result.
    return fail(QStringLiteral("Sign-in to %1 failed: %2").arg(host_url, e.op_result().msg));
  } catch (const std::exception& e) {
    return fail(QStringLiteral("Sign-in to %1 failed: %2").arg(host_url, QString::fromUtf8(e.what())));
  }
}

}  // namespace tavrixsim
