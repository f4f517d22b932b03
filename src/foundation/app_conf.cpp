#include "foundation/app_conf.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

namespace {

const QString kHelp = QStringLiteral("help");
const QString kGeneral = QStringLiteral("general");
const QString kGpt = QStringLiteral("gpt");
const QString kLastCheckDates = QStringLiteral("last_check_dates");
const QString kConfirmation = QStringLiteral("confirmation_settings");
const QString kCloud = QStringLiteral("cloud");
const QString kPreview = QStringLiteral("preview");
const QString kNetwork = QStringLiteral("network");

QString bool_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Seconds since the epoch, keeping the milliseconds.
QString seconds_text(const QDateTime& value) {
  if (!value.isValid()) throw tavrixcore::InvalidInputError(QStringLiteral("Invalid date-time"));
  return QString::number(static_cast<double>(value.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

}  // namespace

AppConf::AppConf() = default;

QString AppConf::get_conf_file_name() const { return QStringLiteral("app.conf"); }

QString AppConf::get_default_config_dir() const {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&app_prefs_glbl), &info) != 0 && info.dli_fname != nullptr)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QCoreApplication::applicationDirPath();
}

template <class T>
T AppConf::_get_or(const QString& section, const QString& key, T fallback) const {
  try {
    return _get<T>(section, key);
  } catch (...) {
    return fallback;
  }
}

std::optional<QDateTime> AppConf::_get_date_time(const QString& section, const QString& key) const {
  try {
    const double seconds = _get<double>(section, key);
    if (!std::isfinite(seconds)) return std::nullopt;
    const QDateTime value = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::LocalTime);
    if (!value.isValid()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

void AppConf::_set_through_document(const QString& section, const QString& key, const QString& text) {
  tavrixcore::IniDocument& doc = config();
  if (!doc.has_section(section)) doc.add_section(section);
  doc.set(section, key, text);
  _save();
}

bool AppConf::help__development_mode() const { return _get_or<bool>(kHelp, QStringLiteral("development_mode"), false); }

QString AppConf::help__docs_site() const {
  const QString site = _get_or<QString>(kHelp, QStringLiteral("docs_site"), QString()).trimmed();
  if (!site.isEmpty()) return site;
  return QUrl::fromLocalFile(tavrixcore::CorePaths::docs_dir()).toString();
}

QString AppConf::help__docs_page(const QString& topic) const {
  QString site = help__docs_site();
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  const QString page = site + QLatin1Char('/') + topic + QLatin1Char('/');
  // A folder of files has no server to pick its index page.
  return QUrl(site).isLocalFile() ? page + QStringLiteral("index.html") : page;
}

QString AppConf::help__graph_features_page() const {
  const QString page = _get_or<QString>(kHelp, QStringLiteral("graph_features_page"), QString()).trimmed();
  if (!page.isEmpty()) return page;
  return help__docs_page(QStringLiteral("graph_features"));
}

std::optional<bool> AppConf::display_welcome_dialog() const {
  try {
    return _get<bool>(kGeneral, QStringLiteral("display_welcome_dialog"));
  } catch (...) {
    return std::nullopt;
  }
}

void AppConf::set_display_welcome_dialog(bool value) {
  _set_through_document(kGeneral, QStringLiteral("display_welcome_dialog"), bool_text(value));
}

int AppConf::gpt__max_words() const { return _get_or<int>(kGpt, QStringLiteral("max_words"), 250); }

bool AppConf::gpt__advanced_on() const { return _get_or<bool>(kGpt, QStringLiteral("advanced_on"), false); }

void AppConf::set_gpt__advanced_on(bool value) {
  _set_through_document(kGpt, QStringLiteral("advanced_on"), bool_text(value));
}

std::optional<QDateTime> AppConf::last_check_dates__tutorial() const {
  return _get_date_time(kLastCheckDates, QStringLiteral("tutorial"));
}

void AppConf::set_last_check_dates__tutorial(const QDateTime& value) {
  _set_through_document(kLastCheckDates, QStringLiteral("tutorial"), seconds_text(value));
}

std::optional<QDateTime> AppConf::last_check_dates__node_version() const {
  return _get_date_time(kLastCheckDates, QStringLiteral("node_version"));
}

void AppConf::set_last_check_dates__node_version(const QDateTime& value) {
  _set_through_document(kLastCheckDates, QStringLiteral("node_version"), seconds_text(value));
}

bool AppConf::confirmation_settings__warn_for_unsaved_while_closing() const {
  return _get_or<bool>(kConfirmation, QStringLiteral("warn_for_unsaved_while_closing"), true);
}

void AppConf::set_confirmation_settings__warn_for_unsaved_while_closing(bool value) {
  _save_value(kConfirmation, QStringLiteral("warn_for_unsaved_while_closing"), bool_text(value));
}

bool AppConf::confirmation_settings__remind_how_k8s_terminal_works() const {
  return _get_or<bool>(kConfirmation, QStringLiteral("remind_how_k8s_terminal_works"), true);
}

void AppConf::set_confirmation_settings__remind_how_k8s_terminal_works(bool value) {
  _save_value(kConfirmation, QStringLiteral("remind_how_k8s_terminal_works"), bool_text(value));
}

std::optional<QString> AppConf::cloud__last_region_key() const {
  const QString value = _get_or<QString>(kCloud, QStringLiteral("last_region_key"), QString());
  if (value.isEmpty()) return std::nullopt;
  return value;
}

void AppConf::set_cloud__last_region_key(const QString& value) {
  // An empty text never equals the getter's none, so it is always written.
  if (cloud__last_region_key() == std::optional<QString>(value)) return;
  _save_value(kCloud, QStringLiteral("last_region_key"), value);
}

QString AppConf::cloud__last_used_experiment_service_key() const {
  return _get_or<QString>(kCloud, QStringLiteral("last_used_experiment_service_key"), QString());
}

void AppConf::set_cloud__last_used_experiment_service_key(const std::optional<QString>& value) {
  const QString text = value.value_or(QString());
  if (cloud__last_used_experiment_service_key() == text) return;
  _save_value(kCloud, QStringLiteral("last_used_experiment_service_key"), text);
}

bool AppConf::preview__view_preview_features() const {
  try {
    return bool_text(_get<bool>(kPreview, QStringLiteral("view_preview_features"))).toLower() == QLatin1String("true");
  } catch (...) {
    return false;
  }
}

std::optional<QString> AppConf::network__proxy_host() const {
  try {
    return _get<QString>(kNetwork, QStringLiteral("proxy_host"));
  } catch (...) {
    return std::nullopt;
  }
}

AppConf& app_prefs_glbl() {
  static AppConf instance;
  return instance;
}
