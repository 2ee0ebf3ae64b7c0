// One named thing of a scene: picture, animation, video, particles, text, hotspot or group root, with its
// script-visible channels, timeline, fades, hit geometry, flags, property bag and effects.
#pragma once

#include <cstdint>

#include "SceneObjects/EPropertiesArray.h"
#include "SceneObjects/ERenderable.h"
#include "SceneObjects/ESceneElementHotspot.h"
#include "core/EArray.h"
#include "core/EValue.h"

class HoEffect;
class HoParticleSystem;
class HoRenderable;
class HoSaveDocument;
class HoSaveStream;
class HoScene;
class HoSceneElementHoInfo;
class HoScriptClosure;
class HoShader;
class HoSound;
class HoTextInput;
class HoVideo;
class SpineAnimation;
class EWanderMotion;
struct EScriptEvent;
struct HoParticleSystemInstance;

// The nine absolute transform values, written by the transform update.
struct ETransformValues {
  EValue absX, absY, w, h, absScaleX, absScaleY, pivotX, pivotY, absAngle;
};

// The warp grid: columns and rows of lines that wave with their speeds and amplitudes, the picture
// shaded by a mode with a colour (0xRRGGBB).
struct EElementWarp {
  int32_t columns = 0;
  float speedX = 1.0f, amplitudeX = 0.5f;
  int32_t rows = 0;
  float speedY = 1.0f, amplitudeY = 0.5f;
  uint8_t shading = 1;
  int32_t shadingColour = 0;
};

// The channels an element holds at forced values (set by scripts, saved with the element), each flag
// with its value in EElementForcedValues.
struct EElementForces {
  uint8_t position = 0, z = 0, colour = 0, angle = 0, scaleX = 0, scaleY = 0;
};

// The values the forced channels are held at.
struct EElementForcedValues {
  float x = 0, y = 0, z = 0, r = 0, g = 0, b = 0, a = 0, angle = 0;
  float scaleX = 0, scaleY = 0;
};

// What the pointer may do with an element: the flags its events answer with in the probe pass.
struct EElementBehaviour {
  uint8_t lookable = 0, pickable = 0, takeable = 0, movable = 0, rotatable = 0, clickable = 0, slidable = 0,
          gotoable = 0;
};

// Where the element is hit: its polygons, else its rectangle less the clear bits of its mask (owned; one
// bit a pixel, maskWidth by maskHeight, stretched over the rectangle).
struct EElementHitArea {
  ESceneElementHotspot* hotspots = nullptr;
  int32_t hotspotCount = 0;
  uint8_t* mask = nullptr;
  int32_t maskWidth = 0, maskHeight = 0;
};

// The sound played while the pointer is over the element: its level steps toward the target each tick.
struct EElementHoverSound {
  HoSound* sound = nullptr;
  float targetVolume = 0, volume = 0;
  float soundVolume = 1.0f;  // the sound plays at this volume times the level
};

// The shift of the element against the scene's parallax point: the offset follows the point smoothed,
// and moves the element by the strength on each axis switched on.
struct EElementParallax {
  float strength = 0, smoothing = 0, offsetX = 0, offsetY = 0;
  int32_t switchX = 0, switchY = 0;
};

// Puts the points of a polygon of more than three points in counter-clockwise order as seen on screen.
void sortHotspotPoints(KVector2* points, int count);

// Indexes of the parent flags (3, 5 and 8 have no effect).
enum ESceneElementParentFlag {
  PARENT_X = 0,
  PARENT_Y = 1,
  PARENT_DEPTH = 2,
  PARENT_ANGLE = 4,
  PARENT_SCALE_X = 6,
  PARENT_SCALE_Y = 7,
  PARENT_FLAG_COUNT = 9
};

// Aligned to cache lines, so that its per-tick fields (first) take as few lines as they can.
class alignas(64) ESceneElement : public ERenderable {
 public:
  ESceneElement();
  explicit ESceneElement(ESceneElement* source);

  // Virtual operations in their fixed order (update, draw, getDepth and the destructor come first).
  float getDepth() override;
  void update() override;
  void draw(float alpha) override;
  ~ESceneElement() override;
  virtual void attach(HoScene* owner, const char* text);
  virtual EValue* getPropertyAddress(const char* name);
  virtual void acquireResources();
  virtual void releaseResources();
  virtual bool serializeBinary(HoSaveStream* stream);
  virtual bool serializeXml(HoSaveDocument* document);
  // A picture (a HoRenderable) into a quad TL, TR, BR, BL with a source rectangle {u0, v0, u1, v1}; the
  // warp grid when the element has one.
  virtual void drawPart(void* target, float alpha, const float* corners, const float* source);
  virtual void drawTransformed(float alpha, bool manageResources, bool noGlow);
  virtual void stopHoverSound();
  virtual void updateState();
  virtual void updateHoverSound();
  virtual void updateTransform();
  virtual void updateSpinePlacement();
  // A query slot of the interface that no element type answers and nothing asks: always false.
  virtual bool spareQuery();
  virtual void collectPreloadFiles(EArray<const char*, 0>* list);

  // Copies every field except the owned lists, records and pending closures (shared pointers stay shared;
  // the skeletal animation and the shader are made anew for the copy; the running particle instance and
  // the drawing effect belong to the source alone).
  void copyFrom(ESceneElement* source);
  // The skeletal animation: loaded on the first acquire (dropped when it does not load), then its textures.
  void acquireSpine();
  // The bag's value of the interned name, created (kind 0) when asked.
  ENamedValue* getProperty(const char* name, bool create);
  // Hotspot set-up, name marks, text input, particle system, wander record (after the whole scene is loaded).
  void initialize();
  // Active when the active property rounds half away from zero to 1 or more.
  bool isActive() const;
  // Sets the tracks-changed flag on this element and every ancestor.
  void markTracksChanged();
  // How many times a tracks-changed flag has been set, on any element of any scene (it wraps): a scene's
  // pass over changed tracks that sees no new setting and left no flag set has nothing to do.
  static uint32_t trackMarkCount();
  // Counts a setting of the flag made outside markTracksChanged.
  static void countTrackMark();
  // The element's channel member that `cell` points into, or null.
  EValue ESceneElement::*channelMember(const EValue* cell) const;

  // Calls of the script engine.
  const char* getName() { return name; }
  HoScene* getScene() { return scene; }
  EValue* getValue() { return &selfValue; }  // the element's own kind-4 reference
  void markChanged() { changed = 1; }
  // Storage of a script member, else its property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create);

  // Timeline, fades and effects, once per tick (the scene runs the timeline step for each element).
  void updateTimeline();
  // updateTimeline in two steps: the clock and its cues, true when the play has ended (or cycled) with a
  // completion or an after-animate step to queue; then that queueing.
  bool advanceTimeline();
  void queueTimelineCompletions();
  void updateEffects();
  // The effect whose update runs now (its step callback may reach script commands), or null.
  static HoEffect* effectInUpdate();
  // Starts a timeline play from `from` to `to` (ticks; scripts pass -100 x seconds); the completion is
  // queued when the play ends.
  void animate(float playSpeed, int32_t from, int32_t to, bool isEffect, HoScriptClosure* completionClosure);
  // Shows or hides over `ticks` ticks with cosine easing; a running fade keeps its progress.
  void fade(bool show, int32_t ticks, bool fx, HoScriptClosure* completionClosure);
  void finishFade();
  // The timeline, after-animate and fade completions: freed without running (a scene's leave), or run now
  // and freed (its closed).
  void dropPendingClosures();
  void runPendingClosures();
  // Gives a running particle instance back to the content's free list.
  void releaseParticleInstance();
  // A particle instance of the content's pools placed on this element, unless it has one.
  void takeParticleInstance();
  // A frame-animated element's animation by index (a number) or by name (a text) becomes current and
  // restarts; anything else, or an element of another picture, changes nothing.
  void setSpriteAnimation(const EValue* which);
  // Gives the fading previous particle instance back to the pools.
  void releaseFadingParticles();

  // Script tasks implied by the element's name and resource name, compiled into the scene script.
  void generateScriptTasks();
  // Taking onto the pointer, picking and returning (hidden-object records and the content's taken element).
  void take();
  void takeOrPick();
  void pick();
  void untake();
  // Runs the "on_end_move" handlers of the scene script's tasks that are bound to this element.
  void fireOnEndMove();

  // Drawing: the quad TL, TR, BR, BL of the absolute rectangle, its on-screen test through the scene's
  // camera, and the parts of drawTransformed.
  void getQuad(float* quad);
  bool quadOnScreen(const float* quad);
  void drawImage(float alpha);
  void drawVideo(float alpha);
  void drawParticles(float alpha);
  void drawText(float alpha);
  void drawHoverGlow();
  void drawUntangleStrings();
  void applyCrop();
  void updateHoItemWipe();
  void resetHoItemValues();
  void drawWarpGrid(const float* quad, float alpha, const float* source);
  // Everything the element draws goes through the sprite batch as quads (a plain picture without text,
  // shader, mask, warp, video, particles or hook).
  bool drawsOnlyThroughBatch() const;

  // Whether the game point (x, y) lies on the element; `local` gets it relative to the unrotated
  // rectangle's top-left corner.
  bool hitTest(float x, float y, KVector2* local = nullptr);
  // The ".hit" file beside the still image, read into the hit mask (no mask when missing or damaged).
  void loadHitMask();
  // The mask from a file's bytes (little-endian width, height, then the bits); false for damaged data.
  bool setHitMask(const uint8_t* data, uint32_t size);
  void freeHitMask();
  // The element the running particle instance is placed on; and, for a restored save, the instance
  // given back and a new looping one started on `placing` with this element as owner (defined with the
  // particle systems; the pools are the content's, else those of the instance given back).
  ESceneElement* getParticlePlacingElement();
  void restartParticles(ESceneElement* placing);
  // The property bag under the save document's current node ("ElementProperty" entries).
  void serializeXmlProperties(HoSaveDocument* document);

  // Per tick: what every logic tick reads or writes for each element, kept together ahead of the rest and
  // grouped by the pass that reads it, so that a scene of thousands of elements walks few cache lines per
  // element and pass. Line 0: the timeline and the depth (timeline pass, depth sort, update); line 1: the
  // timeline's shader and cues, the fade (timeline pass, update); line 2: the players and effects
  // (update); then the state and transform (state pass), starting with a line of the channels keyframe
  // tracks write most (current frame, x, y, a).
  EValue active;
  float currentTime = 0;
  int32_t lastKeyTime = 0;
  int32_t fromTime = 0, toTime = 0;
  float speed = 1.0f;
  float depth = 0;
  uint8_t animateActive = 0, afterAnimate = 0, spineLoaded = 0, tracksChanged = 0;
  uint8_t visible = 1, animateIsEffect = 0, afterAnimateEffect = 0;
  SpineAnimation* spine = nullptr;
  HoShader* shader = nullptr;
  EArray<EScriptEvent*, 0> events;
  int32_t fadeDuration = 0, fadeCounter = 0;
  uint8_t fadeShow = 0, fadeEffect = 0, fadeActive = 0;
  HoRenderable* renderable = nullptr;
  HoTextInput* textInput = nullptr;
  EWanderMotion* wander = nullptr;
  HoParticleSystemInstance* particleInstance = nullptr;
  // A replaced instance that emits no more and fades by the step each tick until no particle is left.
  HoParticleSystemInstance* fadingParticleInstance = nullptr;
  HoVideo* video = nullptr;
  EArray<HoEffect*, 0> effects;
  HoScene* scene = nullptr;
  ESceneElement* parent = nullptr;
  float customAlpha = 1.0f;
  float highlight = 0;
  EElementForces forces;
  uint8_t parentFlags[PARENT_FLAG_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  float baseWidth = 0, baseHeight = 0;
  float hotspotCentreX = 0, hotspotCentreY = 0;
  // Script-visible channels read by the transform, and the absolute transform with what follows it.
  alignas(64) EValue currentFrame;
  EValue x, y, a, alpha, z, offsetZ, sx, sy, angle;
  ETransformValues transform;
  EValue cx, cy;
  EElementParallax parallax;
  EValue charsCount, charsSpeed;
  // The hover sound pass; the completions queued when a play or a fade ends.
  EElementHoverSound hover;
  HoScriptClosure* completion = nullptr;
  HoScriptClosure* afterAnimateClosure = nullptr;
  HoScriptClosure* fadeCompletion = nullptr;

  // Identity and links
  EValue sceneValue;  // kind 6
  EValue selfValue;   // kind 4
  const char* name = nullptr;          // interned
  const char* resourceName = nullptr;  // interned
  EValue nameValue;
  const char* parentName = nullptr;  // interned; resolved by the scene's link step
  EValue parentValue;
  uint8_t untangle = 0;
  HoRenderable* savedRenderable = nullptr;
  ESceneElement* imageElement = nullptr;
  uint8_t resourcesAcquired = 0;
  uint8_t placed = 0;
  EElementWarp warp;
  EValue flipX, flipY, ignoreCamera;
  EElementHitArea hit;
  uint8_t particleElement = 0;
  EElementBehaviour behaviour;
  uint8_t pointerIndex = 255;
  uint8_t movingType = 0;
  uint8_t itemTarget = 0, pickedItemTarget = 0;
  ESceneElement* useTarget = nullptr;
  uint8_t textInputFlag = 0;
  uint8_t ownsTextInput = 0;  // made by this element (a clone shares its source's)
  uint8_t hud = 0, hoHud = 0, journal = 0, pickedOnce = 0, changed = 0;
  EValue noSerialize;
  uint8_t backPortal = 0;

  // The other script-visible channels
  EValue hoTextX, hoTextY, emission, r, g, b;

  // Players and forced values
  HoParticleSystem* particleSystem = nullptr;
  float particleFadeStep = 0;
  EElementForcedValues forced;

  // What follows the transform
  EValue* cropX = nullptr;  // x1, x2
  EValue* cropY = nullptr;  // y1, y2
  float startAbsX = 0, startAbsY = 0, startAbsAngle = 0;
  ESceneElement* forcedBounder = nullptr;

  // Text
  EValue textKey;
  int32_t fontIndex = 0;
  EValue textColorR, textColorG, textColorB;
  EValue highlightValue;
  uint8_t rotateWithElement = 0, boxSuppressed = 0, verticalCentring = 0, lineMode = 0, boxAlignment = 0;
  uint8_t fontAcquired = 0;
  float boxLayout = 0;
  int32_t outlineThickness = 0;
  uint8_t outlined = 0;  // the text is drawn with its outline even at thickness 0
  EValue textHoverForce, vspace, text, textOffsetX, textOffsetY;
  uint8_t scaleWithElement = 0;
  const char* localizationName = nullptr;
  EValue tooltipActive, proActive, noHint, inventory;
  const char* tooltipText = nullptr;  // interned
  // Set by the probe pass of the element events: the element dragged onto, and the pointer while dragging.
  ESceneElement* moveTarget = nullptr;
  int32_t dragPointerIndex = 0;
  uint8_t useSource = 0;
  HoScene* portalScene = nullptr;
  HoScene* hoScene = nullptr;
  HoScene* zoomZoneScene = nullptr;
  EValue index;

  // Owned collections and extras
  EPropertiesArray properties;
  void (*drawHook)(HoScene* scene) = nullptr;
  HoEffect* drawingEffect = nullptr;
  ESceneElement* cropElement = nullptr;
  uint8_t notDrawn = 0;
  ESceneElement* maskElement = nullptr;
  HoSceneElementHoInfo* hoInfo = nullptr;
  EArray<void*, 0> drawGuards;

 private:
  void setDefaults();
  // The zoom-zone panning gate of the hit test.
  bool panningAllows();
  void copyPlayers(ESceneElement* source);
};
