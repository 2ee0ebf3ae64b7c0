// The one game object of a run: game description, player options, intern table, window, splash
// sequence and application; runs the frame loop of 10 ms logic ticks and shuts the game down.
#pragma once

#include "core/EValue.h"
#include "core/HoGameInfo.h"
#include "core/HoStringTable.h"
#include "platform/KGame.h"

class HoApplication;
class HoSplashSequence;
struct KWindowEvent;

// Indexes of the player options, in their fixed order.
enum HoOption {
  HO_OPTION_FULLSCREEN = 0,
  HO_OPTION_HARDWARE_CURSOR,
  HO_OPTION_MUSIC,
  HO_OPTION_SFX,
  HO_OPTION_VOICE,
  HO_OPTION_FIXED_ASPECT_RATIO,
  HO_OPTION_HD_GRAPHICS,
  HO_OPTION_MUSIC_FADE_OFF,
  HO_OPTION_COUNT
};

class HoGame : public KGame {
 public:
  HoGame();
  ~HoGame() override;

  const char* getGameName() override;
  const char* getSafeGameName() override;
  const char* getCompanyName() override;
  const char* getGameVersion() override;
  void run() override;
  // One frame; false when the loop must end.
  virtual bool frame();

  // The application step of a frame: the splash while it runs.
  void stepApplication();
  // Creates and initialises the application, marks it ready and active, and stores it.
  void createApplication();
  // Advances the splash, ending it at 4000 ms when the application is ready; true when ready.
  bool updateSplash();
  void pause();
  void resume();
  // The window's event callback; always true.
  static bool onWindowEvent(KWindowEvent* event);
  // Shuts the game down in its fixed order and writes the options; always true.
  bool shutdown();

  // Option values: the number of an option holding a number, else 0; its integer rounded half away from zero.
  float optionNumber(int option) const;
  int optionInteger(int option) const;
  bool isFullscreenOption() const { return optionInteger(HO_OPTION_FULLSCREEN) != 0; }
  bool isHdOption() const { return optionInteger(HO_OPTION_HD_GRAPHICS) > 0; }

  // Game description and display set-up.
  // Reads game.xml into `info` (and the show-mouse-pointer flag); true when parsed with a Game element.
  bool readGameInfo(HoGameInfo* info);
  // Makes the archive loader when missing, mounts "data.pak", then reads game.xml.
  void createArchiveLoader();
  // Derives the display state from the description and the wide-screen-active flag.
  void updateScreenMetrics();
  // Reads the options file, opens the window, builds the angle tables, mounts the HD or SD archive.
  void readOptions();
  // Applies the lines of an options text to the options, each value clamped to its range.
  void parseOptions(const char* text);
  // Creates and opens the window; `window` stays null when it cannot be opened.
  void createWindow();
  // Writes the options file through a temporary file; false when it could not be written.
  bool saveOptions();
  // "%s/options.cfg" or "%s/CE/options.cfg" under the state folder, into `out` (260 bytes).
  void optionsPath(char* out) const;
  bool supportsHdTextures();
  // Switches the HD data set; false when nothing changed.
  bool setHdActive(bool hd);
  void remountArchives();
  bool checkFullscreenMode();
  bool applyHardwareCursor();
  void setWorldView(float offsetX, float offsetY, float rotation, float zoom);

  EValue options[HO_OPTION_COUNT];
  HoApplication* application = nullptr;  // owned
  HoSplashSequence* splash = nullptr;    // owned
  bool suspended = false;
  bool openFailed = false;  // run ended because the window could not be opened
  bool collectorsEdition = false;
  bool wideScreenActive = false;
  bool hdActive = false;
  bool showMousePointer = true;
  HoGameInfo info;
  float worldView[4] = {0, 0, 0, 1};
  bool clipActive = false;
  float clipRect[4] = {};
  bool atlasesOn = true;
  int atlasTextureFormat = 0;  // 0 dds, 1 pvrt, 2 png, 3 pkm, 4 tga
  HoStringTable strings;

 private:
  // Sets `fontScale` for the HD or SD data set and the description's font scale.
  void applyFontScale(bool hd);
  // Mounts "data_sd.pak" or "data_hd.pak" by the hd_graphics option.
  void mountQualityArchive();
};

// The game object of the run as a HoGame, or null.
HoGame* hoGame();
