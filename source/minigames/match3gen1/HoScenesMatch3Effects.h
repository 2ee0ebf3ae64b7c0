// The effects of the first-generation match-3 board: small state machines stepped once per tick (figure
// lists) or once per frame (the scene's list), which end by themselves, run their callbacks and start the
// next effect of their chain.
#pragma once

#include <cstdint>

#include "minigames/match3gen1/HoScenesMatch3.h"

class HoScenesMatch3::Effect {
 public:
  Effect(HoScenesMatch3* owner, Figure* target, int32_t effectKind) : figure(target), scene(owner), kind(effectKind) {}
  virtual ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  static void* operator new(std::size_t size) { return recycledAllocate(size); }
  static void operator delete(void* memory, std::size_t size) { recycledFree(memory, size); }

  virtual void step() {}
  // Callbacks in order with (scene, figure), then the next effect started on the figure.
  virtual void finish();

  // Chains an effect after this one; returns it, so that chains read in order.
  Effect* then(Effect* effect) {
    Effect* tail = this;
    while (tail->next) tail = tail->next;
    tail->next = effect;
    return this;
  }
  // Marks every effect of the figure's list but its last as finished (move, implode, expand, ping-pong).
  void supersede();
  bool supersedes() const { return kind == 1 || kind == 5 || kind == 6 || kind == 8; }

  bool finished = false;
  Effect* next = nullptr;
  LinkedList<Callback> callbacks;
  bool nextStarted = false;
  Figure* figure;
  HoScenesMatch3* scene;
  uint32_t stepCount = 0, stepLimit = 0;
  bool firstStep = true;
  int32_t kind;
};

class HoScenesMatch3::EffectMove : public HoScenesMatch3::Effect {
 public:
  EffectMove(HoScenesMatch3* owner, Figure* target, float toX, float toY, float moveSpeed);
  void step() override;
  void finish() override;
  float targetX, targetY, speed;
};

class HoScenesMatch3::EffectShake : public HoScenesMatch3::Effect {
 public:
  EffectShake(HoScenesMatch3* owner, Figure* target, float amplitude);
  void step() override;
  bool direction = true;
  float swing, counter, stepSize;
};

class HoScenesMatch3::EffectImplode : public HoScenesMatch3::Effect {
 public:
  EffectImplode(HoScenesMatch3* owner, Figure* target, float implodeRate) : Effect(owner, target, 5), rate(implodeRate) {}
  void step() override;
  float rate;
};

class HoScenesMatch3::EffectExpand : public HoScenesMatch3::Effect {
 public:
  EffectExpand(HoScenesMatch3* owner, Figure* target, float scale, float expandRate)
      : Effect(owner, target, 6), targetScale(scale), rate(expandRate) {}
  void step() override;
  float targetScale, rate;
};

class HoScenesMatch3::EffectRemoveFigure : public HoScenesMatch3::Effect {
 public:
  EffectRemoveFigure(HoScenesMatch3* owner, Figure* target) : Effect(owner, target, 7) {}
  void step() override { finished = true; }
  void finish() override;
};

class HoScenesMatch3::EffectPingPong : public HoScenesMatch3::Effect {
 public:
  EffectPingPong(HoScenesMatch3* owner, Figure* target, float offset, float initialSpeed)
      : Effect(owner, target, 8), top(offset), speed(initialSpeed), startSpeed(initialSpeed) {}
  void step() override;
  float top, speed, base = 0, startSpeed;
  bool started = false;
};

class HoScenesMatch3::EffectChangeFigure : public HoScenesMatch3::Effect {
 public:
  EffectChangeFigure(HoScenesMatch3* owner, Figure* target, const FigureKind* newKind)
      : Effect(owner, target, 9), kindTo(newKind) {}
  void step() override;
  const FigureKind* kindTo;
};

class HoScenesMatch3::EffectThunderbolt : public HoScenesMatch3::Effect {
 public:
  EffectThunderbolt(HoScenesMatch3* owner, Figure* target);
  void step() override;
  void finish() override;
  Cell* startCell;
  Figure* startFigure;  // the figure destroyed in the start cell, and which use of its slot
  uint32_t startSerial;
  bool arms[4] = {};    // up, right, down, left
  float lengths[4] = {}, scales[4] = {1, 1, 1, 1};
  double endTime = 0;
};

class HoScenesMatch3::EffectBomb : public HoScenesMatch3::Effect {
 public:
  EffectBomb(HoScenesMatch3* owner, Figure* target) : Effect(owner, target, 11), cell(target ? target->cell : nullptr) {}
  void step() override;
  Cell* cell;
};

class HoScenesMatch3::EffectTimer : public HoScenesMatch3::Effect {
 public:
  EffectTimer(HoScenesMatch3* owner, Figure* target);
  void step() override;
  uint32_t endTick;
};

class HoScenesMatch3::EffectShakeTable : public HoScenesMatch3::Effect {
 public:
  explicit EffectShakeTable(HoScenesMatch3* owner);
  void step() override;
  void finish() override;
  uint32_t lastTick = 0;
  float homeX = 0, homeY = 0;
  bool offsetPhase = true;
};
