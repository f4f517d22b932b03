#pragma once

#include <QString>

// Error texts whose cause points into an expression carry the expression's line and a caret line under the
// position (lines made of spaces and one "^"). Shown in a label or message box, that pair is set in a fixed-width
// font so that the caret stands under its character.
namespace error_text {

// True when a line of text is a caret line following another line.
bool has_caret_pair(const QString& text);
// The text as rich text: escaped lines, each expression and caret pair in a <pre> block.
QString to_html(const QString& text);

}  // namespace error_text
