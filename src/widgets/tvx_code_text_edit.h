#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include "widgets/tvx_python_highlighter.h"

// Python editor: monospaced, no wrapping, Python colours, and keys that keep the indentation (Return indents
// after an opener, Tab inserts four blanks, Backspace on a blank line removes one step, Home/End stay in the line).
class TVXCodeTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TVXCodeTextEdit(QWidget* parent, bool highlight_triple_string = false);

  QStringList arr_indent_keywords;
  // Owned by the document.
  TVXPythonHighlighter* highlighter = nullptr;

  // The line a Python error message names: "... (line 3)" or "... (<string>, line 3)"; 0 when none.
  static int error_line(const QString& message);
  // Selects the text of line `line` (from 1) and scrolls to it; false when the text has no such line.
  bool mark_line(int line);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
