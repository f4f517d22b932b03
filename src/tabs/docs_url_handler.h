#pragma once

#include <QObject>
#include <QUrl>
#include <optional>

// Opens "tavrix-docs:<path>[#anchor]" links of forms: the bundled page below the documentation folder, in the
// system browser; when none starts, a box names the page. A path that leaves the folder is refused.
class DocsUrlHandler : public QObject {
  Q_OBJECT

 public:
  inline static const QString SCHEME = QStringLiteral("tavrix-docs");
  // The file address for a docs link; nothing for another scheme or a path outside the folder.
  static std::optional<QUrl> resolve(const QUrl& url, const QString& docs_dir);
  // Registers the one handler of the process for the scheme.
  static void install();

 public slots:
  void open_docs_url(const QUrl& url);
};
