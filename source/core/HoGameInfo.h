// The game description read from game.xml.
#pragma once

#include <string>

class HoGameInfo {
 public:
  // The reader's defaults.
  void setDefaults();

  // "RuntimeSoundLoading" of the running game: sounds are acquired when scripts start them.
  static bool isRuntimeSoundLoading();

  bool collectorsEdition = false;
  float screenWidth = 2048;
  float screenHeight = 1536;
  bool wideScreen = true;
  float wideScreenWidth = 2560;
  bool hdResolution = true;  // the game has HD and SD data sets
  bool iPhone = false;
  float fontScale = -1;  // -1: none
  bool forceEngineFonts = false;
  bool runtimeSoundLoading = false;
  bool portraitMode = false;
  std::string gameName = "VarnoGame";
  std::string safeGameName = "VarnoGame";
  std::string gameVersion;
  static constexpr const char* kCompanyName = "Varno";
};

// Reads "game.xml" of the data folder into `out` (its defaults first) and, when given, the show-mouse-pointer
// flag; true when parsed with a Game element.
bool readGameDescription(HoGameInfo* out, bool* showMousePointer);
