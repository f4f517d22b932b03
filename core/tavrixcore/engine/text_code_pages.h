#pragma once

#include <QByteArray>

// The single-byte code pages a text that is not UTF-8 is read in: their characters for the bytes above 0x7F.

namespace tavrixcore::engine {

// Appends byte `b` read as Windows-1252 (Latin-1 where that has no character), as UTF-8.
void append_cp1252(QByteArray& out, unsigned char b);

// What a byte above 0x7F between `before` and `after` tells of its code page: 1 where only Windows-1250 reads a letter
// there that fits its word, -1 where only Windows-1252 does, 0 where they agree or no letter stands beside it.
int central_evidence(unsigned char before, unsigned char b, unsigned char after);

}  // namespace tavrixcore::engine
