#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QFileDevice;

// The single-byte code pages a text that is not UTF-8 is read in: their characters for the bytes above 0x7F, and
// the passes over a file's bytes that tell its code page and convert it to UTF-8, each over parts of the file side
// by side.

namespace tavrixcore::engine {

// Appends byte `b` read as Windows-1252 (Latin-1 where that has no character), as UTF-8.
void append_cp1252(QByteArray& out, unsigned char b);

// The count of LFs in [p, end), eight bytes at a time.
qint64 count_lfs(const char* p, const char* end);

// Whether the text holds bytes that are no UTF-8 character; one cut by its start or end counts as one.
bool holds_stray_bytes(const char* text, const char* end);

// One pass over a file's bytes: its UTF-8 characters and the bytes that are none (`stray`, their lines, the first
// ten), and how often each byte above 0x7F occurs.
struct ByteScan {
  qint64 utf8_chars = 0, stray = 0, c1 = 0;  // c1: stray bytes 0x80-0x9F
  qint64 in_runs = 0;                        // stray bytes next to another: words of a script beyond Latin
  QList<qint64> stray_lines;
  std::array<qint64, 128> high{}, stray_high{};  // each byte 0x80-0xFF: all of them, the stray ones
  qint64 lfs = 0;
  bool failed = false;  // a part could not be read
  // Bytes 0x80-0x9F anywhere, UTF-8 characters or not.
  qint64 all_c1() const;
};

// The file's bytes as UTF-8 text with stray bytes read in some code page: the whole file's counts, and the parts
// (each starting at a line's start) with their own, which a conversion writes side by side.
struct FileBytes {
  ByteScan all;
  std::vector<qint64> bounds;  // the parts' starts, then the file's size
  std::vector<ByteScan> parts;
};
FileBytes scan_file_bytes(const QString& path);
// The parts a scan of the file takes: their starts, each just after an LF, then the file's size.
std::vector<qint64> file_line_parts(const QString& path);
// Each chunk a scan reads, as it is read: its part's index, its offset in the file and its bytes (each part's chunks
// in order, the parts side by side).
using ChunkSink = std::function<void(size_t part, qint64 offset, const char* bytes, qint64 n)>;
// The scan over the parts `bounds` gives (file_line_parts), each chunk also handed to `sink` when given.
FileBytes scan_file_bytes(const QString& path, std::vector<qint64> bounds, const ChunkSink& sink);

// The encoding uchardet reads in the file's first megabytes ("" when it finds none). `kept`, when given, gets whether
// those megabytes hold no CR and no zero byte: a copy with its line ends made LF and its zero bytes dropped begins
// with them as they are.
QByteArray detected_encoding(const QString& path, bool* kept = nullptr);

// A single-byte code page: each byte's character as UTF-8 (length 0: none).
struct CodePage {
  std::array<std::array<char, 4>, 256> utf8{};
  std::array<unsigned char, 256> length{};
};
// Windows-1252, with Latin-1's characters where it has none: every byte is one.
const CodePage& cp1252_page();
// iconv's single-byte code page of that name, when it is one whose bytes are read alone and whose ASCII is ASCII
// (Windows-1250, ISO-8859-2, KOI8-R, ...); nullopt for any other (UTF-8, Shift-JIS, Windows-1258 that composes).
std::optional<CodePage> single_byte_page(const QByteArray& iconv_name);

// Writes the scanned file converted to UTF-8 into `out` (empty), its parts side by side: every byte above 0x7F read in
// `page`, or with `strays_only` only the bytes that are no UTF-8 character. False, with nothing written, when a byte
// to read has no character in `page`; throws Error naming `source` when the file or the copy fails.
bool write_converted(const QString& path, const FileBytes& bytes, const CodePage& page, bool strays_only,
                     QFileDevice& out, const QString& source);

// The lines of a text that are no UTF-8, while each reads as Shift-JIS: its bytes beyond ASCII (those that form UTF-8
// too) all double-byte letters (kana, kanji, full-width), two at least. `all` turns false at the first that does not.
struct ShiftJisLines {
  qint64 lines = 0;
  QList<qint64> first;  // the first ten
  bool all = true;
};
ShiftJisLines shift_jis_lines(const QString& path);
// Writes the text into `out` (empty) with each line that is no UTF-8 read as Shift-JIS (Windows' code page 932), the
// others as they are. False when such a line is no Shift-JIS; throws Error naming `source` when a read or write fails.
bool write_shift_jis_lines(const QString& path, QFileDevice& out, const QString& source);

}  // namespace tavrixcore::engine
