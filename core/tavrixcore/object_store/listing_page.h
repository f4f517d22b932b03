#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/util/object_storage_meta.h"

namespace tavrixcore {

// One page of a one-level listing, and the token that continues it (none on the last page).
struct ListingPage {
  QList<ObjectStorageMeta> entries;
  std::optional<QString> next_token;
};

// Pages listings of one folder level. A token names the last entry of its page and the listing it belongs
// to (scope), so that a following page starts right after that entry: no gaps, no repeats, even when
// entries come or go between pages.
class ListingPager {
 public:
  static constexpr int DEFAULT_MAX_SIZE = 1000;

  // Folders first, then by name (case-insensitive, ties by exact text).
  static void sort_entries(QList<ObjectStorageMeta>& entries);
  // The page of `entries` (any order) after the token's entry; *r fails (INVALID_INPUT) for a token that is
  // garbled or from another listing.
  static ListingPage page(QList<ObjectStorageMeta> entries, const QString& scope, int max_size,
                          const std::optional<QString>& starting_token, OPResult* r);
  static QString invalid_token_message();
};

}  // namespace tavrixcore
