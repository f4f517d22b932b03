#include "tavrixcore/api_base/relational_conn_conf.h"

#include <QFileInfo>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

using namespace conn_conf_util;

namespace {

FieldDesc desc(const QString& name, const UIMap& ui) {
  return FieldDesc{name, {{QStringLiteral("ui_map"), QVariant::fromValue(ui)}}};
}

FieldDesc hidden(const QString& name) {
  UIMap ui;
  ui.auto_display = false;
  ui.visible_name = name;
  return desc(name, ui);
}

UIMap shown(const QString& visible, bool required, const QString& default_value = {}, const QString& tip = {},
            bool password = false) {
  UIMap ui;
  ui.visible_name = visible;
  ui.is_required = required;
  ui.default_value = default_value;
  ui.tip = tip;
  ui.is_password = password;
  return ui;
}

bool has_schema(TVXConn kind) {
  return kind == TVXConn::POSTGRESQL || kind == TVXConn::REDSHIFT || kind == TVXConn::COCKROACHDB;
}

}  // namespace

RelationalConnConf::RelationalConnConf(TVXConn kind) : ConnConf(kind) {
  if (!is_relational(kind))
    throw InvalidInputError(QStringLiteral("%1 is not a relational connection kind").arg(to_string(kind)));
  const int p = default_port(kind);
  if (p > 0) port = QString::number(p);
  if (has_schema(kind)) schema = QStringLiteral("public");
}

int RelationalConnConf::default_port(TVXConn kind) {
  switch (kind) {
    case TVXConn::POSTGRESQL:
      return 5432;
    case TVXConn::REDSHIFT:
      return 5439;
    case TVXConn::COCKROACHDB:
      return 26257;
    case TVXConn::MYSQL:
      return 3306;
    case TVXConn::SNOWFLAKE:
      return 443;
    case TVXConn::TRINO:
      return 8080;
    case TVXConn::DREMIO:
      return 31010;
    case TVXConn::ORACLE:
      return 1521;
    case TVXConn::MSSQL:
      return 1433;
    case TVXConn::ELASTICSEARCH:
      return 9200;
    case TVXConn::OPENSEARCH:
      return 9200;
    case TVXConn::DYNAMODB:
      return 443;
    case TVXConn::HANA:
      return 30015;
    case TVXConn::ATHENA:
      return 443;
    case TVXConn::TERADATA:
      return 1025;
    case TVXConn::DB2:
      return 50000;
    case TVXConn::CLOUDERA:
      return 21050;
    case TVXConn::HIVE:
      return 10000;
    default:
      return 0;
  }
}

QList<FieldDesc> RelationalConnConf::field_descs(TVXConn kind) {
  if (!is_relational(kind))
    throw InvalidInputError(QStringLiteral("%1 is not a relational connection kind").arg(to_string(kind)));
  QList<FieldDesc> out;
  if (kind == TVXConn::SQLITE) {
    out << desc(QStringLiteral("database_file"), shown(QStringLiteral("Database File"), true, {},
                                                       QStringLiteral("Path of the SQLite file on the Cloud Worker")));
  } else if (kind == TVXConn::CUSTOM_DB) {
    out << desc(QStringLiteral("connection_string"), shown(QStringLiteral("Database File"), true, {},
                                                           QStringLiteral("Path of a DuckDB or SQLite database file")));
  } else {
    out << desc(QStringLiteral("host"),
                shown(QStringLiteral("Host"), true, {}, QStringLiteral("Server host name or address")));
    out << desc(QStringLiteral("port"), shown(QStringLiteral("Port"), true, QString::number(default_port(kind))));
    const bool db_required = kind == TVXConn::POSTGRESQL || kind == TVXConn::MYSQL || kind == TVXConn::REDSHIFT ||
                             kind == TVXConn::COCKROACHDB;
    out << desc(QStringLiteral("database"), shown(QStringLiteral("Database"), db_required));
    out << desc(QStringLiteral("user"), shown(QStringLiteral("User"), true));
    out << desc(QStringLiteral("password"), shown(QStringLiteral("Password"), false, {}, {}, true));
    if (has_schema(kind)) {
      out << desc(QStringLiteral("schema"), shown(QStringLiteral("Schema"), false, QStringLiteral("public")));
    } else if (kind != TVXConn::MYSQL) {
      out << desc(QStringLiteral("extra_options"), shown(QStringLiteral("Extra Options"), false, {},
                                                         QStringLiteral("key=value pairs separated by ';'")));
    }
  }
  out << hidden(QStringLiteral("sql_query"));
  out << hidden(QStringLiteral("target_table_name"));
  return out;
}

std::optional<int> RelationalConnConf::port_number() const {
  bool ok = false;
  const int p = port.trimmed().toInt(&ok);
  if (!ok || p < 1 || p > 65535) return std::nullopt;
  return p;
}

QString RelationalConnConf::friendly_desc() const {
  QString db;
  if (conn_type == TVXConn::SQLITE) {
    db = QFileInfo(database_file).fileName();
  } else if (conn_type == TVXConn::CUSTOM_DB) {
    db = QFileInfo(connection_string).fileName();
  } else {
    db = database.isEmpty() ? host : database;
  }
  return QStringLiteral("%1: %2").arg(TVXConnNames::get_name(conn_type), db);
}

QString RelationalConnConf::friendly_long_desc() const {
  QString where;
  if (conn_type == TVXConn::SQLITE) {
    where = database_file;
  } else if (conn_type == TVXConn::CUSTOM_DB) {
    where = connection_string;
  } else {
    where = QStringLiteral("%1@%2:%3/%4").arg(user, host, port, database);
  }
  QString out = QStringLiteral("%1: %2").arg(TVXConnNames::get_name(conn_type), where);
  if (!sql_query.isEmpty()) out += QStringLiteral(" (") + sql_query + QLatin1Char(')');
  return out;
}

ConnConfPtr RelationalConnConf::clone() const { return std::make_shared<RelationalConnConf>(*this); }

bool RelationalConnConf::same_source(const ConnConf& other) const {
  const auto* o = dynamic_cast<const RelationalConnConf*>(&other);
  return o && o->host == host && o->port == port && o->database == database && o->user == user && o->schema == schema &&
         o->database_file == database_file && o->connection_string == connection_string && o->sql_query == sql_query &&
         o->target_table_name == target_table_name;
}

QStringList RelationalConnConf::field_names() const {
  QStringList out;
  for (const auto& d : field_descs(conn_type)) out << d.name;
  return out;
}

QString* RelationalConnConf::member(const QString& name) {
  if (name == QLatin1String("host")) return &host;
  if (name == QLatin1String("port")) return &port;
  if (name == QLatin1String("database")) return &database;
  if (name == QLatin1String("user")) return &user;
  if (name == QLatin1String("password")) return &password;
  if (name == QLatin1String("schema")) return &schema;
  if (name == QLatin1String("database_file")) return &database_file;
  if (name == QLatin1String("connection_string")) return &connection_string;
  if (name == QLatin1String("extra_options")) return &extra_options;
  if (name == QLatin1String("sql_query")) return &sql_query;
  if (name == QLatin1String("target_table_name")) return &target_table_name;
  return nullptr;
}

QVariant RelationalConnConf::get_field_value(const QString& name) const {
  const QString* m = const_cast<RelationalConnConf*>(this)->member(name);
  return m ? QVariant(*m) : QVariant();
}

void RelationalConnConf::set_field_value(const QString& name, const QVariant& value) {
  if (QString* m = member(name)) *m = to_text(value);
}

}  // namespace tavrixcore
