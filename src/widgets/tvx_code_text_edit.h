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

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
