#pragma once

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "foundation/signal_registry.h"
#include "shell/tab.h"

class QVBoxLayout;

// A browser view: a working label until a page is loaded, then the page. Local pages may not read other local
// files or remote addresses.
class WebPageWidget : public QWidget {
  Q_OBJECT

 public:
  WebPageWidget(QWidget* parent, const QString& loading_msg, bool is_dark_mode);

  // False when this build has no embedded browser, when it cannot start (as root with its sandbox on) or when
  // pages are to open in the system browser.
  static bool has_engine();
  // Tests set this so that no browser engine starts.
  inline static bool use_system_browser = false;
  void load(const QUrl& url);
  QUrl url() const { return _url; }
  bool busy() const { return label_working && label_working->isVisible(); }

  QPointer<QLabel> label_working;

 private:
  QVBoxLayout* _layout;
  QPointer<QWidget> _view;
  QUrl _url;
};

// A tab that shows one web page, at first under a working label. Without an embedded browser the page opens in
// the system browser; when the desktop cannot open it, an error names the page and the tab stays, its label
// giving the page's path to copy.
class WebPageTab : public Tab {
  Q_OBJECT

 public:
  // Opens a page in the system browser; tests replace it.
  inline static std::function<bool(const QUrl&)> open_url = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };

  void delete_() override;
  // called_from_open: the tab is opening, so it is not asked to be removed when the page goes elsewhere.
  virtual void display_web_page(const QUrl& url, bool called_from_open = false);

  virtual QString page_name() const { return QStringLiteral("Web page"); }
  virtual QString loading_msg() const { return QStringLiteral("Loading.."); }

  SignalRegistry::CloudNodePtr node;
  QString web_url;
  QPointer<WebPageWidget> browser_view;

 protected:
  WebPageTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node = nullptr,
             const QString& web_url = {}, const QString& tool_tip = {}, TabState state = TabState::UNKNOWN);
  void _create_actions() override {}
  void _create_widgets() override;
};
