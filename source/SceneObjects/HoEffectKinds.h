// The effect kinds: what each takes when it is made, its own state and the operations it replaces.
// Durations are given in seconds and counted in ticks (× 100, truncated).
#pragma once

#include <cstdint>

#include "SceneObjects/HoEffect.h"
#include "core/EArray.h"

class HoTexture;
class KGraphic;
struct EValue;

// ---- move, tick, wobble, gradient ---------------------------------------------------------------------

// Moves the element on a quadratic curve from where it is to the target; the curve passes `height` units
// off the middle of the straight line, on its left as seen with y up.
class HoEffectMove : public HoEffect {
 public:
  HoEffectMove(ESceneElement* element, KVector2 target, float height, float seconds);
  void update() override;

  KVector2 start, target, control;
};

// Drives a script value toward a target number, reaching it on the last tick.
class HoEffectTick : public HoEffect {
 public:
  // `value` is the script value driven (carried by an element of the scene).
  HoEffectTick(ESceneElement* element, EValue* value, float targetNumber, float seconds);
  void update() override;
  // Marks the other done when it has this kind and drives the same value.
  void supersede(HoEffect* other) override;

  EValue* value;
  float targetNumber;
};

// A breathing size: the width grows by `amount`, then the height, then both shrink back; never ends.
class HoEffectWobble : public HoEffect {
 public:
  HoEffectWobble(ESceneElement* element, float step, float amount);
  void update() override;

  float baseWidth;
  uint8_t growing = 0;  // 0 growing, 1 shrinking
  float baseHeight;
  float step, amount;
};

// A one-shot decaying wobble of the scale; the element's scale comes back when it ends. The command may
// replace the public settings after construction.
class HoEffectWobbleOnce : public HoEffect {
 public:
  explicit HoEffectWobbleOnce(ESceneElement* element);
  ~HoEffectWobbleOnce() override;
  void update() override;
  // Restores the scale (no completion).
  void finish() override;

  // Whether the element has a running one-shot wobble (the command gives an element at most one).
  static bool isWobbling(ESceneElement* element);

  float savedSx, savedSy;
  float baseWidth, baseHeight;
  float phase = 0;
  float amplitudeX = -0.2f, amplitudeY = -0.2f;
  float speed = 10;
  float factor = 1.0f;
  float decay = 0.97f;
  float smoothing = 5.0f;
  float targetSx, targetSy;

 private:
  void restoreScale();
  uint8_t restored = 0;
};

// A two-colour vertical gradient over the element's rectangle, drawn in place of its picture; never ends.
class HoEffectGradient : public HoEffect {
 public:
  // Colours r, g, b, a from 0 to 1: colour 1 on the top corners, colour 2 on the bottom ones.
  HoEffectGradient(ESceneElement* element, const float* colour1, const float* colour2);
  ~HoEffectGradient() override;
  void update() override;
  void draw(float alpha) override;

  float source[4] = {0, 0, 2, 2};
  float quad[8] = {};
  float colours[16] = {};  // TL, TR, BR, BL
  HoTexture* texture = nullptr;  // a 2 x 2 white picture
};

// A vector scaled to the length: (0, 0) for length 0, (length, 0) for a zero vector.
KVector2 setVectorLength(KVector2 vector, float length);

// ---- rotation, hover, stretch -------------------------------------------------------------------------

// Turns the element by `delta` degrees from its angle now.
class HoEffectRotate : public HoEffect {
 public:
  HoEffectRotate(ESceneElement* element, float delta, float seconds);
  void update() override;

  float targetAngle;
};

// Turns the element to an angle in [0, 360): increasing (direction 0) or decreasing (direction 1).
class HoEffectRotateTo : public HoEffect {
 public:
  HoEffectRotateTo(ESceneElement* element, float angle, bool decreasing, float seconds);
  void update() override;

  float targetAngle;
  uint8_t decreasing;
};

// Carries the element around a centre by `total` degrees; the element turns with it when `rotateElement`
// is 1.
class HoEffectRotateAround : public HoEffect {
 public:
  HoEffectRotateAround(ESceneElement* element, float centreX, float centreY, float total, float rotateElement,
                       float seconds);
  void update() override;

  float centreX, centreY;
  float stepSin, stepCos;
  float finalX, finalY;
  float step;
  float remaining;
  float finalAngle = 0;
  float rotateElement;
  uint8_t positive;
};

// Drives the element's "highlight" value to a target: in, toward `amount` (1 outside [-1, 1)); out, toward
// 0. A busy hover keeps the game busy while it runs.
class HoEffectHover : public HoEffect {
 public:
  HoEffectHover(ESceneElement* element, bool in, bool busy, float amount, float seconds);
  void update() override;
  // Marks the other done when it has this kind and drives the same value.
  void supersede(HoEffect* other) override;

  EValue* value;
  float targetValue;
  uint8_t busy;
};

// Draws the element's picture as a chain of links from one element to another; never ends.
class HoEffectStretch : public HoEffect {
 public:
  HoEffectStretch(ESceneElement* element, ESceneElement* startElement, ESceneElement* endElement);
  void draw(float alpha) override;

  ESceneElement* startElement;
  ESceneElement* endElement;
};

// ---- picture effects ----------------------------------------------------------------------------------

// The picture crumbles row by row into falling sand.
class HoEffectSand : public HoEffect {
 public:
  struct Cell {
    float x, y, speed;
  };
  HoEffectSand(ESceneElement* element, int columns, int rows, float seconds);
  ~HoEffectSand() override;
  void update() override;
  void draw(float alpha) override;

  HoRenderable* renderable = nullptr;
  int columns = 1, rows = 1, activeRows = 1;
  float cellSourceWidth = 0, cellSourceHeight = 0;
  float cellWidth = 0, cellHeight = 0;
  float frame[4] = {};
  float quad[8] = {};
  Cell* cells = nullptr;
};

// The picture is sucked into a point.
class HoEffectBlackHole : public HoEffect {
 public:
  HoEffectBlackHole(ESceneElement* element, KVector2 centre, float seconds);
  void update() override;
  void draw(float alpha) override;

  KVector2 grid[11][11];
  float centreX, centreY;
  float radiusFactor = 0;
  float elementCentreX = 0, elementCentreY = 0;
};

// A page turns from one picture to another in 270 strips.
class HoEffectChangePage : public HoEffect {
 public:
  struct Strip {
    float angle, shade, startX, endX, startY, endY;
  };
  static constexpr int kStrips = 270;
  // `oldPage` and `newPage` are the elements whose pictures are the pages; `direction` the direction flag.
  HoEffectChangePage(ESceneElement* element, ESceneElement* oldPage, ESceneElement* newPage, bool direction);
  ~HoEffectChangePage() override;
  void update() override;
  void draw(float alpha) override;

  HoRenderable* oldPage;
  HoRenderable* newPage;
  uint8_t direction;
  float quad[8] = {};
  float oldRect[4] = {}, newRect[4] = {};
  float oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
  float oldStripWidth = 0, newStripWidth = 0;
  Strip strips[kStrips] = {};
  KGraphic* shadow = nullptr;
  float shadowMin = 0, shadowMax = 0;

 private:
  void placeStrip(int i, float startX, float startY, float angle);
};

// The element vanishes (mode 1) or appears (mode 2) with two glowing copies.
class HoEffectGhost : public HoEffect {
 public:
  // Null when the element has no picture.
  static HoEffectGhost* create(ESceneElement* element, int mode, float seconds, bool busy);
  ~HoEffectGhost() override;
  void update() override;

  ESceneElement* ghosts[2] = {nullptr, nullptr};
  float halfScaleX = 0, halfScaleY = 0;
  float elementScaleStepX = 0, elementScaleStepY = 0;
  float ghostScaleStepX[2] = {}, ghostScaleStepY[2] = {};
  float fadeInStep = 0, fadeOutStep = 0;
  float angleStep = 0;
  int32_t mode = 1;
  float savedScaleX = 0, savedScaleY = 0;
  uint8_t busy = 0;
  uint8_t ghostResourcesHeld = 0;

 private:
  HoEffectGhost(ESceneElement* element, int mode, float seconds, bool busy);
};

// ---- rope, explode, brush -----------------------------------------------------------------------------

// Point masses joined by damped springs, pulled by gravity and slowed by air.
class HoRopeSimulation {
 public:
  struct Mass {
    float mass;
    uint8_t fixed;
    KVector2 position, velocity, force;
  };
  struct Spring {
    int a, b;
    float stiffness, restLength, damping;
  };
  HoRopeSimulation(float mass, float stiffness, int count, float restLength, float damping, float gravityX,
                   float gravityY, float airFriction);
  void applyForces();
  // One sub-step of dt = 0.002.
  void integrate();

  EArray<Mass, 0> masses;
  EArray<Spring, 0> springs;
  KVector2 gravity;
  float airFriction;
};

// The element's picture drawn as a hanging rope pinned by the elements its properties "rope_control_01",
// "rope_control_02" ... name; never ends.
class HoEffectRope : public HoEffect {
 public:
  HoEffectRope(ESceneElement* element, float length, int pieces, bool joints);
  ~HoEffectRope() override;
  void update() override;
  void draw(float alpha) override;

  float totalMass;
  float length;
  float gravityX = 0, gravityY = 9810;
  float damping = 0.02f, stiffness = 50000, airFriction = 2.0f;
  int pieces;
  uint8_t joints;
  HoRopeSimulation* simulation = nullptr;
  EArray<KVector2, 0> massPositions;
  EArray<KVector2, 0> curve;
  EArray<const char*, 0> pinNames;  // interned "rope_control_NN"
};

// The picture breaks into parts × parts fragments that fly away from a centre, spin, shrink and fade.
class HoEffectExplode : public HoEffect {
 public:
  struct Particle {
    float x, y, w, h, scaleX, scaleY, pivotX, pivotY, angle;
    float u0, v0, u1, v1;
    KVector2 velocity;
    float alpha;
    float life;
    float spin;
    float airFriction;
    float finalWidth, finalHeight;
  };
  // `settings` a script function whose named numbers override the defaults (any other value: defaults);
  // `seconds` the duration (0 when not a number). Null when it cannot be made.
  static HoEffectExplode* create(ESceneElement* element, const EValue* settings, const EValue* seconds);
  ~HoEffectExplode() override;
  void update() override;
  void draw(float alpha) override;

  EArray<Particle*, 0> fragments;
  float fragmentWidth = 0, fragmentHeight = 0;
  float parts = 30, angleOffset = 30, gravityX = 0, gravityY = 0, minSpeed = 0.3f, maxSpeed = 4.0f;
  float airFrictionMin = 1.0f, airFrictionMax = 1.0f, offsetX = 0, offsetY = 0;
  float rotationMin = -5, rotationMax = 5, scaleXMin = 0.02f, scaleXMax = 0.003f, scaleYMin = 0.02f,
        scaleYMax = 0.003f;
  float delayGravity = 0, delayAirFriction = 0, delayRotate = 0, delayVelocityX = 0, delayVelocityY = 0,
        delayScaleX = 0, delayScaleY = 0;  // ticks

 private:
  HoEffectExplode(ESceneElement* element, const EValue* settings, const EValue* seconds);
  bool build();
};

// Shows the element with a hole where the brush element's picture lies over it; never ends.
class HoEffectBrushCpu : public HoEffect {
 public:
  // Null when either element has no picture or a picture cannot be read.
  static HoEffectBrushCpu* create(ESceneElement* element, ESceneElement* brush);
  ~HoEffectBrushCpu() override;
  void update() override;
  void draw(float alpha) override;

  struct Observation {
    float elementX, elementY, brushX, brushY, elementW, elementH, brushW, brushH;
  };
  ESceneElement* brush;
  uint8_t changed = 0;
  float quad[8] = {}, brushQuad[8] = {};
  KGraphic* graphic = nullptr;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  Observation slots[2] = {};
  int slot = 0;
  uint32_t* sourcePixels = nullptr;
  uint32_t* brushPixels = nullptr;
  uint32_t* workPixels = nullptr;

 private:
  HoEffectBrushCpu(ESceneElement* element, ESceneElement* brush);
  void observe(Observation& o);
};
