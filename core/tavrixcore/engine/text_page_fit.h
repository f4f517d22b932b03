#pragma once

#include <QByteArray>

#include "tavrixcore/engine/text_code_pages.h"

namespace tavrixcore::engine {

// The Latin code pages a text that is not UTF-8 is told between: Windows-1252 (Latin-1), and the two Central European
// ones, which write some of the same letters at other bytes.
enum class LatinPage { WESTERN, CP1250, LATIN2 };

// The page whose reading of the text's bytes beyond ASCII fits its words best: letters of one language's alphabet,
// none a sign inside a word, no capital after a small letter. `bytes`: the whole text's counts; `head`: its first
// bytes, where the words around those bytes are read; `detected`: uchardet's name, which settles a tie only where
// several bytes read otherwise in the two. Windows-1252 unless a Central European page fits better by more than one
// byte read alone (one byte is weak evidence).
LatinPage latin_page_by_fit(const ByteScan& bytes, const QByteArray& head, const QByteArray& detected);

}  // namespace tavrixcore::engine
