#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore {
struct SnippetMeta;
}

// The texts the snippets dialog builds from a snippet, apart from its widgets.
namespace snippet_texts {

// The path with the home folder turned into "~" (only as a leading prefix followed by a separator), then
// every backslash into "/". home is written as the operating system writes it.
QString portable_path(const QString& path, const QString& home);
// "<b>name</b> &nbsp;short" and, with a long description, "<br/>long"; every line break as "<br/>\n".
QString details_html(const tavrixcore::SnippetMeta& meta);
// The names one a line; more than three: the first three and a line "...". Empty without names.
QString missing_names_text(const QStringList& names);
// The first line (from 0) holding "def <func_name>(", or -1.
int def_line(const QString& code, const QString& func_name);
// The code with a test function calling the snippet's function with df and the assigned values; an earlier
// test function of that name and everything after it are dropped first. has_old_test says whether there was one.
QString code_with_test(const QString& snippet_code, const QString& last_func_name, const QString& params_assigner,
                       bool* has_old_test = nullptr);
// The trial's success message with what the snippet printed.
QString test_success_message(const QString& console_output);

inline const QString NEW_SNIPPET_DEFAULT = QStringLiteral("def my_snippet(df):\n    return df");
inline const QString TEST_SUCCESS_TEXT =
    QStringLiteral("Completed running snippet and displaying new data in table.. ");

}  // namespace snippet_texts
