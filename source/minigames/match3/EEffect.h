// Timed effects on match-3 board nodes: the base with its clock, duration and completion, the keyed effect
// that replaces an effect of the same key on its node, and the four kinds (implode, match of four, bounce,
// whirl).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/EArray.h"

namespace NSMatch3 {

class EElement;
class EEffectBase;
class EField;
class ETable;

// Told when an effect finishes.
class EEffectCallback {
 public:
  virtual ~EEffectCallback() = default;
  virtual void effectFinished(EEffectBase* effect, int reason) = 0;
};

class EEffectBase {
 public:
  virtual ~EEffectBase() = default;
  // Effects come and go with every match and landing: their storage is kept for reuse.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size);

  virtual void finish() {}
  virtual void draw(float) {}
  virtual void step() {}

  uint32_t elapsed = 0;
  uint32_t duration = 0;  // ticks
  bool drawsItself = false;
  bool finished = false;
  EEffectCallback* callback = nullptr;
};

// Effect keys.
enum EEffectKey : int32_t { kKeyBounce = 0, kKeyImplode = 1, kKeyMatch4 = 3, kKeyWhirl = 5 };

class EEffect : public EEffectBase {
 public:
  // Finishes every effect of the target with the same key, then joins the target's effects.
  EEffect(EElement* target, int key);
  // Appends the chained effect, if any, to the target's effects.
  void finish() override;
  // Finished flag, completion callback, finish operation; nothing when already finished.
  void finishNow();

  int32_t key;
  EElement* target;
  EEffect* chained = nullptr;
};

// A cell's figure shrinks away with a damped swing; the cell is cleared at the end.
class EEffectImplode : public EEffect {
 public:
  EEffectImplode(EField* cell, ETable* board);
  void step() override;
  void finish() override;

  ETable* board;
};

// The cells of a line of four or more slide onto the first one, then it implodes.
class EEffectMatch4 : public EEffect {
 public:
  EEffectMatch4(EField* first, const EArray<EField*, 0>& list, ETable* board);
  void step() override;
  void finish() override;

  // A line holds its cell and at most two runs of 19 cells each.
  static constexpr int kMaxCells = 40;
  ETable* board;
  EField* cells[kMaxCells];
  int32_t cellCount = 0;
};

// A landed cell wobbles in scale.
class EEffectBounce : public EEffect {
 public:
  explicit EEffectBounce(EField* cell);
  void step() override;
  void finish() override;

  float frequency;
  float amplitude = 0.15f;
  float damping = 5.0f;
  float baseScaleX, baseScaleY;
  float cellWidth;
};

// A node swings on a figure of eight around where it stood.
class EEffectWhirl : public EEffect {
 public:
  EEffectWhirl(EElement* target, float amplitude, float seconds);
  void step() override;

  float amplitude;
  float baseX, baseY;
};

}  // namespace NSMatch3
