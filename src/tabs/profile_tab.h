#pragma once

#include <QPointer>
#include <optional>

#include "tabs/web_page_tab.h"

class DownloadProfileThread;
class TVXThread;

// Shows a Cloud Worker's advanced data profile: waits for the page in a download job, gives the downloaded file
// a readable name in the temporary folder and shows it. After ten minutes of waiting a hint tells how to profile
// in a notebook instead.
class ProfileTab : public WebPageTab {
  Q_OBJECT

 public:
  static constexpr int PROFILER_TAKING_TOO_LONG_HINT_MIN = 10;
  inline static const QString TAKING_TOO_LONG_HINT = QStringLiteral(
      "Profiler taking too long?\nYou can continue waiting, or, profile inside a Jupyter notebook to see progress "
      "using the below code:\n\nimport pandas as pd\nfrom tavrixcore import Profiler\ndf = "
      "pd.read_csv('your_file.csv')\nProfiler.profile(df)");

  ProfileTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr cloud_node, const QString& profile_uuid,
             TabState state = TabState::UNKNOWN, const QString& tool_tip = {});

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void delete_() override;
  void save(SaveMode save_mode = SaveMode::SAVE) override;
  QStringList get_mainwnd_actions_to_hide() override;
  std::optional<QIcon> icon() const override;
  QString page_name() const override { return QStringLiteral("Profile"); }
  QString loading_msg() const override { return QStringLiteral(".. Generating Advanced Profile .."); }

  void download_profile();
  // The file name the page gets in its folder: the tab name with anything but letters, digits, "_", "-" and
  // "." replaced by "_" (no leading dot), then "_" and the time tag.
  static QString readable_file_name(const QString& tab_name, const QString& time_tag);

  QString profile_uuid;
  std::optional<QString> profile_to_display;
  bool profiler_completed = false;
  QPointer<DownloadProfileThread> download_profile_thread;

 protected:
  void _create_widgets() override;
  // Makes the download job; tests give it a scripted worker.
  virtual DownloadProfileThread* _make_download_thread();
  // Asks where to save a copy; empty when cancelled.
  virtual QString _ask_save_path();
  void _on_download_profile_finished(TVXThread* thread);
  void _profiler_taking_too_long_warning();
};
