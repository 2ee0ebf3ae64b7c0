// The HUD's transient texts of a content: the message line with its speaker face, the pointer tooltip typed
// out next to the pointer and the item tooltip next to a picked item's slot.
#pragma once

#include <cstdint>
#include <string>

class ESceneElement;
class HoContent;
class HoInventoryItem;
class HoRenderable;
class HoTexture;

// A tooltip's alpha: 1 whenever `left` is 25 or more, whatever `elapsed` (no fade-in then); otherwise
// faded in over the first 25 ticks of `elapsed` and, while `left` is above 0, out over its last 25 ticks.
float tooltipAlpha(float elapsed, float left);
// Characters of a tooltip text of `length` characters typed out after that many ticks at a typing speed
// (texts under 10 characters type as fast per character as one of 10).
int32_t typedCharacters(float ticks, int32_t length, float speed);

class HoHudTexts {
 public:
  explicit HoHudTexts(HoContent* content) : content(content) {}

  // Loading: the tooltip plane's pictures (back, left and right piece).
  void bindTooltipPictures(HoTexture* back, HoTexture* left, HoTexture* right);
  // Loading: the message line's elements and the lowest alpha of its back; the face's picture now is the
  // one it gets back when a message ends.
  void bindMessageLine(float minAlpha, ESceneElement* back, ESceneElement* face, ESceneElement* text);
  // Loading: the journal's objective lines, 10 of each.
  void bindObjectives(ESceneElement* const titles[10], ESceneElement* const texts[10],
                      ESceneElement* const completed[10]);

  // The message: the normal one, or the top one, for that many ticks (a time of the fade or less fades the
  // message out from its brightness).
  void showMessage(const char* text, int32_t ticks, bool top);
  // The message's fade, once per tick.
  void updateMessage();
  // The message's brightness 0..1.
  float messageAlpha();
  // The message state a save records: showing, its length and its age in ticks.
  struct SavedMessage {
    bool active = false;
    int32_t duration = 0, elapsed = 0;
  };
  SavedMessage savedMessage() const { return {msgActive, msgDuration, msgElapsed}; }
  void restoreMessage(const SavedMessage& saved);
  // Started as a top message.
  bool isTopMessage() const { return msgTop; }

  // The tooltip and item-tooltip timers, once per tick.
  void stepTooltipTimers();
  // Chooses the pointer tooltip's text of this frame (what is hovered) and updates its timers.
  void chooseTooltipText();
  // Draws the pointer tooltip's plane and typed text at the pointer (game coordinates less the screen offset)
  // plus the offsets.
  void drawTooltip(float pointerX, float pointerY, float offsetX, float offsetY, const char* text, int32_t timer,
                   int32_t fadeOut);
  // The pointer tooltip: a text is current, that text (kept while it fades out), ticks since it changed and
  // ticks of fade-out left.
  bool isTooltipShown() const { return tooltipShown; }
  const std::string& tooltip() const { return tooltipText; }
  int32_t tooltipAge() const { return tooltipTimer; }
  int32_t tooltipFadeLeft() const { return tooltipFadeOut; }

  // Shows the item's name in the item tooltip for a number of ticks; hides it.
  void showItemTooltip(HoInventoryItem* item, int ticks);
  void hideItemTooltip();
  // Draws the item tooltip of the item of that name.
  void drawItemTooltip(const char* itemName);
  // The item tooltip: ticks it still shows, ticks since it started, the item's name (interned).
  float itemTooltipLeft() const { return itemTooltipTime; }
  int32_t itemTooltipAge() const { return itemTooltipElapsed; }
  const char* itemTooltipItem() const { return itemTooltipName; }

 private:
  HoContent* content;
  // The message line: showing, started as a top message (kept for the saves), its length and age in ticks;
  // its elements, the lowest alpha of its back and the picture "face_icon" was loaded with.
  bool msgActive = false, msgTop = false;
  int32_t msgDuration = 0, msgElapsed = 0;
  float messageMinAlpha = 0;
  ESceneElement *messageBack = nullptr, *faceIcon = nullptr, *messageText = nullptr;
  HoRenderable* faceIconPicture = nullptr;
  // The pointer tooltip: a text is current, that text (kept whole), ticks since it changed and ticks of
  // fade-out left.
  bool tooltipShown = false;
  std::string tooltipText;
  int32_t tooltipTimer = 0, tooltipFadeOut = 0;
  // The item tooltip: ticks since it started, ticks it still shows, the item's name (interned).
  int32_t itemTooltipElapsed = 0;
  float itemTooltipTime = 0;
  const char* itemTooltipName = nullptr;
  // The tooltip plane's pictures: back, left and right piece.
  HoTexture* tooltipTextures[3] = {};
  // The journal's objective lines.
  ESceneElement* objectiveTitles[10] = {};
  ESceneElement* objectiveTexts[10] = {};
  ESceneElement* completedTitles[10] = {};
};
