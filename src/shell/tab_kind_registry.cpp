/*
 * Keeps one factory per kind name in a map and answers lookups, creation and type checks through
 * the same lookup, so an unregistered kind gives null, an exception or false depending on the
 * method.
 */
#include "shell/tab_kind_registry.h"

#include "shell/tab.h"

void TabKindRegistry::register_kind(const QString& kind, std::unique_ptr<TabFactory> factory) {
  if (kind.isEmpty()) throw std::invalid_argument("A tab kind needs a name");
  if (!factory) throw std::invalid_argument("Tab kind \"" + kind.toStdString() + "\" has no factory");
  // Replacing an entry destroys the old factory, so a pointer got earlier from factory() for that
  // kind dangles afterwards.
  _factories[kind] = std::move(factory);
}

bool TabKindRegistry::has_kind(const QString& kind) const { return _factories.contains(kind); }

QStringList TabKindRegistry::kinds() const {
  QStringList out;
  // The map is ordered by key, so the names come out sorted, not in registration order.
  for (const auto& [name, factory] : _factories) out << name;
  return out;
}

const TabFactory* TabKindRegistry::factory(const QString& kind) const {
  const auto it = _factories.find(kind);
  return it == _factories.end() ? nullptr : it->second.get();
}

std::unique_ptr<Tab> TabKindRegistry::create(const QString& kind, const TabOpening& opening) const {
  const TabFactory* f = factory(kind);
  if (!f) throw UnknownTabKindError("No tab kind \"" + kind.toStdString() + "\" is registered");
  return f->create(opening);
}

bool TabKindRegistry::is_kind(const Tab* tab, const QString& kind) const {
  const TabFactory* f = tab ? factory(kind) : nullptr;
  return f && f->is_kind_of(tab);
}

TabKindRegistry& tab_kinds_glbl() {
  static TabKindRegistry registry;
  return registry;
}
