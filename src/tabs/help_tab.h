/*
 * Declares two tabs that specialise WebPageTab by address, name, icon, loading message and one
 * extra widget step. The address is settled once, in the constructor, from use_development_server.
 */
#pragma once

#include "tabs/web_page_tab.h"

// The bundled documentation's root page (or the local development server's).
class HelpTab : public WebPageTab {
  Q_OBJECT

 public:
  HelpTab(int tab_id, const QString& tab_name, const QString& tool_tip = {}, TabState state = TabState::UNKNOWN,
          bool use_development_server = false);
  // Static because the constructor calls it for the base class's argument, before the HelpTab part
  // of the object exists.
  static QString docs_root_url(bool use_development_server);
  inline static const QString DEV_SERVER_URL = QStringLiteral("http://localhost:8000/");

  QString page_name() const override;
  QString loading_msg() const override { return QStringLiteral(".. Loading Tavrix AI Documentation .."); }
  std::optional<QIcon> icon() const override;

 protected:
  void _create_widgets() override;
};

// The bundled tutorial (or its development address).
class TutorialTab : public WebPageTab {
  Q_OBJECT

 public:
  TutorialTab(int tab_id, const QString& tab_name, const QString& tool_tip = {}, TabState state = TabState::UNKNOWN,
              bool use_development_server = false);
  static QString tutorial_url(bool use_development_server);

  QString page_name() const override;
  QString loading_msg() const override { return QStringLiteral(".. Loading Tavrix AI Tutorial .."); }
  std::optional<QIcon> icon() const override;

 protected:
  void _create_widgets() override;
};
