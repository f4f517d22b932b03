/*
 * Describes the connection kinds in one table and answers questions about them from it: names,
 * flags, parsing and icon paths. Lookups by kind go through info_or_throw(), so a value without a
 * row ends in NotSupportedError. Parsing comes in strict and lenient forms, and the display name
 * search also covers worker extensions that are not connection kinds.
 */
#include "tavrixcore/core_def/tvx_conn.h"

#include <QHash>

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// The text column is the member name that is parsed and that lower_name() and the icon path derive
// from; display is for showing, though get_name_with_str() accepts it as well.
struct ConnInfo {
  TVXConn value;
  const char* text;
  const char* display;
  bool relational;
  bool extension;
};

// A kind without a row counts as invalid everywhere in this file, so a new enumerator needs one
// here. Where texts are searched, the first matching row wins.
constexpr ConnInfo kInfos[] = {
    {TVXConn::LOCAL_FILE, "LOCAL_FILE", "Local Files", false, false},
    {TVXConn::NODE_FILE, "NODE_FILE", "Cloud Worker Files", false, false},
    {TVXConn::IN_MEMORY, "IN_MEMORY", "In-Memory Data", false, false},
    {TVXConn::S3, "S3", "S3", false, false},
    {TVXConn::POSTGRESQL, "POSTGRESQL", "PostgreSQL", true, false},
    {TVXConn::MYSQL, "MYSQL", "MySQL", true, false},
    {TVXConn::SNOWFLAKE, "SNOWFLAKE", "Snowflake", true, true},
    {TVXConn::REDSHIFT, "REDSHIFT", "Redshift", true, false},
    {TVXConn::SQLITE, "SQLITE", "SQLite", true, false},
    {TVXConn::TRINO, "TRINO", "Trino", true, true},
    {TVXConn::DREMIO, "DREMIO", "Dremio", true, true},
    {TVXConn::ORACLE, "ORACLE", "Oracle", true, true},
    {TVXConn::MSSQL, "MSSQL", "MS SQL Server", true, true},
    {TVXConn::ELASTICSEARCH, "ELASTICSEARCH", "Elasticsearch", true, true},
    {TVXConn::OPENSEARCH, "OPENSEARCH", "OpenSearch", true, true},
    {TVXConn::DYNAMODB, "DYNAMODB", "DynamoDB", true, true},
    {TVXConn::COCKROACHDB, "COCKROACHDB", "CockroachDB", true, false},
    {TVXConn::HANA, "HANA", "SAP HANA", true, true},
    {TVXConn::ATHENA, "ATHENA", "Athena", true, true},
    {TVXConn::TERADATA, "TERADATA", "Teradata", true, true},
    {TVXConn::DB2, "DB2", "Db2", true, true},
    {TVXConn::CLOUDERA, "CLOUDERA", "Cloudera", true, true},
    {TVXConn::HIVE, "HIVE", "Hive", true, true},
    {TVXConn::CUSTOM_DB, "CUSTOM_DB", "Custom Database", true, false},
};

// Worker image extensions that are not connection kinds.
const QList<std::pair<const char*, const char*>>& other_extensions() {
  static const QList<std::pair<const char*, const char*>> list = {{"geo-db", "Geo DB"}, {"gpu", "GPU"}};
  return list;
}

const ConnInfo& info_or_throw(TVXConn kind) {
  const ConnInfo* i = enum_row(kInfos, kind);
  if (!i) throw NotSupportedError(QStringLiteral("Unknown connection kind %1").arg(static_cast<int>(kind)));
  return *i;
}

// Brings spelling variants to one form: " MS_SQL-Server" becomes "ms sql server", which equals the
// normalised display name of MSSQL. simplified() runs last so that blanks made from dashes and
// underscores collapse too.
QString normalise(const QString& text) {
  QString out = text.trimmed().toLower();
  out.replace(QLatin1Char('-'), QLatin1Char(' '));
  out.replace(QLatin1Char('_'), QLatin1Char(' '));
  return out.simplified();
}

}  // namespace

const QList<TVXConn>& all_tvx_conns() {
  static const QList<TVXConn> list = enum_values(kInfos);
  return list;
}

// The enumeration has int as its fixed underlying type, so casting an arbitrary int is well
// defined and the table decides whether it is a kind.
bool is_valid_tvx_conn(int value) { return enum_row(kInfos, static_cast<TVXConn>(value)) != nullptr; }

QString to_string(TVXConn kind) { return QString::fromLatin1(info_or_throw(kind).text); }

TVXConn TVXConn_from_string(const QString& text) {
  // Takes no numbers and no trimming, unlike TVXConn_from_value().
  if (const auto kind = enum_from_text(kInfos, text)) return *kind;
  throw InvalidInputError(QStringLiteral("'%1' is not a connection kind").arg(text));
}

// The stored type of the variant picks the rule: whole numbers, floating numbers or text. Any
// other type, a bool included, gives none instead of being converted.
std::optional<TVXConn> TVXConn_try_from_value(const QVariant& value) {
  const int type = value.typeId();
  if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
      type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort) {
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    // The range is checked before narrowing to int; otherwise 4294967306 could wrap to 10 and pass
    // for POSTGRESQL.
    if (ok && v >= 0 && v <= 1000 && is_valid_tvx_conn(static_cast<int>(v))) return static_cast<TVXConn>(v);
    return std::nullopt;
  }
  if (type == QMetaType::Double || type == QMetaType::Float) {
    // JSON numbers arrive as doubles.
    const double d = value.toDouble();
    // The range test comes first because converting a double that does not fit an int is
    // undefined, and it also turns NaN away. 10.0 gives POSTGRESQL, while 10.5 fails the
    // whole-number comparison.
    if (d >= 0 && d <= 1000 && d == static_cast<int>(d) && is_valid_tvx_conn(static_cast<int>(d)))
      return static_cast<TVXConn>(static_cast<int>(d));
    return std::nullopt;
  }
  if (type != QMetaType::QString && type != QMetaType::QByteArray) return std::nullopt;
  const QString text = value.toString().trimmed();
  for (const ConnInfo& i : kInfos) {
    const QString name = QString::fromLatin1(i.text);
    // Just the all-upper and all-lower forms match: "MYSQL" and "mysql" are taken, "MySql" is not.
    if (text == name || text == name.toLower()) return i.value;
  }
  bool ok = false;
  // Numbers arriving as text are tried last, so "10" gives POSTGRESQL; the text was trimmed above.
  const int v = text.toInt(&ok);
  if (ok && is_valid_tvx_conn(v)) return static_cast<TVXConn>(v);
  return std::nullopt;
}

TVXConn TVXConn_from_value(const QVariant& value) {
  if (const auto kind = TVXConn_try_from_value(value)) return *kind;
  throw InvalidInputError(QStringLiteral("'%1' is not a connection kind").arg(value.toString()));
}

bool is_relational(TVXConn kind) { return info_or_throw(kind).relational; }
bool is_extension(TVXConn kind) { return info_or_throw(kind).extension; }
// is_extension() runs first, so a value outside the table throws here instead of giving an empty
// name.
QString extension_name(TVXConn kind) { return is_extension(kind) ? lower_name(kind) : QString(); }
QString lower_name(TVXConn kind) { return to_string(kind).toLower(); }

QString TVXConnNames::get_name(TVXConn kind) { return QString::fromUtf8(info_or_throw(kind).display); }

std::optional<QString> TVXConnNames::get_name_with_str(const QString& text) {
  const QString wanted = normalise(text);
  // Text made up of blanks, dashes and underscores normalises to nothing and is turned away before
  // the search.
  if (wanted.isEmpty()) return std::nullopt;
  for (const ConnInfo& i : kInfos) {
    // Both sides are normalised, so "sap_hana" finds the display name "SAP HANA" and "HANA" finds
    // the same row by its member name.
    if (wanted == normalise(QString::fromLatin1(i.text)) || wanted == normalise(QString::fromUtf8(i.display)))
      return QString::fromUtf8(i.display);
  }
  for (const auto& [name, display] : other_extensions()) {
    if (wanted == normalise(QString::fromLatin1(name)) || wanted == normalise(QString::fromUtf8(display)))
      return QString::fromUtf8(display);
  }
  return std::nullopt;
}

QString TVXConnIcons::get_icon_path(TVXConn kind) {
  // The path is put together from the name alone, with no check that the image exists. Renaming a
  // member therefore means renaming its image.
  return QStringLiteral(":/rc/img/conn_types/") + lower_name(kind) + QStringLiteral(".png");
}

}  // namespace tavrixcore
