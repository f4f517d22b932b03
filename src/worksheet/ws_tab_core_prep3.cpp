// The widget-free half of the SQL-friendly names, the tab-opening commands and the profile command.
#include <QSet>

#include "tavrixcore/steps/step_type.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

namespace {

// Finds column names that would be awkward in SQL, words the question about them and works out
// replacements that clash with no other column. not_sql_friendly_cols picks the names, and
// sql_friendly_renames needs the full column list beside them to see which names are taken. The
// two sides use different alphabets: the check accepts letters and numbers of any script, while
// the replacement keeps ASCII word characters.
bool is_ascii_word_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

}  // namespace

bool WSTabCore::is_sql_friendly(const QString& col_name) {
  if (col_name.isEmpty()) return false;
  // Whole code points are tested because a letter outside the basic plane is two surrogates in a
  // QString, and neither half counts as a letter.
  const QList<uint> code_points = col_name.toUcs4();
  for (const uint c : code_points)
    if (c != U'_' && !QChar::isLetterOrNumber(char32_t(c))) return false;
  // decimal digits and other digits (superscripts and the like) of any script
  return QChar::digitValue(char32_t(code_points.first())) < 0;
}

QStringList WSTabCore::not_sql_friendly_cols(const QStringList& col_names) {
  QStringList out;
  for (const QString& name : col_names)
    if (!is_sql_friendly(name)) out << name;
  return out;
}

QString WSTabCore::sql_friendly_question(const QStringList& not_friendly) {
  QString list;
  for (const QString& name : not_friendly) list += name + QLatin1Char(' ');
  if (list.size() > 100) list = list.left(100) + QStringLiteral(" ...");
  return QStringLiteral(
             "The below columns names are not SQL friendly. Would you like to auto rename them? (You can undo this "
             "change using the steps menu)\n\n") +
         list;
}

QList<std::pair<QString, QString>> WSTabCore::sql_friendly_renames(const QStringList& columns,
                                                                   const QStringList& to_rename) {
  QList<std::pair<QString, QString>> out;
  // Old names count as taken even when they are about to be renamed, so a new name never equals a
  // column still waiting for its turn.
  QSet<QString> taken(columns.begin(), columns.end());
  for (const QString& col : columns) {
    if (!to_rename.contains(col)) continue;
    QString new_col;
    for (const uint c : col.toUcs4()) new_col += is_ascii_word_char(char32_t(c)) ? QChar(char16_t(c)) : QChar(u'_');
    if (new_col.isEmpty()) new_col = QStringLiteral("unnamed");
    if (new_col.front().isDigit()) new_col.prepend(QLatin1Char('_'));
    // Without this skip an unchanged name would find itself among the taken ones and gain a
    // needless "_2".
    if (new_col == col) continue;
    // The taken names are finitely many: a free one always turns up.
    QString candidate = new_col;
    // With columns "a b", "a-b" and "a_b", the first two both reduce to "a_b", which is taken, and
    // become "a_b_2" and "a_b_3".
    for (int i = 2; taken.contains(candidate); ++i) candidate = new_col + QLatin1Char('_') + QString::number(i);
    taken.insert(candidate);
    out.append(std::make_pair(col, candidate));
  }
  return out;
}

bool WSTabCore::steps_change_data(const QList<Step>& step_list) {
  for (const Step& s : step_list)
    if (s.step_type != StepType::LOAD && s.step_type != StepType::SAVE && s.step_type != StepType::CHANGE_COLUMN_TYPE)
      return true;
  return false;
}
