#pragma once

#include <QHashFunctions>

// Kinds of explorer source pages and of the branches that hold a region's saved connections.
enum class Exp2Tree : int {
  UNKNOWN = 1,
  LOCAL_FILE = 2,
  WN_FILE = 3,
  DATA_CONNECTION = 4,
  MODEL = 5,
  GENERIC_WEB_PAGE = 6,
  WORKFLOW = 7,
  EXPERIMENT = 8,
};

inline size_t qHash(Exp2Tree key, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(key), seed); }
