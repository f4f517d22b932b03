#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "foundation/explore2_result_base.h"
#include "foundation/tab_opening.h"

class Tab;

namespace tavrixcore {
class WorksheetManager;
}

// The names of the kinds the tab manager asks for itself. Every other kind declares its name in its own folder, or
// in the folder of the code that asks for it when that folder is lower.
namespace TabKind {
inline const QString WORKSHEET = QStringLiteral("worksheet");
inline const QString EXPLORE = QStringLiteral("explore");
inline const QString CLOUD_WORKERS = QStringLiteral("cloud_workers");
inline const QString CODE = QStringLiteral("code");
}  // namespace TabKind

// What a new tab is built from.
struct TabSpec {
  int tab_id = -1;
  QString tab_name;
  std::shared_ptr<const TabPayload> payload;

  // The payload as the kind's own type; null when there is none or it is of another type.
  template <class P>
  const P* payload_as() const {
    return dynamic_cast<const P*>(payload.get());
  }
};

// Raised when a tab of a kind that nobody registered is asked for.
class UnknownTabKindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the tabs of one kind and recognises them.
class TabFactory {
 public:
  virtual ~TabFactory() = default;
  // A new tab, neither opened nor added; throws with a clear message when it cannot be built.
  virtual std::unique_ptr<Tab> create(const TabSpec& spec) const = 0;
  virtual bool is_kind_of(const Tab* tab) const = 0;
};

// A factory that builds with a function and recognises the tabs of class T.
template <class T>
class TabFactoryOf : public TabFactory {
 public:
  using Make = std::function<std::unique_ptr<Tab>(const TabSpec& spec)>;
  explicit TabFactoryOf(Make make) : _make(std::move(make)) {}
  std::unique_ptr<Tab> create(const TabSpec& spec) const override { return _make(spec); }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const T*>(tab) != nullptr; }

 private:
  Make _make;
};

// The worksheet kind also answers what the tab manager asks of a worksheet.
class WorksheetTabFactory : public TabFactory {
 public:
  virtual std::shared_ptr<tavrixcore::WorksheetManager> wsm_of(Tab* tab) const = 0;
  // Records a line in the worksheet's activity.
  virtual void add_sys_log_success(Tab* tab, const QString& text) const = 0;
  // The worksheet's Delete command (deletes its selected columns).
  virtual void on_delete_column(Tab* tab) const = 0;
  // Whether apply_custom_code does anything in this build.
  virtual bool can_apply_custom_code() const = 0;
  // Runs custom code as a step of the worksheet; on_done(success, error message) is called once on the
  // user-interface thread when the step has run or was refused.
  virtual void apply_custom_code(Tab* datasheet_tab, const QString& custom_code, bool is_sql,
                                 const QString& sql_table_name, bool run_on_node,
                                 std::function<void(bool, QString)> on_done) const = 0;
};

// The code kind also tells SQL tabs from the others. Without a registered code kind no tab is a SQL tab.
class CodeTabFactory : public TabFactory {
 public:
  virtual bool is_sql(const Tab* tab) const = 0;
};

// The Explore kind also hands the picks confirmed in its tab to a handler (the tab manager's).
class ExploreTabFactory : public TabFactory {
 public:
  using ResultHandler = std::function<void(const std::shared_ptr<Explore2ResultBase>&)>;
  virtual void connect_explore2_ok(Tab* tab, ResultHandler handler) const = 0;
};

// The kinds of tab by name, each with its factory; filled once at start-up and read by the tab manager.
class TabKindRegistry {
 public:
  TabKindRegistry() = default;
  TabKindRegistry(const TabKindRegistry&) = delete;
  TabKindRegistry& operator=(const TabKindRegistry&) = delete;
  TabKindRegistry(TabKindRegistry&&) = default;
  TabKindRegistry& operator=(TabKindRegistry&&) = default;

  // A later registration under the same name replaces the earlier one.
  void register_kind(const QString& kind, std::unique_ptr<TabFactory> factory);
  bool has_kind(const QString& kind) const;
  QStringList kinds() const;
  // Null when the kind is not registered.
  const TabFactory* factory(const QString& kind) const;
  // Throws UnknownTabKindError, naming the kind, when it is not registered.
  std::unique_ptr<Tab> create(const QString& kind, const TabSpec& spec) const;
  // False for a null tab and for a kind that is not registered.
  bool is_kind(const Tab* tab, const QString& kind) const;

 private:
  std::map<QString, std::unique_ptr<TabFactory>> _factories;
};

// The application's registry, filled by the launcher before the main window is built.
TabKindRegistry& tab_kinds_glbl();
