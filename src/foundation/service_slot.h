#pragma once

#include <QString>

class QWidget;

// What an interface's default does where the application always installs the real implementation: logs and
// shows an internal error naming the missing piece, e.g. what = "save dialog" gives "internal error: no save
// dialog was installed".
void report_not_installed(QWidget* parent, const QString& what);

// The one installed implementation of an interface that a lower folder calls and a higher folder implements.
// The application installs each at start-up; until then get() answers with the interface's own defaults, which
// stand for a feature that is not there ("cancelled", false, empty). Used on the user-interface thread only.
//
//   class SourceChooser : public ServiceSlot<SourceChooser> { ... };
//   SourceChooser::install(&explorer_chooser);
//   SourceChooser::get().choose_data_source(parent, task);
template <class Interface>
class ServiceSlot {
 public:
  static Interface& get() { return _installed ? *_installed : _defaults(); }
  static bool installed() { return _installed != nullptr; }
  // Not owned: it outlives its use. Null puts the defaults back.
  static void install(Interface* service) { _installed = service; }

 protected:
  ServiceSlot() = default;
  ~ServiceSlot() = default;

 private:
  static Interface& _defaults() {
    static Interface defaults;
    return defaults;
  }
  inline static Interface* _installed = nullptr;
};
