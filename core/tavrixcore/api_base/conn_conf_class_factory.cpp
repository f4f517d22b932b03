/*
 * Builds a table of configuration classes, one entry per connection kind, and looks them up by
 * kind. File, in-memory and S3 kinds are written out by hand with their dialog fields, while the
 * relational kinds share one configuration type and are added in a loop. The table is filled at
 * the first lookup and does not change afterwards.
 */
#include "tavrixcore/api_base/conn_conf_class_factory.h"

#include <QHash>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// Packs the dialog settings into a UIMap stored under the "ui_map" key. The flags are positional,
// in the order required, display, password: the S3 session token passes false, false, true, so it
// is optional, not displayed automatically, and marked as a password.
FieldDesc field(const QString& name, const QString& visible, bool required, bool display = true, bool password = false,
                const QString& tip = {}) {
  UIMap ui;
  ui.auto_display = display;
  ui.visible_name = visible;
  ui.is_required = required;
  ui.is_password = password;
  ui.tip = tip;
  return FieldDesc{name, {{QStringLiteral("ui_map"), QVariant::fromValue(ui)}}};
}

FieldDesc sql_query_field() { return field(QStringLiteral("sql_query"), QStringLiteral("sql_query"), false, false); }

QHash<int, ConnConfClass> build_classes() {
  QHash<int, ConnConfClass> out;
  // The kind's number is the key, and inserting the same kind again replaces the earlier entry.
  // The relational loop runs last, so its range must not take in a kind added above it.
  auto add = [&out](const ConnConfClass& c) { out.insert(static_cast<int>(c.kind()), c); };
  add(ConnConfClass(TVXConn::LOCAL_FILE, QStringLiteral("LocalFileConnConf"),
                    [] { return std::make_shared<LocalFileConnConf>(); },
                    {field(QStringLiteral("file_path"), QStringLiteral("File Path"), false),
                     field(QStringLiteral("sheet_name"), QStringLiteral("Sheet Name"), false), sql_query_field()}));
  add(ConnConfClass(TVXConn::NODE_FILE, QStringLiteral("NodeFileConnConf"),
                    [] { return std::make_shared<NodeFileConnConf>(); },
                    {field(QStringLiteral("file_path"), QStringLiteral("File Path"), true), sql_query_field()}));
  add(ConnConfClass(TVXConn::IN_MEMORY, QStringLiteral("InMemoryConnConf"),
                    [] { return std::make_shared<InMemoryConnConf>(); },
                    {field(QStringLiteral("frame_id"), QStringLiteral("Frame"), false, false),
                     field(QStringLiteral("row_count"), QStringLiteral("Rows"), false, false),
                     field(QStringLiteral("columns"), QStringLiteral("Columns"), false, false), sql_query_field()}));
  add(ConnConfClass(
      TVXConn::S3, QStringLiteral("S3ConnConf"), [] { return std::make_shared<S3ConnConf>(); },
      {field(QStringLiteral("aws_access_key_id"), QStringLiteral("Access key ID"), true),
       field(QStringLiteral("aws_secret_access_key"), QStringLiteral("Secret access key"), true, true, true),
       field(QStringLiteral("aws_session_token"), QStringLiteral("Session token"), false, false, true),
       field(QStringLiteral("s3_bucket"), QStringLiteral("Bucket"), true),
       field(QStringLiteral("default_prefix"), QStringLiteral("Default prefix"), false),
       field(QStringLiteral("endpoint_url"), QStringLiteral("Endpoint URL"), false, true, false,
             QStringLiteral("http(s) address of an S3-compatible service")),
       field(QStringLiteral("aws_region"), QStringLiteral("AWS Region"), false),
       field(QStringLiteral("s3_keys"), QStringLiteral("Keys"), false, false), sql_query_field()}));
  // Relational kinds are the values from POSTGRESQL to CUSTOM_DB.
  for (int v = static_cast<int>(TVXConn::POSTGRESQL); v <= static_cast<int>(TVXConn::CUSTOM_DB); ++v) {
    const auto kind = static_cast<TVXConn>(v);
    // The maker runs later, when create() is called, so it captures kind by value; a reference
    // would dangle once this loop pass ends. The field list comes whole from field_descs(kind),
    // with no sql_query entry added here.
    add(ConnConfClass(
        kind, QStringLiteral("RelationalConnConf"), [kind] { return std::make_shared<RelationalConnConf>(kind); },
        RelationalConnConf::field_descs(kind)));
  }
  return out;
}

}  // namespace

const ConnConfClass& ConnConfClassFactory::get_conn_conf_class(TVXConn kind) {
  // A function-local static is initialised once, even if several threads make the first call
  // together. Since the table is const and lives until the program exits, callers may keep the
  // returned reference rather than copy the class.
  static const QHash<int, ConnConfClass> classes = build_classes();
  const auto it = classes.constFind(static_cast<int>(kind));
  // A kind that was never added raises an error carrying its number, so callers never receive an
  // empty class.
  if (it == classes.cend())
    throw NotSupportedError(
        QStringLiteral("No configuration class for connection kind %1").arg(static_cast<int>(kind)));
  return *it;
}

}  // namespace tavrixcore
