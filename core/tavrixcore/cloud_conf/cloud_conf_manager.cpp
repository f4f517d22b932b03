/*
 * Manages the account list in the core configuration and reads profiles from the two INI files in
 * the user's `.aws` folder. The default account is stored as an index into the list, so removing
 * an entry has to correct that index too. Profile lookups read the files afresh on each call.
 */
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"

#include <QFile>
#include <QFileInfo>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

namespace {

// Far above any real AWS configuration; a larger file is not read.
constexpr qint64 MAX_AWS_FILE_BYTES = 1024 * 1024;

// Only a regular file of a sane size is read: a pipe or a device in its place would block or never end.
IniDocument read_ini(const QString& name) {
  const QString path = CorePaths::home() + QStringLiteral("/.aws/") + name;
  const QFileInfo info(path);
  // A missing, unreadable or oversized file gives an empty document, so callers simply find no
  // sections.
  if (!info.isFile() || info.size() > MAX_AWS_FILE_BYTES) return IniDocument();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return IniDocument();
  return IniDocument::parse(QString::fromUtf8(f.read(MAX_AWS_FILE_BYTES)));
}

// The profile a section of ~/.aws/config names: "default" or "profile <name>"; other sections (sso-session,
// services) name none.
QString config_section_profile(const QString& section) {
  if (section == QLatin1String("default")) return section;
  // Cuts the 8 characters of "profile ", so "profile dev" gives "dev".
  if (section.startsWith(QLatin1String("profile "))) return section.mid(8).trimmed();
  return {};
}

}  // namespace

QList<CloudConf> CloudConfManager::get_cloud_config_list() const {
  QList<CloudConf> out;
  for (const QVariantMap& d : core_conf_glbl().cloud_config_list.get()) out.append(CloudConf::from_conf_dict(d));
  return out;
}

std::optional<CloudConf> CloudConfManager::get_default_cloud_conf() const {
  const QList<CloudConf> list = get_cloud_config_list();
  const int i = core_conf_glbl().cloud__default_config_index.get();
  // Covers both an index of -1 for no default and one left beyond the end of the list.
  if (i < 0 || i >= list.size()) return std::nullopt;
  return list.at(i);
}

bool CloudConfManager::delete_cloud_config(const CloudConf& conf) {
  // Works on the stored maps, so the remaining records are written back unchanged, with their
  // secrets still protected. Only the first matching account is removed.
  QList<QVariantMap> list = core_conf_glbl().cloud_config_list.get();
  for (int i = 0; i < list.size(); ++i) {
    if (!CloudConf::from_conf_dict(list.at(i)).same_account(conf)) continue;
    list.removeAt(i);
    core_conf_glbl().cloud_config_list.set(list);
    // Keeps the default on the same account where possible. With three accounts and default 2,
    // removing entry 0 shifts it to 1; removing entry 2 itself gives min(2, 1) = 1, the new last
    // entry.
    const int def = core_conf_glbl().cloud__default_config_index.get();
    int next = def;
    if (list.isEmpty())
      next = -1;
    else if (def == i)
      next = std::min<int>(i, list.size() - 1);
    else if (def > i)
      next = def - 1;
    core_conf_glbl().cloud__default_config_index.set(next);
    return true;
  }
  return false;
}

std::optional<CloudConf> CloudConfManager::from_profile(const QString& profile) const {
  const IniDocument creds = read_ini(QStringLiteral("credentials"));
  const IniDocument config = read_ini(QStringLiteral("config"));
  // The config file prefixes its section names, except for the default one, while the credentials
  // file uses the bare name.
  const QString conf_section = profile == QLatin1String("default") ? profile : QStringLiteral("profile ") + profile;
  // A section in either file is enough. Values it lacks become empty text, so a profile found only
  // in the config file comes back without keys.
  if (!creds.has_section(profile) && !config.has_section(conf_section)) return std::nullopt;
  CloudConf c;
  c.cloud = QStringLiteral("AWS");
  c.profile = profile;
  c.access_key = creds.value(profile, QStringLiteral("aws_access_key_id")).value_or(QString()).trimmed();
  c.secret_key = creds.value(profile, QStringLiteral("aws_secret_access_key")).value_or(QString()).trimmed();
  c.cloud_region_name = config.value(conf_section, QStringLiteral("region")).value_or(QString()).trimmed();
  c.mfa_device = config.value(conf_section, QStringLiteral("mfa_serial")).value_or(QString()).trimmed();
  return c;
}

QStringList CloudConfManager::list_local_aws_profiles() const {
  QStringList out;
  // Names from the credentials file come first, and a profile present in both files is listed
  // once.
  for (const QString& s : read_ini(QStringLiteral("credentials")).sections()) {
    const QString name = s.trimmed();
    if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  for (const QString& s : read_ini(QStringLiteral("config")).sections()) {
    const QString name = config_section_profile(s);
    if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  return out;
}

}  // namespace tavrixcore
