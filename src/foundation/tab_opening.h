#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Tab;

namespace tavrixcore {
class CloudNode;
}

// The values one kind of tab is built from besides its id and name. Each kind declares its own payload type,
// in its own folder, or in the folder of the code that asks for it when that folder is lower.
class TabPayload {
 public:
  virtual ~TabPayload() = default;
};

// One request for a new tab, answered by the tab manager's open_tab; the kind's factory gets it with the tab's id
// and session-unique name filled in.
struct TabOpening {
  QString kind;
  // Made session-unique; empty takes the default name.
  QString tab_name;
  std::shared_ptr<const TabPayload> payload;
  // When set, an error while building or opening the tab is logged and shown in an error box with this title;
  // when empty it reaches the caller.
  QString error_context;
  // Refused with a box once the open tabs reach the limit.
  bool counts_to_limit = true;
  // An open tab of the kind comes forward instead of a new one.
  bool reuse_open_of_kind = false;
  // Runs first; throws, with the reason, when the request cannot be met.
  std::function<void()> check;
  // Checked after the tab limit; false drops the request (the check says why when the user must know).
  std::function<bool()> precondition;
  // A singleton's fixed id; other tabs take the next id.
  std::optional<int> tab_id;
  // The one tab of its kind that the manager keeps: an open one comes forward instead of a new one.
  bool singleton = false;
  // The Cloud Worker the tab runs on: refused, after saying so, when it has no free process.
  std::shared_ptr<tavrixcore::CloudNode> worker;
  // Runs on the new tab before it opens.
  std::function<void(Tab*)> prepare;
  // What the new tab opens with.
  QVariantMap open_options;
  // The open tab the new one is put in place of (after it, with place_after) and named after; the request is
  // dropped when that tab is gone.
  std::optional<int> place_of_tab_id;
  bool place_after = false;
  // A file removed once the new tab has finished loading it; kept when the tab does not open.
  QString remove_file_once_loaded;
  // Runs on the tab once it shows, new or brought forward.
  std::function<void(Tab*)> shown;

  // The payload as the kind's own type; null when there is none or it is of another type.
  template <class P>
  const P* payload_as() const {
    return dynamic_cast<const P*>(payload.get());
  }
};
Q_DECLARE_METATYPE(TabOpening)
