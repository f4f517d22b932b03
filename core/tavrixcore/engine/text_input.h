#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace tavrixcore::engine {

struct FileBytes;
namespace line_scan {
struct LineScan;
}

// Which quote marks occur anywhere in a text, whether a line of it begins with '#' (blanks before it
// allowed), and whether an exponent of three digits below zero ("1e-400") occurs; all when not known.
struct QuoteMarks {
  bool double_quote = true;
  bool single_quote = true;
  bool hash_line = true;
  bool far_exponent = true;
};

// Text files the engine cannot read as they are, made readable before it sees them: UTF-16 and UTF-32
// files with a byte-order mark, and UTF-16 files without one, are transcoded to UTF-8, and a delimited file mixing CR,
// LF and CRLF line ends gets LF throughout (line ends inside double quotes stay as written). Both write a copy into the
// core's temp folder, which lives as long as this object.
class TextInput {
 public:
  // The deepest JSON nesting the readers accept: deeper files are refused before the engine reads them.
  static constexpr int MAX_JSON_DEPTH = 64;

  // Of what reads the whole of a file anyway, the line scan it made of it, where it has one (that of the path it is
  // given, under the limits the check is given).
  using LinesOf = std::function<std::optional<line_scan::LineScan>(const QString& path)>;

  // long_bytes and too_long_bytes: the line lengths to look for in a delimited file. `lines_of`: the line scan of
  // the text, where another reading of it makes one, in place of a reading of its own.
  TextInput(const QString& path, bool delimited, qint64 long_bytes = 0, qint64 too_long_bytes = 0,
            LinesOf lines_of = {});
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  const QString& read_path() const { return read_path_; }
  // Sentences about what was changed for reading ("" entries never).
  const QStringList& notes() const { return notes_; }
  // Delimited files: the 1-based number of the first line longer than long_bytes (0 = none), and of the
  // first line longer than too_long_bytes.
  qint64 long_line() const { return long_line_; }
  qint64 too_long_line() const { return too_long_line_; }
  // Delimited files: the quote marks that occur in the text read_path names.
  QuoteMarks quote_marks() const { return marks_; }
  // The file's encoding as read_path's text came from it (a Python codec name), the encoding stray bytes of UTF-8
  // text were read in ("" when none), and whether mixed line ends were made LF.
  const QString& codec() const { return codec_; }
  const QString& stray_codec() const { return stray_codec_; }
  bool line_ends_to_lf() const { return normalised_ != nullptr; }
  // The encoding the engine reads read_path's text in: "utf-8", or "latin-1" for a Latin-1 text, which it reads
  // without a converted copy.
  QString engine_encoding() const { return latin1_ ? QStringLiteral("latin-1") : QStringLiteral("utf-8"); }

  // A file that is not UTF-8 (the engine refused its text): its encoding detected from its bytes and the
  // text converted to UTF-8 in a copy that read_path then names (Latin-1 text: read as it is, in the engine_encoding
  // it names), with a note naming the encoding; UTF-8 text
  // with a few stray bytes keeps its UTF-8, and the note names the stray bytes' lines. Returns whether the
  // text was converted.
  bool convert_from_detected_encoding();

  // Whether the file at path is not text at all: zero bytes in its first part with many other control bytes,
  // with no line ends or many of them (a file of a few bytes: with nothing printable). A few zero bytes in a
  // text file are removed when it is read, wherever they are.
  static bool looks_binary(const QString& path);
  // Whether the check likely gives the engine the delimited text at path itself, no copy: its first part is UTF-8
  // (or ASCII), or Latin-1 that the engine reads as such, without zero bytes, and it is no UTF-16 or UTF-32 text. The
  // rest of the file may still tell otherwise.
  static bool likely_read_as_it_is(const QString& path);

  // Whether the JSON text at path nests arrays and objects deeper than max_depth (one streaming pass that
  // stops at the first level too deep; strings are skipped).
  static bool json_deeper_than(const QString& path, int max_depth);

 private:
  // The line ends, line lengths and marks of the delimited text read_path names, its line ends made LF where mixed.
  // With `bytes`, the same read fills it with the text's byte scan; returns whether it holds that of read_path then.
  bool scan_lines_of(const QString& path, qint64 long_bytes, qint64 too_long_bytes, FileBytes* bytes = nullptr);
  // The scanned text converted to UTF-8 from the encoding its bytes tell (`encoding`: uchardet's reading of them).
  bool convert(FileBytes scanned, QByteArray encoding);
  void drop_nul_bytes(bool anywhere = false);
  // ascii_kept: the copy holds the text's ASCII bytes as they are, every other byte as UTF-8 beyond ASCII.
  void use_converted(std::unique_ptr<QTemporaryFile> copy, bool ascii_kept);

  QString read_path_;
  LinesOf lines_of_;
  QStringList notes_;
  qint64 long_line_ = 0, too_long_line_ = 0;
  QuoteMarks marks_;
  bool not_utf8_ = false;               // the delimited text holds bytes that are no UTF-8 character
  bool latin1_ = false;                 // the text is Latin-1, read as such by the engine
  std::optional<QByteArray> encoding_;  // uchardet's reading of read_path_'s first megabytes, when read already
  QString codec_ = QStringLiteral("utf-8"), stray_codec_;
  std::unique_ptr<QTemporaryFile> transcoded_, normalised_, without_nul_, converted_;
};

}  // namespace tavrixcore::engine
