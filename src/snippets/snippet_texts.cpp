/*
 * Stateless helpers that build display texts for a path, a snippet's details, missing names and a
 * trial's output, and that search or extend the snippet's Python source by plain string matching,
 * without parsing it.
 */
#include "snippets/snippet_texts.h"

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

namespace snippet_texts {

QString portable_path(const QString& path, const QString& home) {
  QString out = path;
  QString h = home;
  while (h.size() > 1 && (h.endsWith(QLatin1Char('/')) || h.endsWith(QLatin1Char('\\')))) h.chop(1);
  // The size test keeps the at() below in range and leaves a path equal to home as it is. With
  // home "/home/me/", chopped to "/home/me", "/home/me/a.py" becomes "~/a.py", while
  // "/home/me2/a.py" stays because its next character is "2".
  if (!h.isEmpty() && out.size() > h.size() && out.startsWith(h)) {
    const QChar next = out.at(h.size());
    if (next == QLatin1Char('/') || next == QLatin1Char('\\')) out = QStringLiteral("~") + out.mid(h.size());
  }
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return out;
}

QString details_html(const tavrixcore::SnippetMeta& meta) {
  QString text = QStringLiteral("<b>") + meta.name_for_users + QStringLiteral("</b> &nbsp;") + meta.short_desc;
  if (!meta.long_desc.isEmpty()) text += QStringLiteral("<br/>") + meta.long_desc;
  // Done last, so that line breaks in the name and in both descriptions are converted alike.
  text.replace(QStringLiteral("\n"), QStringLiteral("<br/>\n"));
  return text;
}

QString missing_names_text(const QStringList& names) {
  if (names.size() > 3) return names.mid(0, 3).join(QLatin1Char('\n')) + QStringLiteral("\n...");
  return names.join(QLatin1Char('\n'));
}

int def_line(const QString& code, const QString& func_name) {
  // The parenthesis ends the name: looking for "run" does not stop at "def run_all(". An indented
  // def matches too.
  const QString needle = QStringLiteral("def ") + func_name + QStringLiteral("(");
  const QStringList lines = code.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].contains(needle)) return i;
  return -1;
}

QString code_with_test(const QString& snippet_code, const QString& last_func_name, const QString& params_assigner,
                       bool* has_old_test) {
  const QString test_name = tavrixcore::CoreDef::TEST_SNIPPET_FUNC_NAME;
  // The assignments stand on lines of their own, before the call's closing line.
  QString assignments = params_assigner;
  // Without this line break the closing parenthesis of the call would end up on the line of the
  // last assignment.
  if (!assignments.isEmpty() && !assignments.endsWith(QLatin1Char('\n'))) assignments += QLatin1Char('\n');
  const QString test_code = QStringLiteral("def ") + test_name + QStringLiteral("(df):\n    df = ") + last_func_name +
                            QStringLiteral("(\n        df=df,\n") + assignments +
                            QStringLiteral("    )\n    return df\n");
  QString code = snippet_code;
  // The line break before "def" limits the match to an unindented definition, and truncating at it
  // removes that line break as well.
  const qsizetype at = code.indexOf(QStringLiteral("\ndef ") + test_name + QStringLiteral("(df):"));
  if (has_old_test) *has_old_test = at > -1;
  if (at > -1) code.truncate(at);
  return code + QStringLiteral("\n\n") + test_code;
}

QString test_success_message(const QString& console_output) {
  if (console_output.isEmpty()) return TEST_SUCCESS_TEXT;
  return TEST_SUCCESS_TEXT + QStringLiteral("\nConsole Output:\n") + console_output;
}

}  // namespace snippet_texts
