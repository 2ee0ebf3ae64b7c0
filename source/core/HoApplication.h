// The application object of a run, reachable through one global pointer: resource manager,
// configurations, atlases, fonts and localization, the sprite batch, key and mouse states, the transform
// stack and the content packs (current, loaded by the content-change thread, pushed aside).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "host/system/HostLock.h"
#include "platform/KTextFace.h"
#include "platform/KThreadRunner.h"

class HoAtlas;
struct HoAtlasTextureInfo;
class HoConfiguration;
class EContent;
class HoFont;
class HoGame;
class HoResourceManager;
class HoScriptFunction;
class HoScriptVariable;
class HoTexture;
class HostVideoManager;
class KBatch;
class KGraphic;
struct EValue;

// One entry of "data/content.cfg" (or a generated content).
struct EContentInfo {
  const char* name;  // interned key
  const char* path;  // interned text
};

// A content made at run time ("generate_content"): the listed scenes (with their sub-scenes) of another
// content's folder.
struct EGeneratedContentInfo : EContentInfo {
  EGeneratedContentInfo() : EContentInfo{nullptr, nullptr} {}
  const char* sourceName = nullptr;  // interned
  EArray<const char*, 0> sceneNames;  // interned
};

namespace HoCore {
struct HoLocalizationEntry {
  const char* key = nullptr;    // interned
  const char* value = nullptr;  // interned
};
}  // namespace HoCore

template <>
struct ENamedArrayKey<HoCore::HoLocalizationEntry> {
  static const char* get(const HoCore::HoLocalizationEntry* entry) { return entry->key; }
};

class HoApplication {
 public:
  // Key indexes used here and by the text input.
  enum {
    KEY_LEFT = 0,
    KEY_RIGHT = 3,
    KEY_RETURN = 7,
    KEY_BACKSPACE = 22,
    KEY_ESCAPE = 24,
    KEY_ALT = 77,
    KEY_NUM_LOCK = 80,
    KEY_SCROLL_LOCK = 81,
    KEY_DELETE = 95,
    KEY_COUNT = 100
  };

  explicit HoApplication(HoGame* owner);
  ~HoApplication();
  HoApplication(const HoApplication&) = delete;
  HoApplication& operator=(const HoApplication&) = delete;

  // The application of the run, or null.
  static HoApplication* instance();
  // Makes and loads a content of that folder and name (on the main thread at start-up, else on the
  // content-change thread); set at start-up by the program that plays contents.
  using ContentMaker = EContent* (*)(HoApplication* application, const char* folder, const char* name);
  static inline ContentMaker contentMaker = nullptr;
  // True once a content maker is set: until then no content can be made.
  static bool contentsCanBeMade();
  // True when the folder data/<path> of a content exists (as a folder, or as the folder of its scene list).
  static bool contentFolderExists(const char* path);
  // Why the content list cannot start a game (it names no "main", or main's folder is empty or missing), as
  // a sentence naming data/content.cfg; empty when it can.
  std::string mainContentProblem();
  // The interned pointer of a text (null for null); see HoStringTable::intern.
  static const char* intern(const char* text);
  // The current application's "data/game.cfg"; null when there is no application.
  static HoConfiguration* gameConfiguration();
  // The start-scene name buffer ("restart" writes the scene to open).
  static char* startSceneName();

  // Run once right after construction.
  void initialize();
  // The per-frame step: swap in a finished content, then render, poll input and update under the lock.
  void frame();

  // Contents.
  void startContentChange(const char* contentName);
  static void contentChangeThread(void* user, int value);
  void pushContent(const char* contentName);
  bool contentExists(const char* contentName);
  // A content made at run time ("generate_content") of the folder, without scenes yet.
  EGeneratedContentInfo* addGeneratedContent(const char* contentName, const char* contentPath);

  void pollKeyboard();
  void applyDisplaySettings();
  void reportError(const char* text);
  void openSurveyLink();
  // Opens an http or https address with the desktop's opener; anything else is refused, and logged as
  // `what` (where the address came from).
  void openWebLink(const char* link, const char* what);
  // The page "open_link" opens for a key that links.cfg lacks: "links.default_page" of "data/game.cfg", else
  // the built-in one.
  static const char* defaultLinkPage();
  static constexpr const char* kDefaultLinkPage = "https://example.com/";

  // Textures, atlases and the sprite batch.
  void readAtlasSettings();
  void loadAtlases();
  void deleteAtlases();
  HoAtlasTextureInfo* findAtlasImage(const char* imageName);
  HoTexture* getTexture(const char* imageName, bool allowAtlas);
  void createBatch();
  void bindBatchTexture(HoTexture* texture, int blendKind);
  void flushBatch();

  // Localization and fonts.
  void loadGlyphSets();
  void loadLocalization();
  const char* getLocalizedText(const char* key, int encodingKind);
  void generateFonts();
  KTextFace* getFont(int fontIndex);
  // The font of a font number as text drawing takes it (0 is font 1); null when fonts.cfg gives none.
  HoFont* findFont(int fontIndex);
  void useFont(int fontIndex, bool acquire);

  // Text drawing; colours are red, green, blue, alpha (an alpha at or below 0 draws nothing).
  void pushFontScale();
  void popFontScale();
  void drawTextOutlined(KTextFace* face, const char* text, int alignment, float x, float y, const float* outline,
                        const float* colour);
  void drawText(KTextFace* face, const char* text, float x, float y, const float* colour);
  // The box helpers and the line helper add `extra` to every character's advance.
  void drawTextBoxOutlined(KTextFace* face, const char* text, float left, float right, float top,
                           const float* outline, const float* colour, int thickness, int alignment,
                           float extra = 0);
  void drawTextBoxCentred(KTextFace* face, const char* text, float left, float right, float centreY,
                          const float* outline, const float* colour, int thickness, float extra = 0);
  // corners: TL, TR, BR, BL as x, y pairs; the flags are the text face's quad-text flags.
  void drawTextAlongLine(KTextFace* face, const char* text, const float* corners, const float* colour, float extra,
                         bool fixedWidth, bool centre, bool wrap);
  // box: left, top, right, bottom; the text input's per-glyph callback draws the caret.
  void drawTextWithCaret(KTextFace* face, const char* text, const float* box, float inset, float offsetY,
                         float spacing, int caretIndex, KTextCallback caretCallback, void* textInput);

  // Transform stack.
  void pushRotation(float degrees);
  void pushTranslation(float x, float y);
  void pushScale(float x, float y);
  void popTransform();

  // Fields, in the documented order.
  HoGame* game;
  uint32_t serial;  // differs for every application made in the process
  ENamedArray<EContentInfo*> contents;
  ENamedArray<EGeneratedContentInfo*> generatedContents;
  EContent* currentContent = nullptr;
  std::atomic<EContent*> loadedContent{nullptr};
  EContent* pushedContent = nullptr;
  uint8_t ready = 0, active = 0, quit = 0, restart = 0, closing = 0;
  std::atomic<float> loadingPercentage{0};  // written by the content-change thread
  std::atomic<uint8_t> loading{0};
  HostLock* applicationLock = nullptr;
  KThreadRunner* contentThread = nullptr;
  HoResourceManager* resourceManager = nullptr;
  // The video playback manager: clips of the video resources decode on its workers; its update advances
  // their clocks once per logic tick.
  HostVideoManager* videoManager = nullptr;
  EArray<HoAtlas*, 0> atlases;
  HoConfiguration* atlasConfiguration = nullptr;
  HoConfiguration* texturesConfiguration = nullptr;
  HoConfiguration* hoverConfiguration = nullptr;
  HoConfiguration* systemScenesConfiguration = nullptr;
  HoConfiguration* missingSoundsConfiguration = nullptr;
  HoConfiguration* contentConfiguration = nullptr;
  EProducer<HoScriptVariable> scriptVariablePool;
  EProducer<EArray<EValue*, 0>> valueArrayPool;
  EArray<const char*, 0> glyphSets;
  char language[8] = {};
  char* localizationText = nullptr;
  ENamedArray<HoCore::HoLocalizationEntry*> localization;
  EProducer<HoCore::HoLocalizationEntry> localizationPool;
  EArray<HoFont*, 0> fonts;
  KBatch* batch = nullptr;
  KGraphic* batchGraphic = nullptr;
  int batchBlend = 0;
  uint8_t keysPrevious[KEY_COUNT] = {}, keysDown[KEY_COUNT] = {}, keysPressed[KEY_COUNT] = {};
  uint8_t buttonsPrevious[2] = {}, buttonsDown[2] = {}, buttonsPressed[2] = {};
  int16_t wheel = 0;
  int adsPosition = -1;
  HoConfiguration* gameConfig = nullptr;
  HoConfiguration* linksConfig = nullptr;
  float hoColours[12] = {};
  int errorLevel = 0;
  uint8_t windowFullScreen = 0;
  // The global script's "on_forced_fullscreen_mode" of the content in play, called when the full screen is forced.
  HoScriptFunction* forcedFullscreenFunction = nullptr;
  EArray<int, 0> transformStack;
  void (*errorCallback)(const char* text, void* context) = nullptr;
  void* errorContext = nullptr;

  // The atlas settings (mirrored into the game object when there is one): atlases on, page format code.
  bool atlasesOn = true;
  int atlasTextureFormat = 0;

 private:
  void createMainContent();
  void postContentLoaded();
  // Maps a position for drawing under the font-scale transform (identity when fontScale is 1).
  static float mapFontX(float x);
  static float mapFontY(float y);
};

// Text conversions from UTF-8 into an encoding kind, in four private buffers of 65536 bytes.
enum HoConvertBuffer { HO_CONVERT_LOCALIZATION = 0, HO_CONVERT_COUNTERS, HO_CONVERT_ELEMENTS };
const char* convertUtf8(const char* text, int encodingKind, int buffer = HO_CONVERT_LOCALIZATION);
const char* convertUtf8Prefix(const char* text, int count, int encodingKind);
// The format code of "textures.atlas_format": png 2, pvrt 1, pkm 3, tga 4, anything else 0.
int textureFormatCode(const char* format);
