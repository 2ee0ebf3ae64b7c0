// The application object. Only the intern entry point is declared here so far.
#pragma once

#include "script/HoWeakLink.h"

class HoConfiguration;

class HoApplication {
 public:
  // The interned pointer of a text (null for null); see HoStringTable::intern.
  static const char* intern(const char* text);
  // The current application's "data/game.cfg"; null when there is no application.
  static HoConfiguration* gameConfiguration() HO_WEAK_LINK;
};
