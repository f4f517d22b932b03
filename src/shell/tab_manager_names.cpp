#include <QRegularExpression>
#include <QSet>

#include "foundation/text_util.h"
#include "shell/tab.h"
#include "shell/tab_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

// Session-unique tab names.

QString TabManager::_increment_tab_name(const QString& tab_name) {
  const qsizetype blank = tab_name.lastIndexOf(QLatin1Char(' '));
  if (blank >= 0) {
    const QString tail = tab_name.mid(blank + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!tail.isEmpty() && digits.match(tail).hasMatch()) {
      // Long digit runs cannot overflow: the number is incremented as text.
      QString number = tail;
      number.remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
      int i = static_cast<int>(number.size()) - 1;
      while (i >= 0 && number[i] == QLatin1Char('9')) number[i--] = QLatin1Char('0');
      if (i < 0)
        number.prepend(QLatin1Char('1'));
      else
        number[i] = QChar(number[i].unicode() + 1);
      return tab_name.left(blank + 1) + number;
    }
  }
  return tab_name + QStringLiteral(" 2");
}

int TabManager::_tab_name_count(const QString& tab_name) const {
  int count = 0;
  for (const Tab* tab : tab_list)
    if (tab->tab_name() == tab_name) ++count;
  return count;
}

Tab* TabManager::get_tab_by_name(const QString& tab_name) const {
  for (Tab* tab : tab_list)
    if (tab->tab_name() == tab_name) return tab;
  return nullptr;
}

QString TabManager::_get_session_unique_tab_name(const std::optional<QString>& tab_name) const {
  QString name = tab_name && !tab_name->isEmpty() ? *tab_name : DEFAULT_TAB_NAME;
  name = TextUtil::clean_tab_name(name);
  QSet<QString> taken;
  for (const Tab* tab : tab_list) taken.insert(tab->tab_name());
  for (int tries = 0;; ++tries) {
    if (tries > TAB_NAME_TRY_LIMIT) throw TabNameError(TAB_NAME_LIMIT_MSG.toStdString());
    if (!taken.contains(name)) return name;
    name = _increment_tab_name(name);
  }
}

void TabManager::_update_tab_name_to_be_session_unique(Tab* tab) {
  tab->set_tab_name(TextUtil::clean_tab_name(tab->tab_name()));
  for (int tries = 0;; ++tries) {
    if (tries > TAB_NAME_TRY_LIMIT) throw TabNameError(TAB_NAME_LIMIT_MSG.toStdString());
    if (_tab_name_count(tab->tab_name()) <= 1) return;
    tab->set_tab_name(_increment_tab_name(tab->tab_name()));
  }
}

QString TabManager::generate_tab_name_from_file_path(const std::optional<QString>& file_path) const {
  if (!file_path) return QStringLiteral("sheet");
  return _get_session_unique_tab_name(TextUtil::clean_tab_name(_tab_name_base_of_file_path(*file_path)));
}

QString TabManager::_tab_name_base_of_file_path(const QString& file_path) {
  QString base = file_path;
  // Windows rules on every platform: either separator, and a drive prefix is dropped.
  const qsizetype sep = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
  if (sep >= 0)
    base = base.mid(sep + 1);
  else if (base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter())
    base = base.mid(2);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) {
    bool has_non_dot = false;
    for (qsizetype i = 0; i < dot; ++i)
      if (base[i] != QLatin1Char('.')) has_non_dot = true;
    if (has_non_dot) base = base.left(dot);
  }
  return base;
}

void TabManager::_on_rename_tab(int tab_id, const QString& new_name) {
  const QString unique_name = _get_session_unique_tab_name(new_name);
  Tab* tab = get_tab(tab_id);
  if (!tab) {
    logger().debug(QStringLiteral("Rename request for an unknown tab id: %1").arg(tab_id));
    return;
  }
  tab->update_tab_name(unique_name);
  tab->set_full_name(new_name);
}
