#pragma once

#include <QPlainTextEdit>

#include "widgets/tvx_sql_highlighter.h"

// Plain SQL editor: monospaced, no wrapping, SQL colours; keys are the base editor's.
class TVXSQLTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TVXSQLTextEdit(QWidget* parent);

  // Owned by the document.
  TVXSQLHighlighter* highlighter = nullptr;
};
