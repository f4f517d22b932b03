/*
 * Declares the preview reply, with separate strings for CSV and other text and optional selection
 * figures.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to PreviewRequest.
class PreviewResponse : public ResponseRecord<PreviewResponse> {
 public:
  static const RecordLayout<PreviewResponse>& layout();

  QString csv_str;
  QString preview_text;
  std::optional<SelectionStats> selection_stats;
};

}  // namespace tavrixcore
