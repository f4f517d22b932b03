#pragma once

#include <QString>

// Page tokens in text: a URL that reaches standard error or a log never shows its token.
QString mask_url_tokens(const QString& text);

// Qt's own messages (standard error) go out with page tokens masked: Qt names a URL it could not open in full.
// Chains to the handler installed before; installing it twice adds nothing.
void install_token_masking_message_handler();
