#pragma once

#include <QString>
#include <string>

// A JSON value's text as a file writes it, in the one form the worksheet and the exported reader both show.

namespace tavrixcore::engine {

// Appends the JSON text of the string `s` as Python's json.dumps writes it with no ASCII escapes: each character as
// itself but the quote mark, the backslash and the control characters.
void put_plain_string(const QString& s, std::string& out);

// `json` (with no blanks outside its strings) with each string that holds an escape written as put_plain_string
// writes it; the digits and all else as they are.
std::string plain_json(const std::string& json);

}  // namespace tavrixcore::engine
