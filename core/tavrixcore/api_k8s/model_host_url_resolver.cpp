/*
 * Builds the address in one pass by appending to a string, encoding each variable path part on its
 * own so that the separators stay plain.
 */
#include "tavrixcore/api_k8s/model_host_url_resolver.h"

#include <QStringList>
#include <QUrl>

namespace tavrixcore {

namespace {
// "@" may stand in a path segment; version tags begin with it.
QString encoded(const QString& segment) { return QString::fromLatin1(QUrl::toPercentEncoding(segment, "@")); }
}  // namespace

QString ModelHostUrlResolver::resolve_model_url(const QString& original_host_url, const QString& prefix,
                                                const QString& model_name,
                                                const std::optional<ModelVersionInfo>& version_info) const {
  QString host = original_host_url.trimmed();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  QStringList parts;
  // Splitting comes before encoding, which would turn the separators into %2F; empty parts drop
  // out, so "/team//forecasts/" gives "team/forecasts".
  for (const QString& segment : prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts)) parts << encoded(segment);
  QString url = host + QStringLiteral("/models/");
  if (!parts.isEmpty()) url += parts.join(QLatin1Char('/')) + QLatin1Char('/');
  // A slash inside the name becomes %2F and adds no path level.
  url += encoded(model_name);
  if (version_info && !version_info->version_tag.isEmpty())
    url += QLatin1Char('/') + encoded(version_info->version_tag);
  return url;
}

}  // namespace tavrixcore
