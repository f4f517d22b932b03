#pragma once

// What the explorer hands back for a confirmed pick; the requester knows the concrete kind from its mode.
class Explore2ResultBase {
 public:
  virtual ~Explore2ResultBase() = default;

 protected:
  Explore2ResultBase() = default;
  Explore2ResultBase(const Explore2ResultBase&) = default;
  Explore2ResultBase& operator=(const Explore2ResultBase&) = default;
};
