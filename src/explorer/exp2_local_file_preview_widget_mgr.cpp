/*
 * Reads a local file and passes the outcome to the base class through _on_preview_result, the same
 * route a plain message takes. The read runs inside the call, so start_preview returns only when
 * the preview is delivered or has failed.
 */
#include "explorer/exp2_local_file_preview_widget_mgr.h"

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/local_file.h"

Exp2LocalFilePreviewWidgetMgr::Exp2LocalFilePreviewWidgetMgr(Exp2PreviewWidget* preview_widget_in)
    : Exp2PreviewWidgetMgr(preview_widget_in), local_file(std::make_unique<tavrixcore::LocalFile>()) {}

Exp2LocalFilePreviewWidgetMgr::~Exp2LocalFilePreviewWidgetMgr() = default;

void Exp2LocalFilePreviewWidgetMgr::show_message(const std::optional<QString>& key, const QString& text) {
  _on_preview_result({.key = key, .preview_text = text});
}

bool Exp2LocalFilePreviewWidgetMgr::start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                                                  const std::optional<QString>& key) {
  // A null configuration fails the cast as well, so it is refused like one of the wrong type.
  const auto* local_conf = dynamic_cast<const tavrixcore::LocalFileConnConf*>(conn_conf.get());
  if (!local_conf)
    throw tavrixcore::InvalidInputError(QStringLiteral("A local file preview needs a local file configuration"));
  const QString file_path = local_conf->file_path;
  try {
    const tavrixcore::FileReadStats stats = local_file->get_file_read_stats(file_path);
    // Stays unset when the file yields no table, which keeps a text-only preview distinct from a
    // table of zero rows.
    std::optional<qint64> sample_rows;
    if (stats.preview_df) sample_rows = stats.preview_df->row_count();
    _on_preview_result({.key = key,
                        .preview_text = stats.preview_text,
                        .df = stats.preview_df,
                        .sample_rows = sample_rows,
                        .total_rows = stats.estimated_rows,
                        .total_size_in_bytes = stats.file_size,
                        .file_path = file_path});
    return true;
  } catch (...) {
    logger->error(QStringLiteral("Could not preview ") + file_path, true);
    return false;
  }
}
