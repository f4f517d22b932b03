#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace tavrix_test {

// Receives what QDesktopServices hands to a scheme's handler: QDesktopServices::setUrlHandler(scheme, &c, "open").
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

}  // namespace tavrix_test
