/*
 * Turns a plain-text message into HTML for a wrapping, selectable label that is visible only while
 * the message is not empty.
 */
#include "widgets/expression_message_label.h"

#include "foundation/error_text.h"

ExpressionMessageLabel::ExpressionMessageLabel(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("expressionMessageLabel"));
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setStyleSheet(QStringLiteral("color: #b00020;"));
  hide();
}

void ExpressionMessageLabel::show_message(const QString& message) {
  // Kept separately because text() returns the HTML.
  _message = message;
  setText(error_text::to_html(message));
  setVisible(!message.isEmpty());
}
