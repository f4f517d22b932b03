#include "tavrixcore/frame/pasted_text.h"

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
  if (notes) *notes = out.warning;
  // In memory, so that the rows outlive the file they were read from.
  const auto table = DataFrame::from_table(out.table);
  return table->head(table->row_count());
}

}  // namespace tavrixcore
