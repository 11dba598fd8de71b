#pragma once

#include <QByteArray>

#include "session/photo_session.h"
#include "ui/crop_window.h"

namespace zubrelt {

class Prompts;

namespace detail {

// Holds the session so that it is made before the window and outlives it.
class SessionOwner {
 protected:
  SessionOwner(Prompts& prompts, const QByteArray& programDir)
      : ownedSession_(prompts, programDir) {}
  PhotoSession ownedSession_;
};

}  // namespace detail

// The window together with the session it shows, as the program runs them:
// one session a window, the session made first and destroyed last.
class SessionWindow : private detail::SessionOwner, public CropWindow {
 public:
  SessionWindow(Prompts& prompts, const QByteArray& programDir)
      : SessionOwner(prompts, programDir), CropWindow(ownedSession_, prompts) {}
};

}  // namespace zubrelt
