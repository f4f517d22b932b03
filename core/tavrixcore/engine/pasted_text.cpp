#include "tavrixcore/frame/pasted_text.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

std::shared_ptr<const DataFrame> read_pasted_text(const QString& text, QString* notes) {
  if (notes) notes->clear();
  if (text.trimmed().isEmpty()) return DataFrame::empty_frame();
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/paste_XXXXXX"));
  if (!dir.isValid())
    throw Error(SafeWrite::temp_failure(CorePaths::temp_folder() + QStringLiteral("/paste"), dir.errorString()));
  const QString path = dir.filePath(QStringLiteral("pasted.tsv"));
  SafeWrite::write_temp(path, text.toUtf8());
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const engine::ReadOutcome out =
      engine::FileReader::read(con, path, eng.new_table_name(QStringLiteral("pasted")), engine::SampleSpec{});
  if (notes) {
    // The notes speak of the paste, not of the file it went through.
    *notes = out.warning;
    const QString own = QFileInfo(path).fileName() + QStringLiteral(": ");
    if (notes->startsWith(own)) {
      *notes = notes->mid(own.size());
      if (!notes->isEmpty()) (*notes)[0] = notes->at(0).toUpper();
    }
  }
  // In memory, so that the rows outlive the file they were read from. Its decimal marks were decided by the
  // file's reader, as any file's are, whatever the separator.
  const auto table = DataFrame::from_table(out.table);
  return table->head(table->row_count());
}

}  // namespace tavrixcore
