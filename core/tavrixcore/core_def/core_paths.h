#pragma once

#include <QString>

namespace tavrixcore {

// Every folder the core uses, resolved once at first use. The home folder is TAVRIX_HOME when set
// (tests and CI always set it), else the user's home. The configuration folder and its temp/ and
// logs/ sub-folders are created on that first use, all 0700.
class CorePaths {
 public:
  static QString home();
  static QString config_home();       // HOME/.tavrix
  static QString working_dir();       // HOME/tavrix
  static QString temp_folder();       // CONFIG_HOME/temp
  static QString autosave_path();     // CONFIG_HOME/autosave (not created here)
  static QString logs_dir();          // CONFIG_HOME/logs
  static QString log_path();          // CONFIG_HOME/logs/tavrix.log
  static QString keys_dir();          // CONFIG_HOME/keys (created 0700 on call)
  static QString docs_dir();          // CONFIG_HOME/docs
  static QString python_dir();        // CONFIG_HOME/python
  static QString sim_root();          // CONFIG_HOME/sim
  static QString engine_spill_dir();  // CONFIG_HOME/engine_spill/<pid> (its parent created 0700 on call)

  // The home-folder rule on its own: the environment value when not empty, else the user's home.
  static QString resolve_home(const QString& tavrix_home_env);
  // Creates path (and parents) and restricts the last folder to its owner; false on failure.
  static bool make_private_dir(const QString& path);
};

}  // namespace tavrixcore
