#pragma once

#include <QString>
#include <memory>

namespace tavrixcore {

class DataFrame;

// Rows pasted as tab-separated text under a header line, read as a file of them is read: the file reader's rule
// decides integers, floats and exact decimals (every digit kept), so that a paste types its columns as a load does.
// Its notes (a column kept as text, read with a decimal comma, ...) go to *notes. Defined with the engine; throws
// Error naming the cause when the text cannot be read.
std::shared_ptr<const DataFrame> read_pasted_text(const QString& text, QString* notes = nullptr);

}  // namespace tavrixcore
