// The game object's description, player options and display set-up.
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/EArchiveResourceLoader.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/TextNumbers.h"
#include "host/files/HostFileReplace.h"
#include "host/system/HostSystem.h"
#include "platform/KInput.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "platform/KWindowGL.h"

namespace {

// Empty text keeps the fallback; otherwise only the first character counts, so "yes" or "1" gives
// true, while "0", "false" or " 1" gives false.
bool parseBool(const char* text, bool fallback) {
  if (!text[0]) return fallback;
  return strchr("1tTyY", text[0]) != nullptr;
}

// The fallback applies only when strtof parses nothing: "2.5x" gives 2.5, while "abc" gives the
// fallback.
float parseNumber(const char* text, float fallback) {
  char* end = nullptr;
  float value = strtof(text, &end);
  return end == text ? fallback : value;
}

// A screen dimension from the description: a positive finite number, else the default stays.
void readDimension(const char* text, float* out) {
  float value = parseNumber(text, 0);
  // NaN, infinity and anything below 1 are rejected; "0", "-5" and unparsable text, which reads as
  // 0, all keep the default.
  if (std::isfinite(value) && value >= 1) *out = value;
}

// For example, 1.4 becomes 1, -0.2 becomes 0, and 0.75 is kept.
float clampUnit(float value) { return value < 0 ? 0 : value > 1 ? 1 : value; }

}  // namespace

// Only these fields are reset. iPhone, fontScale, forceEngineFonts, runtimeSoundLoading,
// portraitMode and gameVersion keep any earlier value unless game.xml sets them.
void HoGameInfo::setDefaults() {
  screenWidth = 2048;
  screenHeight = 1536;
  wideScreen = true;
  wideScreenWidth = 2560;
  collectorsEdition = false;
  hdResolution = true;
  gameName = "VarnoGame";
  safeGameName = "VarnoGame";
}

bool readGameDescription(HoGameInfo* out, bool* showMousePointer) {
  // Defaults are applied before any failure, so a missing or broken file leaves these fields at
  // their defaults and returns false.
  out->setDefaults();
  EFileBuffer file;
  if (!file.load("game.xml")) return false;
  pugi::xml_document document;
  if (!document.load_buffer(file.data, file.size)) {
    printf("Cannot load game.xml.\r\n");
    return false;
  }
  pugi::xml_node game = document.child("Game");
  if (!game) {
    printf("Invalid XML data.\r\n");
    return false;
  }
  // Child elements are read in document order, and a later duplicate overrides an earlier one.
  // Unknown names and non-element nodes are skipped. An empty element gives "" from child_value,
  // so an empty WideScreen reads as false rather than the default true.
  for (pugi::xml_node node = game.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    const char* name = node.name();
    const char* text = node.child_value();
    if (!strcmp(name, "CollectorsEdition")) out->collectorsEdition = parseBool(text, false);
    else if (!strcmp(name, "ScreenWidth")) readDimension(text, &out->screenWidth);
    else if (!strcmp(name, "ScreenHeight")) readDimension(text, &out->screenHeight);
    else if (!strcmp(name, "WideScreen")) out->wideScreen = parseBool(text, false);
    else if (!strcmp(name, "WideScreenWidth")) readDimension(text, &out->wideScreenWidth);
    else if (!strcmp(name, "HDResolution")) out->hdResolution = parseBool(text, false);
    else if (!strcmp(name, "iPhone")) out->iPhone = parseBool(text, false);
    else if (!strcmp(name, "FontScale")) out->fontScale = parseNumber(text, -1);
    else if (!strcmp(name, "ForceEngineFonts")) out->forceEngineFonts = parseBool(text, false);
    else if (!strcmp(name, "RuntimeSoundLoading")) out->runtimeSoundLoading = parseBool(text, false);
    else if (!strcmp(name, "PortraitMode")) out->portraitMode = parseBool(text, false);
    else if (!strcmp(name, "GameName")) out->gameName = text;
    else if (!strcmp(name, "SafeGameName")) out->safeGameName = text;
    else if (!strcmp(name, "GameVersion")) out->gameVersion = text;
    else if (!strcmp(name, "ShowMousePointer") && showMousePointer) *showMousePointer = parseBool(text, true);
  }
  return true;
}

// The game's own flag is passed, so game.xml can also set showMousePointer.
bool HoGame::readGameInfo(HoGameInfo* out) { return readGameDescription(out, &showMousePointer); }

void HoGame::createArchiveLoader() {
  EArchiveResourceLoader::instance()->mount("data.pak");
  // The result is ignored, so a missing or invalid game.xml leaves info at its defaults.
  readGameInfo(&info);
}

// With the defaults and wide screen active, the result is 2560×1536 with halves 1280 and 768;
// portrait mode swaps this to 1536×2560. Both offsets start at 0, and createWindow may change
// them.
void HoGame::updateScreenMetrics() {
  screenOffsetX = 0;
  screenOffsetY = 0;
  screenWidth = wideScreenActive ? info.wideScreenWidth : info.screenWidth;
  screenHeight = info.screenHeight;
  wideScreenWidth = info.wideScreenWidth;
  if (info.portraitMode) {
    float width = screenWidth;
    screenWidth = screenHeight;
    screenHeight = width;
  }
  halfScreenWidth = screenWidth / 2;
  halfScreenHeight = screenHeight / 2;
}

void HoGame::optionsPath(char* out) const {
  // 260 bytes matches the callers' buffers; snprintf cuts a longer path.
  snprintf(out, 260, collectorsEdition ? "%s/CE/options.cfg" : "%s/options.cfg", statePath);
}

// Each line is "key=value" and must match a key exactly, so spaces around '=' miss. Lines without
// '=' and unknown keys are skipped. The integer options are clamped to 0 or 1, so "hd_graphics=5"
// gives 1; volumes are clamped to [0, 1]. A later line overrides an earlier one.
void HoGame::parseOptions(const char* text) {
  static const char* const kIntegerKeys[] = {"fullscreen", "hardware_cursor", "fixed_aspect_ratio", "hd_graphics"};
  static const int kIntegerOptions[] = {HO_OPTION_FULLSCREEN, HO_OPTION_HARDWARE_CURSOR,
                                        HO_OPTION_FIXED_ASPECT_RATIO, HO_OPTION_HD_GRAPHICS};
  static const char* const kVolumeKeys[] = {"music", "sfx", "voice"};
  static const int kVolumeOptions[] = {HO_OPTION_MUSIC, HO_OPTION_SFX, HO_OPTION_VOICE};
  ETextLineReader* reader = new ETextLineReader();  // its line buffer is too large for the stack
  reader->setText(text);
  while (reader->readLine()) {
    char* equals = strchr(reader->line, '=');
    if (!equals) continue;
    *equals = 0;
    const char* key = reader->line;
    const char* value = equals + 1;
    for (int i = 0; i < 4; i++) {
      if (strcmp(key, kIntegerKeys[i])) continue;
      int number = parseInt(value);
      options[kIntegerOptions[i]].setNumber(number < 0 ? 0.0f : number > 1 ? 1.0f : (float)number);
    }
    for (int i = 0; i < 3; i++)
      if (!strcmp(key, kVolumeKeys[i])) options[kVolumeOptions[i]].setNumber(clampUnit(parseFloat(value)));
  }
  delete reader;
}

void HoGame::readOptions() {
  char path[260];
  optionsPath(path);
  EFileBuffer file;
  // Without a state folder or an options file, the options keep their defaults.
  if (statePath[0] && file.load(path)) parseOptions(file.data);
  createWindow();
  // When the window is missing, the steps below are skipped and run then reports openFailed.
  if (!window) return;
  buildSineTables();
  // A game without HD and SD data sets mounts no quality archive.
  if (!info.hdResolution) return;
  mountQualityArchive();
  // HD was requested, but the window's texture limit is below 4096. createWindow already set
  // hdActive, so setHdActive(false) changes it: the font scale becomes 0.5 and the archives are
  // remounted with data_sd.pak.
  if (optionInteger(HO_OPTION_HD_GRAPHICS) > 0 && !supportsHdTextures()) {
    options[HO_OPTION_HD_GRAPHICS].setNumber(0);
    setHdActive(isHdOption());
  }
}

void HoGame::mountQualityArchive() {
  // An option below 1 selects the SD archive.
  EArchiveResourceLoader::instance()->mount(optionInteger(HO_OPTION_HD_GRAPHICS) < 1 ? "data_sd.pak" : "data_hd.pak");
}

void HoGame::applyFontScale(bool hd) {
  // A game without an HD data set draws text at its own size.
  if (info.hdResolution) fontScale = hd ? 1.0f : 0.5f;
  else fontScale = 1;
  // For example, a game with HD data gets 1.0 in HD and 0.5 in SD, and one without gets 1; any
  // FontScale other than -1 from game.xml overrides both.
  if (info.fontScale != -1) fontScale = info.fontScale;
}

void HoGame::createWindow() {
  // The window is stored before it is opened; on failure it is deleted and set back to null.
  KWindowD3D9* created = createGameWindow();
  window = created;
  hdActive = optionInteger(HO_OPTION_HD_GRAPHICS) > 0;
  applyFontScale(optionInteger(HO_OPTION_HD_GRAPHICS) >= 1);
  window->setAspectCorrection(optionInteger(HO_OPTION_FIXED_ASPECT_RATIO) != 0);

  int desktopHeight = window->desktopHeight();
  float baseWidth = wideScreenActive ? 1280 : 1024;
  float windowWidth = baseWidth, windowHeight = 768;
  // Portrait mode derives the windowed size from the desktop height. For a 1080 desktop, not wide:
  // height 984, width 768 × 984 / 1024 = 738.
  if (info.portraitMode) {
    windowWidth = 768.0f * (float)(desktopHeight - 96) / baseWidth;
    windowHeight = (float)(desktopHeight - 96);
  }
  window->setWindowedSize((int)windowWidth, (int)windowHeight);

  if (wideScreenActive) {
    float desktop = (float)window->desktopWidth() / (float)desktopHeight;
    float wide = info.wideScreenWidth / screenHeight;
    float narrow = info.screenWidth / screenHeight;
    // Wide screen is dropped when the desktop aspect is narrower than the wide one and closer to
    // the normal one. With the defaults, wide is 1.667 and narrow 1.333: a 4:3 desktop drops it,
    // while 16:10 (1.6) keeps it.
    if (desktop < wide && wide - desktop > desktop - narrow) {
      wideScreenActive = false;
      int width, height;
      if (!info.portraitMode) {
        width = 1024;
        height = 768;
        if (info.wideScreen) {
          halfScreenWidth = info.screenWidth / 2;
          // The normal area is centred in the wide canvas: (2560 - 2048) / 2 = 256.
          screenOffsetX = (info.wideScreenWidth - info.screenWidth) / 2;
          screenWidth = info.screenWidth;
        }
      } else {
        width = 768;
        height = 1024;
        if (info.wideScreen) {
          screenOffsetY = (info.wideScreenWidth - info.screenWidth) / 2;
          screenHeight = info.screenWidth;
        }
        // This is an integer divisor. A 1080 desktop gives 1024 / 984 = 1, so 768×1024; a 600
        // desktop gives 2, so 384×512; above 1120 it gives 0 and the size stays 768×1024.
        int k = desktopHeight - 96 > 0 ? 1024 / (desktopHeight - 96) : 0;
        if (k) {
          width = 768 / k;
          height = 1024 / k;
        }
      }
      if (!window->windowFitsScreen(width, height)) {
        width = 800;
        height = 600;
      }
      window->setWindowedSize(width, height);
    }
    // If wide screen is still active but 1280×768 does not fit, the window shrinks to 1000×600.
    if (wideScreenActive && !window->windowFitsScreen(1280, 768)) window->setWindowedSize(1000, 600);
  }

  // The window opens at the game's logical size; the fourth argument is true when the fullscreen
  // option is 0.
  if (!window->openGameWindow((int)screenWidth, (int)screenHeight, 32, optionInteger(HO_OPTION_FULLSCREEN) == 0,
                              getGameName(), 0)) {
    logError("Game: the game window could not be opened");
    delete window;
    window = nullptr;
    return;
  }
  window->setEventCallback(onWindowEvent);
  window->setMaxFrameRate(60);
  if (collectorsEdition) {
    char folder[272];
    snprintf(folder, sizeof folder, "%s/CE", statePath);
    // This makes sure the folder of the Collectors' Edition options path exists before saveOptions
    // writes into it.
    hostCreateFolder(folder);
  }
  if (optionInteger(HO_OPTION_HARDWARE_CURSOR) == 0) concealPointer();
  window->enableSoftwareCursor(false);
  window->resetFrameTiming();
  tickAccumulator = 0;
}

bool HoGame::saveOptions() {
  // Without a state folder the path would name the root of the file system.
  if (!statePath[0]) return false;
  char path[260];
  optionsPath(path);
  char temporary[272];
  // The buffer is 272 bytes, leaving room for the ".tmp" suffix after a path of up to 260 bytes.
  snprintf(temporary, sizeof temporary, "%s.tmp", path);
  char mapped[260];
  // Both names go through makeDataPath before the file is opened and renamed.
  makeDataPath(path, mapped);
  char mappedTemporary[260];
  makeDataPath(temporary, mappedTemporary);
  FILE* file = openFileUtf8(mappedTemporary, "w");
  if (!file) return false;
  // Integers are written through optionInteger and volumes with three decimals (0.75 becomes
  // "music=0.750"), so parseOptions reads them back as written.
  fprintf(file, "fullscreen=%d\n", optionInteger(HO_OPTION_FULLSCREEN));
  fprintf(file, "hardware_cursor=%d\n", optionInteger(HO_OPTION_HARDWARE_CURSOR));
  fprintf(file, "music=%.3f\n", optionNumber(HO_OPTION_MUSIC));
  fprintf(file, "sfx=%.3f\n", optionNumber(HO_OPTION_SFX));
  fprintf(file, "voice=%.3f\n", optionNumber(HO_OPTION_VOICE));
  fprintf(file, "fixed_aspect_ratio=%d\n", optionInteger(HO_OPTION_FIXED_ASPECT_RATIO));
  fprintf(file, "hd_graphics=%d\n", optionInteger(HO_OPTION_HD_GRAPHICS));
  bool written = !ferror(file);
  // fclose's result counts as well; fclose comes first in the expression, so it always runs.
  written = fclose(file) == 0 && written;
  // The complete file replaces the old one in one step, so a crash never leaves half an options file.
  if (!written || !hostRenameFile(mappedTemporary, mapped)) {
    // On any failure the temporary file is removed and the old options file is left untouched.
    hostRemoveFile(mappedTemporary);
    return false;
  }
  return true;
}

bool HoGame::supportsHdTextures() {
  int width = 0, height = 0;
  if (!window || !window->maxTextureSize(&width, &height)) return false;
  // Both dimensions must reach 4096; with no window, or when the query fails, the answer is false.
  return width >= 4096 && height >= 4096;
}

bool HoGame::setHdActive(bool hd) {
  // Calling again with the same value does nothing and returns false.
  if (hd == hdActive) return false;
  hdActive = hd;
  if (info.hdResolution) applyFontScale(optionInteger(HO_OPTION_HD_GRAPHICS) > 0);
  remountArchives();
  return true;
}

void HoGame::remountArchives() {
  EArchiveResourceLoader* loader = EArchiveResourceLoader::instance();
  // Everything is unmounted, then data.pak is mounted before the quality archive, the same order
  // as at startup.
  unmountArchives();
  loader->mount("data.pak");
  mountQualityArchive();
}

bool HoGame::checkFullscreenMode() {
  if (!window) return false;
  // Fullscreen is forced only when the game is windowed and 800×600 does not fit; only then is
  // true returned. The change is written at shutdown by saveOptions.
  if (optionInteger(HO_OPTION_FULLSCREEN) != 0 || window->windowFitsScreen(800, 600)) return false;
  options[HO_OPTION_FULLSCREEN].setNumber(1);
  // The scripts hear of it through the function the application keeps for it, when there is one.
  if (HoApplication* running = HoApplication::instance())
    if (EContent* content = running->currentContent; content && running->forcedFullscreenFunction)
      content->callScriptFunction(running->forcedFullscreenFunction);
  return true;
}

bool HoGame::applyHardwareCursor() {
  if (optionInteger(HO_OPTION_HARDWARE_CURSOR) != 0) revealPointer();
  else concealPointer();
  return true;
}

void HoGame::setWorldView(float offsetX, float offsetY, float rotation, float zoom) {
  worldView[0] = offsetX;
  worldView[1] = offsetY;
  worldView[2] = rotation;
  worldView[3] = zoom;
  // The values are stored even when there is no window; only the window's view depends on one.
  if (window) window->setView(offsetX, offsetY, rotation, zoom, false);
}
