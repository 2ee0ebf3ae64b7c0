// Inventory items: one object per line of the content's inventory list, alive as long as the content.
// Picking, using and removing change only an item's counters and its place in the bar. The base class
// serves plain items; the subclasses change loading, drawing and input.
#pragma once

#include <cstdint>

#include "SceneObjects/EInventoryItem.h"
#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "core/EValue.h"

class ESceneElement;
class ESceneGroup;
class HoContent;
class HoFigure;
class HoSaveDocument;
class HoSaveStream;
class HoScene;
class HoScriptFunction;
class HoTexture;
struct HoParticleSystemInstance;

enum HoInventoryItemKind : int32_t {
  kItemPlain = 0,
  kItemApparatus = 1,
  kItemInteractive = 2,
  kItemPlus = 3,
  kItemGroup = 4,
};

class HoInventoryItem : public EInventoryItem {
 public:
  static constexpr int kPieceCount = 16;

  // The base default construction (interactive items): no content, no name, no layout pass.
  HoInventoryItem();
  HoInventoryItem(HoContent* owner, const char* itemName, int32_t itemKind);
  ~HoInventoryItem() override;

  // The item behind the lower layers' view of it (every inventory item is one).
  static HoInventoryItem* of(EInventoryItem* item) { return static_cast<HoInventoryItem*>(item); }

  virtual void load();
  void show() override;
  void unload() override;
  virtual void layout();
  virtual void draw(float upscaleSize);
  virtual void pick(float amount, int piece);
  virtual void remove();
  virtual void use();
  // The cell of a member by interned name ("name", "picked", "used", ...); null for any other name.
  EValue* getPropertyAddress(const char* member) override;
  using EInventoryItem::getPropertyAddress;
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;
  virtual void collectResources(EArray<const char*, 0>* list);

  // Builds a figure of every element of the group without a parent, under `parent`, placed relative to
  // the frame root.
  void buildFigureGroup(HoFigure* parent, ESceneGroup* group, ESceneElement* root);
  // True when a data file exists in the mounted archives or the data folder.
  static bool dataFileExists(const char* path);
  // A figure tree of a frame group whose root maps onto the item picture; null when the group is absent.
  HoFigure* buildFrameFigure(HoScene* frame, ESceneElement* root, const char* groupName);
  void dispatchHoverEvents();
  // The main picture, then the set pieces, drawn centred at a scale with an alpha.
  void drawPictures(float scale, float alpha);
  // The same centred on a point.
  void drawPicturesAt(float cx, float cy, float scale, float alpha);

  int32_t kind = kItemPlain;
  HoContent* content = nullptr;
  EValue nameValue;
  EValue indexValue;
  float slotPosition = -1;
  int32_t slot = -1;
  float x = 0, y = 0;
  float slideDistance = 0, slideFrom = 0, slideTo = 0;
  float wobble = 0;
  bool wobbleRight = false;
  float width = 0, height = 0;
  EValue xValue, yValue;
  float restX = 0, restY = 0;
  float upscale = 0;
  bool hovered = false;
  HoTexture* image = nullptr;
  float fade = 0;
  int32_t fadeTarget = 0;
  float visibility = 0;
  int32_t flightCount = 0;
  HoParticleSystemInstance* hoverParticles = nullptr;
  bool hoverParticlesOn = false;
  bool relayout = false;
  bool settled = false;
  bool hoverFrozen = false;
  bool piecePicked[kPieceCount] = {};
  HoTexture* pieceImages[kPieceCount] = {};
  bool loadRequested = false;
  bool shown = false;
  EValue onHover, onHovering, onMouseOut;
  EValue hoverPointer;
  HoScene* frameScene = nullptr;
  ESceneElement* frameRoot = nullptr;
  HoFigure* backFigure = nullptr;
  HoFigure* countFigure = nullptr;

 protected:
  // The picture of a path through the application's image lookup (atlas or texture); null when none.
  static HoTexture* lookUpPicture(const char* path);
  // The path of the main picture, or of piece n (1-based) when n > 0.
  const char* picturePath(int piece) const;
  // Hover particles "inventory_hover" (or another element) started in the HUD scene at the picture centre.
  void startHoverParticles(const char* elementName);
  // The panel corner and alpha of the HUD element "inventory_background".
  float panelAlpha() const;
};

// An item that owns a scene, opened over the main scene when the item is clicked in the bar.
class HoPlusInventoryItem : public HoInventoryItem {
 public:
  HoPlusInventoryItem(HoContent* owner, const char* itemName);
  ~HoPlusInventoryItem() override;
  using HoInventoryItem::getPropertyAddress;

  void load() override;
  void show() override;
  void unload() override;
  void layout() override;
  void draw(float upscaleSize) override;
  EValue* getPropertyAddress(const char* member) override;
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;
  void collectResources(EArray<const char*, 0>* list) override;
  void open();

  EValue stateValue, markActiveValue, isPlusValue, disableSceneValue, disableTemplateValue;
  HoScene* itemScene = nullptr;
  HoScene* plusFrameScene = nullptr;
  ESceneElement* plusFrameRoot = nullptr;
  HoFigure* frontActiveFigure = nullptr;
  HoFigure* frontInactiveFigure = nullptr;
  uint32_t layoutCount = 0;
  HoScriptFunction* alwaysCheck = nullptr;
  EArray<int, 0> stateNumbers;
  EArray<HoTexture*, 0> stateImages;
  int32_t currentState = 0;
};

// An item drawn between the HUD groups "inventory_aparatus_back" and "inventory_aparatus_front".
class HoAparatusInventoryItem : public HoInventoryItem {
 public:
  HoAparatusInventoryItem(HoContent* owner, const char* itemName);
  void draw(float upscaleSize) override;
  void drawGroup(const char* groupName, float alpha);
};

// An item drawn from element groups of the content scene "inventory_scene".
class HoGroupInventoryItem : public HoInventoryItem {
 public:
  HoGroupInventoryItem(HoContent* owner, const char* itemName);
  ~HoGroupInventoryItem() override;
  void load() override;
  void show() override;
  void unload() override;
  void layout() override;
  void draw(float upscaleSize) override;
  static void sortGroupByZ(ESceneGroup* group);
  static bool isLinkedTo(ESceneElement* root, ESceneElement* element);
  void collectGroups();

  EArray<ESceneGroup*, 0> groups;
  EArray<ESceneElement*, 0> roots;
};

// One collectible piece of an interactive hidden-object item.
struct HoIhoPiece {
  ESceneElement* pieceElement = nullptr;
  ESceneElement* sourceElement = nullptr;
  const char* name = nullptr;  // interned
  bool flying = false;
  bool collected = false;
};

// The bar geometry an interactive hidden-object scene gives its items.
struct HoIhoBarInfo {
  float slotWidth = 0, slotHeight = 0, padding = 0;
  int32_t barCount = 0;
  int32_t visibleSlots = 0;
  bool blockInput = false;
};

// An item of an interactive hidden-object scene's own bar, completed by collecting its pieces.
class HoInventoryIhoItem : public HoInventoryItem {
 public:
  HoInventoryIhoItem(HoScene* scene, ESceneElement* bar, HoIhoBarInfo* barInfo);
  ~HoInventoryIhoItem() override;

  void load() override;
  void layout() override {}
  void draw(float upscaleSize) override;
  void pick(float, int) override {}
  void remove() override;
  void use() override;
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;

  void addPiece(ESceneElement* element);
  void collectPiece(int piece, ESceneElement* element);
  void applyTransform(ESceneElement* element);
  void place(float slotX, float slotY, bool inputAllowed);
  HoIhoPiece* findPiece(const char* elementName);
  // The draw quad from the upscale-free size times a factor.
  void setDrawSize(float factor);

  HoScene* ihoScene = nullptr;
  ESceneElement* barElement = nullptr;
  HoIhoBarInfo* bar = nullptr;  // owned by the scene
  EValue drawX, drawY, drawWidth, drawHeight, drawScaleX, drawScaleY, drawPivotX, drawPivotY, drawAngle;
  bool grabbed = false;
  float shrinkTime = 0, shrinkElapsed = -1;
  float growTime = 0, growElapsed = -1;
  int32_t removedIndex = -1;
  bool barVisible = false;
  float fitScale = 1;
  float imageWidth = 0, imageHeight = 0;
  bool particlesStarted = false;
  EArray<HoIhoPiece*, 0> pieces;
};
