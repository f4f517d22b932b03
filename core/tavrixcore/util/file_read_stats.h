#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace tavrixcore {

class DataFrame;

// What a quick look at a file found: the first rows of a tabular file, or the start of a text file.
struct FileReadStats {
  std::shared_ptr<const DataFrame> preview_df;  // tabular kinds
  std::optional<QString> preview_text;          // other text files
  qint64 estimated_rows = 0;
  qint64 file_size = 0;
};

}  // namespace tavrixcore
