// The untangle puzzle: strings stretched between pins that the player drags (ordinary draggable elements
// driven by the scene's script). It is solved when no two strings cross and no two strings that share a pin
// meet at too sharp an angle; the script hears of it through its function "on_untangle_game_over".
#pragma once

#include <cstdint>

#include "SceneObjects/EUntangleStringLayer.h"
#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "game/HoRequiredElements.h"

class HoApplication;
class HoFigure;
class HoScriptContext;
class HoScriptVariable;

class HoSceneUntangle : public HoScene, public EUntangleStringLayer {
 public:
  // One string between two pins, drawn with a figure of the plain or the tangled template.
  struct UntangleString {
    UntangleString() = default;
    ~UntangleString();
    UntangleString(const UntangleString&) = delete;
    UntangleString& operator=(const UntangleString&) = delete;

    ESceneElement* startPin = nullptr;
    ESceneElement* stopPin = nullptr;
    HoScene* scene = nullptr;
    HoFigure* plainFigure = nullptr;    // owned; bound to "untangle_string"
    HoFigure* tangledFigure = nullptr;  // owned; bound to "untangle_string_tangled"
    bool tangled = false;
    bool stretch = false;
    double segment[4] = {};  // the shortened segment of the tick's tangle test: from x, y, to x, y
  };

  // The strings a puzzle may have: every tick tests each pair of them.
  static constexpr int kMaxStrings = 128;

  explicit HoSceneUntangle(EContent* owner);
  ~HoSceneUntangle() override;

  // The base update, then the tangle test while the puzzle is active.
  void update() override;
  // Empties the strings, lists the pins ("untangle_pin_" elements) and reads the settings.
  void afterLink() override;
  // Drops the strings and pins before the elements they point at go.
  void unload() override;
  // The base drawing, always through the camera.
  void drawElements(float alpha, ESceneGroup* group, bool setWorldTransform) override;
  // The base state, then the strings by their pins' names.
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;

  // A string from `start` to `stop` with figures of the two string templates; nothing (reported) when a
  // template is missing.
  void newUntangleString(ESceneElement* start, ESceneElement* stop);
  // Deletes every string with its figures.
  void clearStrings();
  // The script's "clear_untangle_strings": no strings, no pins, and the after-link again.
  void restart();

  // The string layer of element drawing.
  bool isStringLayer(float z) override;
  void updateStrings() override;

  // Whether the two strings cross, each shortened by one unit at both ends; collinear strings count as
  // crossing.
  static bool stringsCross(const UntangleString& first, const UntangleString& second);
  // The same for two segments (from x, y, to x, y), and the shortened segment of a string.
  static bool segmentsCross(const double* first, const double* second);
  static void shortenedSegment(const UntangleString& string, double* segment);
  // The angle in degrees between two strings at the pin they share; 1000 when they share none (or share
  // both).
  static float angleAtSharedPin(const UntangleString& first, const UntangleString& second);

  float stringDepth = 0;  // "z" of "untangle_string" when the last string was made
  HoApplication* logHook = nullptr;
  bool active = false;
  bool keepStrings = false;
  bool stretchStrings = false;
  EArray<ESceneElement*, 0> pins;
  EArray<UntangleString*, 0> strings;
  float lowAngle = 10;

 private:
  // The message to the error hook, and to the log with the scene's folder.
  void report(const char* text);
  // Runs the tangle test once; the game-over function when solved.
  void testTangle();
  // Reads the strings saved under the pins' names: (start, stop) pairs, after the present ones are gone.
  void restoreString(const char* startName, const char* stopName);
  void drawString(UntangleString* string);
  // "#UNTANGLE_BLOCK_CHECK" of the scene's script (its cell looked up again when the script changed).
  bool checkBlocked();

  HoScriptContext* blockCheckScript = nullptr;
  HoScriptVariable* blockCheck = nullptr;
  // The two string templates: a missing one is logged once, and the error hook hears of the first string
  // that cannot be made.
  HoRequiredElements required{this, "untangle"};
  bool templatesReported = false;
  bool stringsCapped = false;
};

HoScene* createHoSceneUntangle(EContent* content);
