/*
 * Prepares an SQL editor in its constructor: a Courier New document font 3 points larger, no
 * wrapping, and a highlighter attached to the document.
 */
#include "widgets/tvx_sql_text_edit.h"

#include <QTextDocument>

TVXSQLTextEdit::TVXSQLTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  QFont font = document()->defaultFont();
  font.setFamily(QStringLiteral("Courier New"));
  font.setWeight(QFont::Medium);
  font.setPointSize(font.pointSize() + 3);
  document()->setDefaultFont(font);
  setWordWrapMode(QTextOption::NoWrap);
  highlighter = new TVXSQLHighlighter(document());
}
