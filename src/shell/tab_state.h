#pragma once

#include <QString>

// Life state of a tab.
enum class TabState : int { UNKNOWN = 0, LOADING = 1, READY = 2, PROCESSING = 3, ERROR = 4, DELETED = 5 };

inline QString to_string(TabState state) {
  switch (state) {
    case TabState::UNKNOWN:
      return QStringLiteral("UNKNOWN");
    case TabState::LOADING:
      return QStringLiteral("LOADING");
    case TabState::READY:
      return QStringLiteral("READY");
    case TabState::PROCESSING:
      return QStringLiteral("PROCESSING");
    case TabState::ERROR:
      return QStringLiteral("ERROR");
    case TabState::DELETED:
      return QStringLiteral("DELETED");
  }
  return QStringLiteral("UNKNOWN");
}
