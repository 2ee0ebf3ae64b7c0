// The credits roll: the lines of "credits.xml" in the scene's folder, a spreadsheet workbook, laid out with
// two template elements and scrolled upward by a fixed set of text elements, each recycled for the next
// line once it has left the top. Scripts steer it with scene variables and hear from it through four
// functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "game/HoRequiredElements.h"

class HoScriptFunction;

// One line of the roll, in file order.
struct CreditsEnty {
  const char* text = nullptr;   // interned; null for an empty line
  int8_t column = 0;            // -1 left, 0 centre, 1 right
  int32_t row = 0;              // the workbook row, from 1
  uint8_t title = 0;            // drawn with the title template
  const char* style = nullptr;  // interned; "Default" when the cell names none
};

// A style of the workbook.
struct CreditsStyle {
  const char* id = nullptr;  // interned
  uint8_t bold = 0;
  uint8_t centred = 0;
};

class ESceneCredits : public HoScene {
 public:
  static constexpr int kMaxTextElements = 50;
  // What a workbook may make: lines in all, and empty lines inserted for the rows one "ss:Index" skips.
  static constexpr int kMaxEntries = 20000;
  static constexpr int kMaxRowGap = 200;

  explicit ESceneCredits(EContent* owner);
  ~ESceneCredits() override;

  // The base update, then the roll (unless "#e_paused").
  void update() override;
  // The base initialize, then the script's four functions.
  void initialize() override;
  // Reads the file, makes the text elements and fills them from the first line.
  void setUp() override;
  // The base enter, then the roll again from the first line.
  void enter() override;
  // Forgets the text elements and templates before the base unload frees them.
  void unload() override;
  // The drawing with the scene's camera applied.
  virtual void drawWithCamera(float alpha);

  // Reads "<folder>/credits.xml" into the lines and styles (both emptied first); false, logged, when the
  // file cannot be read or parsed.
  bool readCreditsFile();
  // The same from the text of a workbook; `path` names it in the log.
  bool readCredits(const char* text, size_t size, const char* path);

  std::vector<CreditsEnty> entries;
  std::vector<CreditsStyle> styles;
  ESceneElement* target = nullptr;         // "e_credits_target": centre x, start y and depth
  ESceneElement* titleTemplate = nullptr;  // "e_credits_title"
  ESceneElement* textTemplate = nullptr;   // "e_credits_text"
  EArray<ESceneElement*, 0> textElements;  // "e_credits_01" ...
  std::vector<uint8_t> inBand;             // per text element
  int nextEntry = 0;
  int lastPlaced = 0;
  float recycleLine = -10;
  float topLimit = 0, bottomLimit = 0;
  // Cells of the scene variables kept from set-up.
  EValue* speed = nullptr;
  EValue* paused = nullptr;
  EValue* verticalOffset = nullptr;
  EValue* horizontalOffset = nullptr;
  HoScriptFunction* onTextEnter = nullptr;
  HoScriptFunction* onTextLeave = nullptr;
  HoScriptFunction* onTextSet = nullptr;
  HoScriptFunction* onEndCredits = nullptr;  // null once called, until the next enter
  // The three elements above: a missing one is logged, and nothing rolls.
  HoRequiredElements required{this, "credits"};

 private:
  // Fills text element `index` with the next line and places it.
  void fill(int index);
  // The font of the element becomes `fontIndex`, moving its use along when it holds one.
  void setFont(ESceneElement* element, int fontIndex);
  int heldFont = -1;  // the text template's font, held from set-up
};

HoScene* createESceneCredits(EContent* content);
