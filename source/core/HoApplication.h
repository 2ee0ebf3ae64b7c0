// The application object. Only the intern entry point is declared here so far.
#pragma once

class HoApplication {
 public:
  // The interned pointer of a text (null for null); see HoStringTable::intern.
  static const char* intern(const char* text);
};
