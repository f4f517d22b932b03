#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore {

// The one list of record fields whose values are secrets. Every record kind (connections, cloud
// accounts, service sign-ins, step values) and every store (settings, connection store, worksheet
// files) asks here, so a field marked secret is protected wherever it is written.
namespace secret_fields {

// Field names, lower case.
const QStringList& names();
// Exact field name from names(), any case.
bool is_secret_field(const QString& name);
// A key of free "key=value" text (extra options, URL queries, log lines) that names a secret:
// password, pwd, secret, token, key, credentials and their usual compounds, any case.
bool is_secret_key(const QString& key);

}  // namespace secret_fields

}  // namespace tavrixcore
