#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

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

// Raised when a tab of a kind that nobody registered is asked for.
class UnknownTabKindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the tabs of one kind and recognises them.
class TabFactory {
 public:
  virtual ~TabFactory() = default;
  // A new tab, neither opened nor added, from an opening whose tab_id is set and tab_name session-unique; throws
  // with a clear message when it cannot be built.
  virtual std::unique_ptr<Tab> create(const TabOpening& opening) const = 0;
  virtual bool is_kind_of(const Tab* tab) const = 0;
};

// A factory that builds with a function and recognises the tabs of class T.
template <class T>
class TabFactoryOf : public TabFactory {
 public:
  using Make = std::function<std::unique_ptr<Tab>(const TabOpening& opening)>;
  explicit TabFactoryOf(Make make) : _make(std::move(make)) {}
  std::unique_ptr<Tab> create(const TabOpening& opening) const override { return _make(opening); }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const T*>(tab) != nullptr; }

 private:
  Make _make;
};

// The worksheet kind also gives a worksheet tab's manager, for the list of open worksheets.
class WorksheetTabFactory : public TabFactory {
 public:
  virtual std::shared_ptr<tavrixcore::WorksheetManager> wsm_of(Tab* tab) const = 0;
};

// The code kind also tells SQL tabs from the others. Without a registered code kind no tab is a SQL tab.
class CodeTabFactory : public TabFactory {
 public:
  virtual bool is_sql(const Tab* tab) const = 0;
};

// The Explore kind also hands the tab that each pick confirmed in its tab asks for to a handler (the tab
// manager's).
class ExploreTabFactory : public TabFactory {
 public:
  using OpeningHandler = std::function<void(const TabOpening&)>;
  virtual void connect_explore2_ok(Tab* tab, OpeningHandler handler) const = 0;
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
  std::unique_ptr<Tab> create(const QString& kind, const TabOpening& opening) const;
  // False for a null tab and for a kind that is not registered.
  bool is_kind(const Tab* tab, const QString& kind) const;

 private:
  std::map<QString, std::unique_ptr<TabFactory>> _factories;
};

// The application's registry, filled by the launcher before the main window is built.
TabKindRegistry& tab_kinds_glbl();
