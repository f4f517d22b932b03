/*
 * Handles the indentation keys of a Python editor and finds and marks the line of a Python error.
 * Each key press is judged by the text of the cursor's line as it was before the key acted. The
 * result of error_line() can go straight to mark_line(), which rejects the 0 that stands for no
 * line.
 */
#include "widgets/tvx_code_text_edit.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace {
constexpr auto kIndentStep = "    ";
}

TVXCodeTextEdit::TVXCodeTextEdit(QWidget* parent, bool highlight_triple_string) : QPlainTextEdit(parent) {
  arr_indent_keywords = {"def ", "if ", "else", "elif ", "for ", "try:", "except:", "finally:"};
  QFont font = document()->defaultFont();
  font.setFamily(QStringLiteral("Courier New"));
  font.setWeight(QFont::Medium);
  font.setPointSize(font.pointSize() + 6);
  document()->setDefaultFont(font);
  setWordWrapMode(QTextOption::NoWrap);
  highlighter = new TVXPythonHighlighter(document(), highlight_triple_string);
}

void TVXCodeTextEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  QTextCursor cursor = textCursor();
  const QString line = cursor.block().text();
  qsizetype indent = 0;
  while (indent < line.size() && line[indent].isSpace()) ++indent;
  const QString stripped = line.mid(indent);

  // The base editor breaks the line first, then the blanks go into the new line. After "    if x:"
  // one step of 4 and the old indent of 4 put the cursor at column 8.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cursor.atBlockEnd()) {
    QPlainTextEdit::keyPressEvent(e);
    for (const QString& opener : arr_indent_keywords) {
      if (stripped.startsWith(opener)) {
        insertPlainText(QString::fromLatin1(kIndentStep));
        break;
      }
    }
    if (line.startsWith(QLatin1Char(' '))) insertPlainText(QString(indent, QLatin1Char(' ')));
  } else if (key == Qt::Key_Tab) {
    insertPlainText(QString::fromLatin1(kIndentStep));
  } else if (key == Qt::Key_Backspace) {
    // A line holding only whitespace, at least 4 characters of it, gets four base deletions; with
    // 3 or fewer it gets one.
    const int times = stripped.isEmpty() && indent >= 4 ? 4 : 1;
    for (int i = 0; i < times; ++i) QPlainTextEdit::keyPressEvent(e);
  } else if (key == Qt::Key_Home || key == Qt::Key_End) {
    cursor.movePosition(key == Qt::Key_Home ? QTextCursor::StartOfLine : QTextCursor::EndOfLine,
                        QTextCursor::MoveAnchor);
    setTextCursor(cursor);
  } else {
    QPlainTextEdit::keyPressEvent(e);
  }
}

int TVXCodeTextEdit::error_line(const QString& message) {
  static const QRegularExpression pattern(QStringLiteral("\\bline (\\d+)\\)"));
  int line = 0;
  for (auto it = pattern.globalMatch(message); it.hasNext();) line = it.next().captured(1).toInt();
  return line;
}

bool TVXCodeTextEdit::mark_line(int line) {
  const QTextBlock block = line > 0 ? document()->findBlockByNumber(line - 1) : QTextBlock();
  if (!block.isValid()) return false;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
  return true;
}
