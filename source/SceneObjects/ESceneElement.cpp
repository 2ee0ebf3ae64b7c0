/*
 * Builds, names, copies and tears down scene elements, maps script member names to their value
 * cells, and takes and gives back what an element draws with. attach splits the load text into
 * element name and resource, then resets every channel; initialize runs later, once the scene is
 * loaded, to set up hotspots, name marks, the text input and particles. A process-wide atomic
 * counter is bumped at every setting of a tracks-changed flag, including each member lookup, since
 * a lookup may hand out a writable cell. acquireResources and releaseResources are meant as a
 * pair: each guards its font and renderable steps with the same tests, so repeated calls stay
 * balanced.
 */
#include "SceneObjects/ESceneElement.h"

#include <atomic>
#include <cstring>
#include <string>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/EScriptEvent.h"
#include "SceneObjects/EWanderMotion.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoConfiguration.h"
#include "core/HoDisplayState.h"
#include "core/HoResourceManager.h"

namespace N = HoBuiltinNames;

// The pivot starts at the centre on both axes, so an element built without attach still has it;
// setDefaults repeats it.
ESceneElement::ESceneElement() {
  events.setGrowBy(10);
  effects.setGrowBy(10);
  drawGuards.setGrowBy(10);
  transform.pivotX.setNumber(0.5f);
  transform.pivotY.setNumber(0.5f);
}

// Delegating first gives the lists their growth step; copyFrom then leaves events, effects, guards
// and the property bag empty.
ESceneElement::ESceneElement(ESceneElement* source) : ESceneElement() { copyFrom(source); }

ESceneElement::~ESceneElement() {
  // Effects and closures are made by their own parts; the element owns its lists and bag, its text input
  // (clones share the text input of the element that made it, which may be gone already), its wander
  // record, its skeletal animation and its shader.
  delete wander;
  wander = nullptr;
  if (ownsTextInput) delete textInput;
  textInput = nullptr;
  delete spine;
  spine = nullptr;
  delete shader;
  shader = nullptr;
  // The hit mask is an owned array, hence delete[] rather than delete.
  delete[] hit.mask;
  hit.mask = nullptr;
  // Pending completions are freed before the effect list goes, without being run.
  dropPendingClosures();
  drawGuards.freeStorage();
  effects.deleteAll();
  for (int i = 0; i < events.count; i++) delete events.data[i];
  events.freeStorage();
}

float ESceneElement::getDepth() { return depth; }

// Plain drawing neither acquires nor releases resources and keeps the hover glow.
void ESceneElement::draw(float alphaValue) { drawTransformed(alphaValue, false, false); }

// Only the target is zeroed, so the sound fades out over the following ticks rather than stopping
// at once.
void ESceneElement::stopHoverSound() { hover.targetVolume = 0; }

bool ESceneElement::spareQuery() { return false; }

void ESceneElement::collectPreloadFiles(EArray<const char*, 0>*) {}

bool ESceneElement::isActive() const {
  // Any kind other than a number counts as inactive; 0.5 rounds to 1 and is active, 0.4 rounds to
  // 0 and is not.
  return active.kind == EValueKind::Number && roundToInt(active.number) >= 1;
}

namespace {
// Written by loading threads too.
std::atomic<uint32_t> g_trackMarks{0};
}  // namespace

uint32_t ESceneElement::trackMarkCount() { return g_trackMarks.load(std::memory_order_relaxed); }

void ESceneElement::countTrackMark() { g_trackMarks.fetch_add(1, std::memory_order_relaxed); }

// One mark is counted per call, however many ancestors get the flag.
void ESceneElement::markTracksChanged() {
  countTrackMark();
  for (ESceneElement* e = this; e; e = e->parent) {
    e->tracksChanged = 1;
    // Stops when the next parent would be this element again, so a parent chain looping back here
    // cannot loop forever.
    if (e->parent == this) break;
  }
}

void ESceneElement::setDefaults() {
  // The element starts at the screen centre, e.g. 400, 300 on an 800 by 600 screen.
  x.setNumber(screenWidth / 2);
  y.setNumber(screenHeight / 2);
  z.setNumber(0);
  offsetZ.setNumber(0);
  hoTextX.setNumber(0);
  hoTextY.setNumber(0);
  sx.setNumber(0);
  sy.setNumber(0);
  angle.setNumber(0);
  a.setNumber(1);
  alpha.setNumber(1);
  emission.setNumber(0);
  r.setNumber(1);
  g.setNumber(1);
  b.setNumber(1);
  flipX.setNumber(0);
  flipY.setNumber(0);
  ignoreCamera.setNumber(0);
  noSerialize.setNumber(0);
  currentFrame.setNumber(0);
  textColorR.setNumber(1);
  textColorG.setNumber(1);
  textColorB.setNumber(1);
  highlightValue.setNumber(0);
  textHoverForce.setNumber(0);
  vspace.setNumber(0);
  text.setNumber(0);
  charsCount.setNumber(-1);
  charsSpeed.setNumber(0);
  textOffsetX.setNumber(0);
  textOffsetY.setNumber(0);
  tooltipActive.setNumber(1);
  active.setNumber(1);
  proActive.setNumber(0);
  noHint.setNumber(0);
  index.setNumber(0);
  cx.setNumber(0);
  cy.setNumber(0);
  transform.pivotX.setNumber(0.5f);
  transform.pivotY.setNumber(0.5f);
  // All nine flags are set, including the three indexes that have no effect.
  for (uint8_t& flag : parentFlags) flag = 1;
  pointerIndex = 255;
  visible = 1;
  speed = 1.0f;
  customAlpha = 1.0f;
  warp.speedX = warp.speedY = 1.0f;
  warp.amplitudeX = warp.amplitudeY = 0.5f;
  warp.shading = 1;
}

void ESceneElement::attach(HoScene* owner, const char* attachText) {
  scene = owner;
  sceneValue.setPointer(EValueKind::Scene, owner);
  selfValue.setPointer(EValueKind::Element, this);

  // A null text is read as empty, which yields an empty name and resource.
  const std::string whole = attachText ? attachText : "";
  const size_t colon = whole.find(':');
  // Only the first colon splits; without one, name and resource are both the whole text, e.g.
  // "lamp:room/lamp.png" gives "lamp" and "room/lamp.png".
  std::string elementName = colon == std::string::npos ? whole : whole.substr(0, colon);
  std::string resource = colon == std::string::npos ? whole : whole.substr(colon + 1);

  // name: drop from the first '.' up to the next '|' (or to the end).
  if (size_t dot = elementName.find('.'); dot != std::string::npos) {
    const size_t bar = elementName.find('|', dot);
    elementName.erase(dot, bar == std::string::npos ? std::string::npos : bar - dot);
  }
  // resource: drop from the first '|' up to the next '.' (or to the end).
  if (size_t bar = resource.find('|'); bar != std::string::npos) {
    const size_t dot = resource.find('.', bar);
    resource.erase(bar, dot == std::string::npos ? std::string::npos : dot - bar);
  }
  name = HoApplication::intern(elementName.c_str());
  resourceName = HoApplication::intern(resource.c_str());
  nameValue.setText(name);

  // setDefaults must run before the "_picked" test, because it sets visible back to 1.
  setDefaults();
  // Only a name whose last underscore starts "_picked" is hidden: "key_picked" is, "key_picked_2"
  // is not.
  const size_t lastUnderscore = elementName.rfind('_');
  if (lastUnderscore != std::string::npos && elementName.compare(lastUnderscore, std::string::npos, "_picked") == 0)
    visible = 0;
  // Without an owner the element is never an untangle element.
  untangle = owner && owner->isUntangleScene() ? 1 : 0;
  // The flag is set directly here, so the setting is counted by hand.
  tracksChanged = 1;
  countTrackMark();
}

// Matches by address, not by value, over thirteen channels only; cx, cy and the text channels give
// null.
EValue ESceneElement::*ESceneElement::channelMember(const EValue* cell) const {
  static EValue ESceneElement::*const kChannels[] = {
      &ESceneElement::x, &ESceneElement::y,     &ESceneElement::z,     &ESceneElement::offsetZ,
      &ESceneElement::sx, &ESceneElement::sy,   &ESceneElement::angle, &ESceneElement::a,
      &ESceneElement::alpha, &ESceneElement::emission, &ESceneElement::r, &ESceneElement::g,
      &ESceneElement::b};
  for (EValue ESceneElement::*member : kChannels)
    if (&(this->*member) == cell) return member;
  return nullptr;
}

EValue* ESceneElement::getPropertyAddress(const char* n) {
  // Marking comes first, so every lookup, even of a null or unknown name, flags this element and
  // its ancestors and bumps the global count.
  markTracksChanged();
  if (!n) return nullptr;
  struct Entry {
    const char* name;
    EValue ESceneElement::*member;
  };
  static const Entry kTable[] = {
      {N::x, &ESceneElement::x},
      {N::y, &ESceneElement::y},
      {N::z, &ESceneElement::z},
      {N::offset_z, &ESceneElement::offsetZ},
      {N::sx, &ESceneElement::sx},
      {N::sy, &ESceneElement::sy},
      {N::angle, &ESceneElement::angle},
      {N::a, &ESceneElement::a},
      {N::alpha, &ESceneElement::alpha},
      {N::r, &ESceneElement::r},
      {N::g, &ESceneElement::g},
      {N::b, &ESceneElement::b},
      {N::cx, &ESceneElement::cx},
      {N::cy, &ESceneElement::cy},
      {N::current_frame, &ESceneElement::currentFrame},
      {N::scene, &ESceneElement::sceneValue},
      {N::name, &ESceneElement::nameValue},
      {N::active, &ESceneElement::active},
      {N::no_hint, &ESceneElement::noHint},
      {N::pro_active, &ESceneElement::proActive},
      {N::tooltip_active, &ESceneElement::tooltipActive},
      {N::index, &ESceneElement::index},
      {N::inventory, &ESceneElement::inventory},
      {N::text_key, &ESceneElement::textKey},
      {N::text, &ESceneElement::text},
      {N::chars_count, &ESceneElement::charsCount},
      {N::chars_speed, &ESceneElement::charsSpeed},
      {N::text_offset_x, &ESceneElement::textOffsetX},
      {N::text_offset_y, &ESceneElement::textOffsetY},
      {N::text_hover_force, &ESceneElement::textHoverForce},
      {N::vspace, &ESceneElement::vspace},
      {N::text_color_r, &ESceneElement::textColorR},
      {N::text_color_g, &ESceneElement::textColorG},
      {N::text_color_b, &ESceneElement::textColorB},
      {N::highlight, &ESceneElement::highlightValue},
      {N::flip_x, &ESceneElement::flipX},
      {N::flip_y, &ESceneElement::flipY},
      {N::ignore_camera, &ESceneElement::ignoreCamera},
      {N::no_serialize, &ESceneElement::noSerialize},
  };
  // Names are compared as pointers, so only interned names match; a separate string with the same
  // characters does not.
  for (const Entry& entry : kTable)
    if (entry.name == n) return &(this->*entry.member);
  if (n == N::abs_x) return &transform.absX;
  if (n == N::abs_y) return &transform.absY;
  if (n == N::abs_angle) return &transform.absAngle;
  if (n == N::w) return &transform.w;
  if (n == N::h) return &transform.h;
  if (n == N::parent) {
    // Refreshed on each lookup so the cell reflects the current parent; no parent gives an element
    // reference holding null.
    parentValue.setPointer(EValueKind::Element, parent);
    return &parentValue;
  }
  // The crop cells come in lazily allocated pairs from the scene's pool, starting at 0 and 1. E.g.
  // a first lookup of "y2" allocates cropY, sets y1 = 0 and y2 = 1, and returns the second cell.
  // Without a scene or pool block, null is returned and nothing is kept, so the next lookup tries
  // again.
  const bool cropXName = n == N::x1 || n == N::x2;
  if (cropXName || n == N::y1 || n == N::y2) {
    EValue*& cells = cropXName ? cropX : cropY;
    if (!cells) {
      cells = scene ? scene->valueBlockPool.allocate(2) : nullptr;
      if (!cells) return nullptr;
      cells[0].setNumber(0);
      cells[1].setNumber(1);
    }
    return (n == N::x1 || n == N::y1) ? &cells[0] : &cells[1];
  }
  // ho_text_x / ho_text_y need a hidden-object record with an item, which the hidden-object scenes add.
  return nullptr;
}

ENamedValue* ESceneElement::getProperty(const char* n, bool create) {
  // Interns first, so any string with the right characters reaches the same bag value, unlike the
  // overload below, which needs an interned pointer.
  return properties.get(HoApplication::intern(n), create);
}

EValue* ESceneElement::getPropertyAddress(const char* member, bool create) {
  // A member cell always wins, so a bag value sharing a member's name is never reached here, and
  // this path also marks tracks changed.
  if (EValue* cell = getPropertyAddress(member)) return cell;
  ENamedValue* named = properties.get(member, create);
  return named ? &named->value : nullptr;
}

namespace {

HoResourceManager* currentManager() {
  return HoResourceManager::current();
}

}  // namespace

void ESceneElement::acquireResources() {
  HoResourceManager* manager = currentManager();
  // An element with an image element does not acquire its renderable; releaseResources skips it
  // under the same test, keeping the counts even.
  if (renderable && !imageElement) renderable->acquire();
  if (savedRenderable) savedRenderable->acquire();
  // The hit mask is read whenever either picture is present.
  if (renderable || savedRenderable) loadHitMask();
  // Particle system and video are acquired only when a resource manager is current.
  if (manager) {
    if (particleSystem) manager->acquire(reinterpret_cast<HoResource*>(particleSystem));
    if (video) manager->acquire(reinterpret_cast<HoResource*>(video));
  }
  if (EInventoryItem* item = inventory.asInventoryItem())
    item->show();
  // Text is implied by a text key of text kind, a nonzero font index or a text input.
  const bool hasText = textKey.kind == EValueKind::Text || fontIndex > 0 || textInput;
  // The fontAcquired flag makes repeated acquires take the font only once, and lets release give
  // it back only once.
  if (hasText && !fontAcquired) {
    if (HoApplication* application = HoApplication::instance()) application->useFont(fontIndex, true);
    fontAcquired = 1;
  }
  acquireSpine();
}

// The skeleton is loaded only on the first call; after a failure the pointer is null, so later
// calls return at once.
void ESceneElement::acquireSpine() {
  if (!spine) return;
  if (!spineLoaded) {
    if (!spine->loadSkeleton()) {
      // A skeleton that does not load is dropped; the element draws nothing for it.
      delete spine;
      spine = nullptr;
      return;
    }
    spineLoaded = 1;
  }
  spine->acquireResources();
}

void ESceneElement::releaseResources() {
  // Effects are deleted outright on release, not kept for the next acquire.
  effects.deleteAll();
  if (EInventoryItem* item = inventory.asInventoryItem())
    if (item->count.number != 0) item->unload();
  if (renderable && !imageElement) renderable->release();
  freeHitMask();
  if (savedRenderable) {
    savedRenderable->release();
    // The saved renderable is dropped after release, so a later acquire does not take it again.
    savedRenderable = nullptr;
  }
  if (HoResourceManager* manager = currentManager()) {
    if (particleSystem) manager->release(reinterpret_cast<HoResource*>(particleSystem));
    if (video) manager->release(reinterpret_cast<HoResource*>(video));
  }
  if (fontAcquired) {
    if (HoApplication* application = HoApplication::instance()) application->useFont(fontIndex, false);
    fontAcquired = 0;
  }
  // Only textures are given back; the skeleton stays loaded and spineLoaded stays 1, so the next
  // acquire skips loading.
  if (spine && spineLoaded) spine->releaseResources();
}

void ESceneElement::copyFrom(ESceneElement* s) {
  scene = s->scene;
  sceneValue = s->sceneValue;
  // The copy refers to itself, not to its source.
  selfValue.setPointer(EValueKind::Element, this);
  name = s->name;
  resourceName = s->resourceName;
  nameValue = s->nameValue;
  parentName = s->parentName;
  parent = s->parent;
  parentValue = s->parentValue;
  // A copied flag that is set counts as a new setting.
  tracksChanged = s->tracksChanged;
  if (tracksChanged) countTrackMark();
  renderable = s->renderable;
  untangle = s->untangle;
  savedRenderable = s->savedRenderable;
  imageElement = s->imageElement;
  resourcesAcquired = s->resourcesAcquired;
  // A copy always starts unplaced.
  placed = 0;
  parallax = s->parallax;
  warp = s->warp;
  baseWidth = s->baseWidth;
  baseHeight = s->baseHeight;
  flipX = s->flipX;
  flipY = s->flipY;
  ignoreCamera = s->ignoreCamera;
  // Hotspot polygons are shared with the source, while the hit mask is not copied.
  hit.hotspots = s->hit.hotspots;
  hit.hotspotCount = s->hit.hotspotCount;
  std::memcpy(parentFlags, s->parentFlags, sizeof parentFlags);
  animateActive = s->animateActive;
  animateIsEffect = s->animateIsEffect;
  particleElement = s->particleElement;
  forces = s->forces;
  fadeShow = s->fadeShow;
  fadeEffect = s->fadeEffect;
  visible = s->visible;
  behaviour = s->behaviour;
  pointerIndex = s->pointerIndex;
  movingType = s->movingType;
  itemTarget = s->itemTarget;
  pickedItemTarget = s->pickedItemTarget;
  useTarget = s->useTarget;
  textInputFlag = s->textInputFlag;
  // The text input pointer is shared but ownsTextInput is not copied, so only the element that
  // made it deletes it.
  textInput = s->textInput;
  hud = s->hud;
  hoHud = s->hoHud;
  journal = s->journal;
  pickedOnce = s->pickedOnce;
  changed = s->changed;
  noSerialize = s->noSerialize;
  afterAnimate = s->afterAnimate;
  afterAnimateEffect = s->afterAnimateEffect;
  backPortal = s->backPortal;
  // Every listed channel is copied by value, including its kind.
  for (EValue ESceneElement::*member :
       {&ESceneElement::x, &ESceneElement::y, &ESceneElement::z, &ESceneElement::offsetZ, &ESceneElement::hoTextX,
        &ESceneElement::hoTextY, &ESceneElement::sx, &ESceneElement::sy, &ESceneElement::angle, &ESceneElement::a,
        &ESceneElement::alpha, &ESceneElement::emission, &ESceneElement::r, &ESceneElement::g, &ESceneElement::b,
        &ESceneElement::currentFrame, &ESceneElement::cx, &ESceneElement::cy, &ESceneElement::textKey,
        &ESceneElement::textColorR, &ESceneElement::textColorG, &ESceneElement::textColorB,
        &ESceneElement::highlightValue, &ESceneElement::textHoverForce, &ESceneElement::vspace,
        &ESceneElement::text, &ESceneElement::charsCount, &ESceneElement::charsSpeed, &ESceneElement::textOffsetX,
        &ESceneElement::textOffsetY, &ESceneElement::tooltipActive, &ESceneElement::active,
        &ESceneElement::proActive, &ESceneElement::noHint, &ESceneElement::inventory, &ESceneElement::index})
    this->*member = s->*member;
  currentTime = s->currentTime;
  lastKeyTime = s->lastKeyTime;
  fromTime = s->fromTime;
  toTime = s->toTime;
  speed = s->speed;
  particleSystem = s->particleSystem;
  particleInstance = nullptr;  // a running instance is stepped and given back by one element
  video = s->video;
  forced = s->forced;
  transform = s->transform;
  // The crop cells are shared with the source, not newly allocated.
  cropX = s->cropX;
  cropY = s->cropY;
  hotspotCentreX = s->hotspotCentreX;
  hotspotCentreY = s->hotspotCentreY;
  startAbsX = s->startAbsX;
  startAbsY = s->startAbsY;
  startAbsAngle = s->startAbsAngle;
  depth = s->depth;
  fadeDuration = s->fadeDuration;
  fadeCounter = s->fadeCounter;
  fadeActive = s->fadeActive;
  customAlpha = s->customAlpha;
  forcedBounder = s->forcedBounder;
  hover = s->hover;
  highlight = s->highlight;
  fontIndex = s->fontIndex;
  rotateWithElement = s->rotateWithElement;
  boxSuppressed = s->boxSuppressed;
  verticalCentring = s->verticalCentring;
  lineMode = s->lineMode;
  boxAlignment = s->boxAlignment;
  fontAcquired = s->fontAcquired;
  boxLayout = s->boxLayout;
  outlineThickness = s->outlineThickness;
  outlined = s->outlined;
  scaleWithElement = s->scaleWithElement;
  localizationName = s->localizationName;
  portalScene = s->portalScene;
  hoScene = s->hoScene;
  zoomZoneScene = s->zoomZoneScene;
  drawHook = s->drawHook;
  drawingEffect = nullptr;  // set by an effect of the source's own list, which the copy does not get
  cropElement = s->cropElement;
  notDrawn = 0;
  maskElement = s->maskElement;
  hoInfo = s->hoInfo;
  // The players are made last, once every other field is in place.
  copyPlayers(s);
}

void ESceneElement::copyPlayers(ESceneElement* s) {
  // The copy gets a skeleton and a shader of its own: each element deletes its own, and a shared one
  // would be deleted twice.
  delete spine;
  spine = nullptr;
  // Cleared before reloading so a failed copy leaves no skeleton marked loaded.
  spineLoaded = 0;
  if (s->spine) {
    spine = new SpineAnimation(s->spine->atlasPath.c_str(), s->spine->jsonPath.c_str(), s->spine->ownerName.c_str());
    spine->scale = s->spine->scale;
    // The copy loads its skeleton only if the source's was loaded, and takes textures only if the
    // source's skeleton is active; a failed load leaves the copy without one.
    if (s->spineLoaded) {
      if (spine->loadSkeleton()) {
        spineLoaded = 1;
        if (s->spine->active) spine->acquireResources();
      } else {
        delete spine;
        spine = nullptr;
      }
    }
  }
  delete shader;
  // The shader is reloaded from the source's path with this element as owner.
  shader = s->shader ? loadShader(s->shader->path.c_str(), this) : nullptr;
}

void ESceneElement::takeParticleInstance() {
  // Nothing happens without a scene or its content, or when an instance is already held, so one
  // element never holds two.
  if (!scene || !scene->content || particleInstance) return;
  particleInstance = scene->content->getParticlePools()->take(nullptr);
  particleInstance->setElement(this);
}

void ESceneElement::initialize() {
  // Hotspots: points in order, the first repeated after the last, the centre offset at their mean.
  float sumX = 0, sumY = 0;
  int points = 0;
  for (int i = 0; i < hit.hotspotCount; i++) {
    ESceneElementHotspot& polygon = hit.hotspots[i];
    // Polygons without points are skipped and add nothing to the centre.
    if (!polygon.points || polygon.count <= 0) continue;
    // A text that follows the hotspot quad keeps its points in file order.
    if (!rotateWithElement) sortHotspotPoints(polygon.points, polygon.count);
    // The points array must hold count + 1 entries: the last is written here as a copy of the
    // first to close the polygon, and the sums below leave it out.
    polygon.points[polygon.count] = polygon.points[0];
    for (int j = 0; j < polygon.count; j++) {
      sumX += polygon.points[j].x;
      sumY += polygon.points[j].y;
      points++;
    }
  }
  // The centre is the mean over all polygons' points together, e.g. a square (0,0), (2,0), (2,2),
  // (0,2) gives (1, 1); with no points the centre keeps its earlier value.
  if (points > 0) {
    hotspotCentreX = sumX / static_cast<float>(points);
    hotspotCentreY = sumY / static_cast<float>(points);
  }
  // "_ho_hud_" does not begin with "_hud_", so the two marks are set separately.
  if (name && std::strncmp(name, "_hud_", 5) == 0) hud = 1;
  if (name && std::strncmp(name, "_ho_hud_", 8) == 0) hoHud = 1;
  if (resourceName && std::strcmp(resourceName, "journal") == 0) journal = 1;
  // A clone already carries its source's text input, so only an element without one makes its own,
  // limited to 12 alphanumeric characters.
  if (name && std::strncmp(name, "KUIEdit_", 8) == 0 && !textInput) {
    textInput = new HoTextInput();
    ownsTextInput = 1;
    textInput->owner = this;
    textInput->maximum = 12;
    textInput->alphanumericOnly = 1;
    textInput->updateFromElement();
    textInputFlag = 1;
  }
  const size_t resourceLength = resourceName ? std::strlen(resourceName) : 0;
  // The resource must be longer than the ten-character suffix: "fire.particles" qualifies,
  // ".particles" alone does not.
  if (resourceLength > 10 && std::strcmp(resourceName + resourceLength - 10, ".particles") == 0) {
    if (HoResourceManager* manager = currentManager()) {
      HoConfiguration* gameConfig = HoApplication::gameConfiguration();
      const std::string folder =
          gameConfig ? gameConfig->getText("paths.particles", "data/particles/") : "data/particles/";
      // The path is the configured folder plus the resource name, e.g.
      // "data/particles/fire.particles" with the default folder.
      particleSystem = manager->getParticleSystem((folder + resourceName).c_str());
      particleElement = 1;
      takeParticleInstance();
    }
  }
  // The wander record is prepared last, after hotspots and names are set.
  if (wander) wander->prepare();
}
