#include "tavrixcore/object_store/listing_page.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace tavrixcore {

namespace {

// Sort order: folders first, then names case-insensitively, ties by exact text.
int compare(bool a_folder, const QString& a_name, bool b_folder, const QString& b_name) {
  if (a_folder != b_folder) return a_folder ? -1 : 1;
  const int c = QString::compare(a_name, b_name, Qt::CaseInsensitive);
  if (c != 0) return c;
  return QString::compare(a_name, b_name, Qt::CaseSensitive);
}

QString make_token(const QString& scope, const ObjectStorageMeta& last) {
  const QJsonObject o{{"v", 1}, {"s", scope}, {"f", last.is_folder}, {"n", last.name}};
  return QString::fromLatin1(QJsonDocument(o)
                                 .toJson(QJsonDocument::Compact)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString ListingPager::invalid_token_message() {
  return QStringLiteral("The listing token does not belong to this listing; list the folder again from its start");
}

void ListingPager::sort_entries(QList<ObjectStorageMeta>& entries) {
  std::sort(entries.begin(), entries.end(), [](const ObjectStorageMeta& a, const ObjectStorageMeta& b) {
    return compare(a.is_folder, a.name, b.is_folder, b.name) < 0;
  });
}

ListingPage ListingPager::page(QList<ObjectStorageMeta> entries, const QString& scope, int max_size,
                               const std::optional<QString>& starting_token, OPResult* r) {
  if (max_size <= 0) max_size = DEFAULT_MAX_SIZE;
  sort_entries(entries);
  qsizetype start = 0;
  if (starting_token && !starting_token->isEmpty()) {
    const auto decoded = QByteArray::fromBase64Encoding(
        starting_token->toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QJsonParseError pe;
    const QJsonDocument doc = decoded ? QJsonDocument::fromJson(*decoded, &pe) : QJsonDocument();
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value("v").toInt() != 1 || o.value("s").toString() != scope || !o.value("f").isBool() ||
        !o.value("n").isString()) {
      if (r) *r = OPResult::fail(invalid_token_message(), *starting_token, OPResultErrorCode::INVALID_INPUT);
      return {};
    }
    const bool folder = o.value("f").toBool();
    const QString name = o.value("n").toString();
    start = std::partition_point(
                entries.begin(), entries.end(),
                [&](const ObjectStorageMeta& e) { return compare(e.is_folder, e.name, folder, name) <= 0; }) -
            entries.begin();
  }
  ListingPage out;
  out.entries = entries.mid(start, max_size);
  if (start + max_size < entries.size()) out.next_token = make_token(scope, out.entries.last());
  if (r) *r = OPResult::ok(QStringLiteral("Listed %1 entries").arg(out.entries.size()));
  return out;
}

}  // namespace tavrixcore
