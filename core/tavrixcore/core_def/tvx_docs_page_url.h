#pragma once

#include <QString>

namespace tavrixcore {

// Pages of the bundled documentation. Those below the configuration folder are functions (resolved
// with the home folder); the others are constants.
class TVXDocsPageUrl {
 public:
  static QString TUTORIAL();          // file://CONFIG_HOME/docs/tutorial/index.html
  static QString CLOUD_ACTIVATION();  // file://CONFIG_HOME/docs/cloud_activation.html
  static inline const QString TUTORIAL_DEV = QStringLiteral("http://localhost:8000/tutorial/");
  // When set, the tutorial opens in the system browser instead of a tab.
  static inline bool DISPLAY_TUTORIAL_IN_BROWSER = false;
};

}  // namespace tavrixcore
