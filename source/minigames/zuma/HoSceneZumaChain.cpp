// The ball-chain shooter's chain: its speed, new balls at the start of the path, pushing and rolling back,
// balls that reach the end, matches, destruction with bombs and slow balls, and the dying figures.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "host/system/HostRandom.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "minigames/zuma/HoSceneZumaFigure.h"

int HoSceneZuma::touching(const Figure* a, const Figure* b) {
  // E.g. diameters 31 and 32 give 15.5 + 16 = 31.5, truncated to 31.
  return static_cast<int>(a->diameter() / 2 + b->diameter() / 2);
}

HoSceneZuma::Figure* HoSceneZuma::newBall(int type, int colour) {
  // An unknown type or out-of-range colour yields a figure without an element.
  ESceneElement* element = nullptr;
  if (type == kNormal) element = kindAt(colour);
  if (type == kSpecial) element = specialKindAt(colour);
  if (type == kBomb) element = bombTemplate;
  if (type == kSlow) element = slowTemplate;
  return new Figure(this, element, type, colour);
}

void HoSceneZuma::attachParticle(Figure* ball, EValue* particleSetting) {
  ESceneElement* particle = elementSetting(particleSetting);
  if (!particle) return;
  // The particle is made a child of the ball, starting at its position, so it moves along with the
  // ball.
  auto* figure = new HoFigure(this, particle, ball);
  figure->setX(ball->x);
  figure->setY(ball->y);
  ball->addChild(figure);
}

void HoSceneZuma::stepChain() {
  // The speed falls from the start speed to the normal speed over the first balls; slow motion crawls.
  const float normal = setting(settings.normalSpeed);
  const float over = setting(settings.normalSpeedAfter);
  float speed = normal;
  // The speed falls linearly; e.g. with start 40, normal 1, over 50 and 25 balls spawned, it is
  // 39/50 × 25 + 1 = 20.5.
  if (spawned < over && over > 0) speed = (setting(settings.startSpeed) - normal) / over * (over - spawned) + normal;
  if (slowCounter > 0) speed = 0.2f;
  int step;
  // Below one unit per tick, speed accumulates in shared.fraction, and a one-unit step is taken
  // when it reaches 1; the remainder is dropped. Slow motion at 0.2 therefore steps about every
  // fifth tick.
  if (speed < 1 || slowCounter > 0) {
    shared.fraction += speed;
    step = 0;
    if (shared.fraction >= 1) {
      shared.fraction = 0;
      step = 1;
    }
  } else {
    // Clamped so that the int cast cannot overflow.
    step = speed < 1e6f ? static_cast<int>(speed) : 1000000;
  }

  // A new ball at the start of the path once the first one has made room for it.
  if (chain.count == 0) {
    if (kindCount() > 0) {
      Figure* ball = newBall(kNormal, runtimeRand() % kindCount());
      ball->setPathPosition(spawnPosition);
      chain.add(ball);
      spawned += 1;
    }
  } else if (static_cast<float>(spawnPosition) + std::trunc(chain.data[0]->diameter()) <
             static_cast<float>(chain.data[0]->pathPosition)) {
    Figure* ball = nullptr;
    // Chances are percentages rolled in order: special, then bomb, then slow. E.g. bombChance 3
    // applies to 3% of the spawns that were not special.
    if (specialKindCount() > 0 && runtimeRand() % 100 < static_cast<int>(setting(settings.specialChance))) {
      const int kind = runtimeRand() % specialKindCount();
      ball = newBall(kSpecial, kind);
      attachParticle(ball, settings.specialParticle);
    } else if (bombTemplate && runtimeRand() % 100 < static_cast<int>(setting(settings.bombChance))) {
      ball = newBall(kBomb, -1);
    } else if (slowTemplate && runtimeRand() % 100 < static_cast<int>(setting(settings.slowChance))) {
      ball = newBall(kSlow, -1);
    } else if (kindCount() > 0) {
      ball = newBall(kNormal, runtimeRand() % kindCount());
    }
    if (ball) {
      ball->setPathPosition(spawnPosition);
      chain.insertAt(0);
      chain.data[0] = ball;
      spawned += 1;
      // Inserting at index 0 shifts every index, so the pending insertion index follows.
      if (inserting) insertionIndex++;
    }
  }

  // The first ball pushes; the balls ahead follow, or wait beyond a gap, or roll back to close it.
  if (chain.count > 0) {
    Figure* first = chain.data[0];
    first->previousPathPosition = first->pathPosition;
    // The first ball leaves once it would pass m_pointCount minus spawnPosition, the same limit
    // applied to the other balls below.
    if (first->pathPosition + step + spawnPosition > m_pointCount) {
      leaveAtEnd(0);
    } else {
      first->setPathPosition(first->pathPosition + step);
    }
  }
  rollingBack = false;
  const int backward = static_cast<int>(setting(settings.backwardSpeed));
  for (int i = 1; i < chain.count;) {
    Figure* a = chain.data[i - 1];
    Figure* b = chain.data[i];
    b->previousPathPosition = b->pathPosition;
    // Each ball b is placed relative to the ball a behind it, at index i - 1, using their touching
    // distance h.
    const int h = touching(a, b);
    // While the chain rolls back, the gap is measured from where a stood before this tick.
    const int g = rollingBack ? a->previousPathPosition : a->pathPosition;
    // For a gap of more than 5 units, matching colours on both sides pull b back by backwardSpeed,
    // and the balls ahead follow it. Otherwise b waits.
    if (b->pathPosition > g + h + 5) {
      if (b->colour == a->colour) {
        b->setPathPosition(b->pathPosition - backward);
        rollingBack = true;
        b->pulledBack = true;
      } else {
        rollingBack = false;
      }
    } else if (rollingBack) {
      // Balls ahead of a rolling ball keep touching its new position.
      b->setPathPosition(a->pathPosition + h);
    } else if (g + h + spawnPosition <= m_pointCount) {
      b->setPathPosition(g + h);
      // A ball that was pulled back has closed the gap, so a match is checked at it. The pass
      // stops because matchAt may remove balls.
      if (b->pulledBack) {
        b->pulledBack = false;
        matchAt(i);
        break;
      }
    } else {
      // For a ball that leaves, the same index is checked again. The placeholder instead finishes
      // the shot and ends the pass.
      if (!leaveAtEnd(i)) break;
      continue;
    }
    i++;
  }

  if (slowCounter > 0) slowCounter -= 1;
}

bool HoSceneZuma::leaveAtEnd(int i) {
  Figure* ball = chain.data[i];
  // The placeholder is never deleted here, because the scene owns it.
  if (ball == placeholder) {
    if (inserting) {
      finishInsertion();
      return false;
    }
    chain.removeAt(i);
    return true;
  }
  chain.removeAt(i);
  // Balls removed before the insertion shift its index down.
  if (inserting && i < insertionIndex) insertionIndex--;
  ballEvent(names.onBallReachedEnd, ball);
  delete ball;
  return true;
}

void HoSceneZuma::matchAt(int index) {
  if (index < 0 || index >= chain.count) return;
  const int colour = chain.data[index]->colour;
  // A neighbour joins the run when it has the colour and lies within the touching distance plus a
  // tenth; e.g. h 30 allows 33 units.
  auto joined = [this, colour](int from, int to) {
    const Figure* a = chain.data[from];
    const Figure* b = chain.data[to];
    const int h = touching(a, b);
    return b->colour == colour && std::abs(b->pathPosition - a->pathPosition) <= h + h / 10;
  };
  int low = index, high = index;
  while (low > 0 && joined(low, low - 1)) low--;
  while (high < chain.count - 1 && joined(high, high + 1)) high++;
  if (high - low + 1 < 3) return;
  for (int j = low; j <= high; j++) destroyAt(j);
  // destroyAt can mark balls beyond the run, such as a bomb's victims, so the whole chain is swept
  // and its dying balls move to dyingFigures.
  for (int i = 0; i < chain.count;) {
    Figure* ball = chain.data[i];
    if (!ball->dying) {
      i++;
      continue;
    }
    // The placeholder stays in the chain with its mark cleared.
    if (ball == placeholder) {
      ball->dying = false;
      i++;
      continue;
    }
    chain.removeAt(i);
    if (inserting && i < insertionIndex) insertionIndex--;
    dyingFigures.add(ball);
  }
}

void HoSceneZuma::destroyAt(int index) {
  if (index < 0 || index >= chain.count) return;
  // Marking a ball as dying sets destroyed, which makes the next tick report to have_special.
  auto die = [this](Figure* ball, int lifeTicks, int delay) {
    ball->dying = true;
    ball->life = lifeTicks;
    ball->fadeDelay = delay;
    destroyed = true;
  };
  Figure* centre = chain.data[index];
  // Only normal and special balls die as the centre of a match. The loop below also covers slow
  // and bomb balls at the centre or one index away.
  if (!centre->dying && (centre->type == kNormal || centre->type == kSpecial)) {
    attachParticle(centre, settings.destroyingParticle);
    die(centre, 300, 50);
    centre->setScaleX(0);
    if (centre->type == kSpecial) specialDestroyed = true;
    ballEvent(names.onDestroyed, centre);
  }
  for (int j = index - 1; j <= index + 1; j++) {
    if (j < 0 || j >= chain.count) continue;
    Figure* ball = chain.data[j];
    if (ball->dying) continue;
    if (ball->type == kSlow) {
      attachParticle(ball, settings.slowParticle);
      die(ball, 300, 50);
      ball->setScaleX(0);
      // Each slow ball adds slowDuration ticks of slow motion, and stepChain counts these down.
      slowCounter += setting(settings.slowDuration);
      ballEvent(names.onDestroyed, ball);
    } else if (ball->type == kBomb) {
      attachParticle(ball, settings.bombParticle);
      die(ball, 400, 200);
      ball->setScaleY(0);
      ballEvent(names.onDestroyed, ball);
      const float reach = setting(settings.bombRadius);
      // Balls up to radius indices away on each side are checked, and those within radius
      // diameters plus 5 units are destroyed; e.g. radius 10 and diameter 30 reach 305 units. The
      // recursion lets bombs set off bombs, and dying balls are skipped.
      const int places = reach > 0 ? static_cast<int>(std::min(reach, 1e6f)) : 0;
      const float distance = ball->diameter() * std::trunc(reach) + 5;
      const int bombAt = j;
      for (int k = std::max(0, bombAt - places); k <= std::min(chain.count - 1, bombAt + places); k++)
        if (std::fabs(static_cast<float>(chain.data[k]->pathPosition - ball->pathPosition)) < distance) destroyAt(k);
    }
  }
}

void HoSceneZuma::stepDying() {
  for (int i = 0; i < dyingFigures.count;) {
    Figure* figure = dyingFigures.data[i];
    // Animation continues for fadeDelay ticks and then stops. The figure is deleted after life
    // more ticks; e.g. a bomb animates 200 ticks and is removed after about 400.
    if (figure->fadeDelay == 0)
      figure->setAnimating(false);
    else
      figure->fadeDelay--;
    if (figure->life == 0) {
      dyingFigures.removeAt(i);
      delete figure;
      continue;
    }
    figure->life--;
    i++;
  }
}
