#pragma once

#include <QLabel>
#include <QString>

// The line under an expression box that says why the expression cannot run. Hidden while empty; an expression
// and caret line pair in the message is set in a fixed-width font.
class ExpressionMessageLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ExpressionMessageLabel(QWidget* parent);

  // Shows the plain-text message; an empty one hides the label.
  void show_message(const QString& message);
  // The plain text last shown; empty while hidden.
  const QString& message() const { return _message; }

 private:
  QString _message;
};
