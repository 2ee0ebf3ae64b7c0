// The ball-chain shooter's gun: aiming, firing, the bullet's flight and its insertion into the chain,
// reloading and swapping the two balls in the gun.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "host/system/HostRandom.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "minigames/zuma/HoSceneZumaFigure.h"

namespace {

// Radians to degrees (180 over pi), so gunAngle returns degrees.
constexpr float kDegrees = 57.29578f;
// Upper bound on redraws in reload, so the loop ends even if the random source keeps returning the
// old next kind.
constexpr int kMaxDraws = 1000;

}  // namespace

// The angle of the line from the gun's centre to the pointer, measured from +y towards +x because
// atan2 gets the x difference first. A pointer straight below the gun (dx 0, dy 100) gives 0, and
// one to its right (dx 100, dy 0) gives 90. Without a gun the origin is used.
float HoSceneZuma::gunAngle() {
  float px, py;
  pointer(&px, &py);
  const float gx = gun ? gun->transform.absX.number : 0.0f, gy = gun ? gun->transform.absY.number : 0.0f;
  return std::atan2(px - gx, py - gy) * kDegrees;
}

// A missing setting or array, null entries and values that are not elements count as no hit.
bool HoSceneZuma::pointerInIgnoredRegion(float x, float y) {
  const EValueArray* region = settings.clickIgnoreRegion ? settings.clickIgnoreRegion->getArray() : nullptr;
  if (!region) return false;
  for (int i = 0; i < region->count; i++) {
    ESceneElement* element = region->data[i] ? region->data[i]->asElement() : nullptr;
    if (element && element->hitTest(x, y)) return true;
  }
  return false;
}

// One bullet at a time: a shot needs ready, no bullet in flight, a gun and a pointer outside the
// ignored region. Hiding place0 is what later lets reload refill the gun.
void HoSceneZuma::fire() {
  if (!ready || bullet || !gun) return;
  float px, py;
  pointer(&px, &py);
  if (pointerInIgnoredRegion(px, py)) return;
  bullet = newBall(kNormal, currentKind);
  bullet->setX(gun->transform.absX.number);
  bullet->setY(gun->transform.absY.number);
  hideElement(place0);
  const float angle = gunAngle();
  const float speed = setting(settings.bulletSpeed);
  // Sine for x and cosine for y match gunAngle's atan2(dx, dy) order, so the bullet heads for the
  // pointer at bulletSpeed units per step.
  bulletDx = tableSin(angle) * speed;
  bulletDy = tableCos(angle) * speed;
  ballEvent(names.onGunFired, bullet);
}

// Does nothing while place0 is shown. The old next kind becomes current and a new next kind is
// drawn.
void HoSceneZuma::reload() {
  if (!place0 || place0->visible) return;
  const int n = kindCount();
  int drawn = nextKind;
  if (n > 1) {
    // Another kind than the old next one; with a single kind it stays.
    int draws = 0;
    do drawn = runtimeRand() % n;
    while (drawn == nextKind && ++draws < kMaxDraws);
    // After kMaxDraws equal draws the following kind is taken; with 3 kinds and nextKind 2 that
    // gives 0.
    if (drawn == nextKind) drawn = (nextKind + 1) % n;
  } else {
    drawn = 0;
  }
  currentKind = nextKind;
  nextKind = drawn;
  showKind(place0, currentKind);
  showKind(place1, nextKind);
  showElement(place0);
}

// place0 shows the kind that becomes current after the swap.
void HoSceneZuma::swapBullets() {
  if (bullet || !ready) return;
  showKind(place0, nextKind);
  showKind(place1, currentKind);
  std::swap(currentKind, nextKind);
}

// Ends an insertion started by stepBullet: the bullet takes the placeholder's slot and path
// position, then matches are checked there. If the placeholder has left the chain or the bullet is
// gone, the bullet is dropped instead.
void HoSceneZuma::finishInsertion() {
  // The placeholder's own index: matches and the ends of the chain may have moved it since the hit.
  int at = -1;
  for (int i = 0; i < chain.count; i++)
    if (chain.data[i] == placeholder) at = i;
  inserting = false;
  if (at < 0 || !bullet) {
    delete bullet;
    bullet = nullptr;
    insertionIndex = -1;
    reload();
    return;
  }
  Figure* ball = bullet;
  bullet = nullptr;
  // The placeholder is only replaced in the array, not deleted; stepBullet reuses it on the next
  // hit.
  chain.data[at] = ball;
  ball->setPathPosition(placeholder->pathPosition);
  insertionIndex = -1;
  matchAt(at);
  reload();
}

void HoSceneZuma::stepBullet() {
  if (!bullet) return;
  const float r = bullet->diameter() / 2;
  if (!inserting) {
    const float x = bullet->x, y = bullet->y;
    // The bounds are widened by the radius so the ball goes only when wholly off screen.
    if (x < -r || x > screenWidth + 2 * screenOffsetX + r || y < -r || y > screenHeight + r) {
      delete bullet;
      bullet = nullptr;
      reload();
      return;
    }
    if (barriers) {
      const float length = std::hypot(bulletDx, bulletDy);
      // Barriers are tested at the leading edge, one radius ahead along the velocity; with zero
      // velocity the centre is used.
      const float aheadX = length > 0 ? x + bulletDx / length * r : x, aheadY = length > 0 ? y + bulletDy / length * r : y;
      for (int i = 0; i < barriers->members.count; i++) {
        ESceneElement* barrier = barriers->members.data[i];
        if (!barrier || !barrier->hitTest(aheadX, aheadY)) continue;
        if (ESceneElement* particle = elementSetting(settings.barrierParticle)) {
          Figure* figure = new Figure(this, particle, kMarker, -1);
          figure->setX(x);
          figure->setY(y);
          figure->dying = true;
          figure->life = 400;
          figure->fadeDelay = 100;
          dyingFigures.add(figure);
        }
        delete bullet;
        bullet = nullptr;
        reload();
        return;
      }
    }
    // The chain ball nearest to the bullet, hit when the two touch.
    int hit = -1;
    float nearest = screenHeight;
    for (int i = 0; i < chain.count; i++) {
      const Figure* ball = chain.data[i];
      const float d = std::hypot(ball->x - x, ball->y - y);
      if (d < nearest) {
        nearest = d;
        hit = i;
      }
    }
    // Touching means the centres are no farther apart than the two radii: radii 16 and 16 hit at
    // distance 30 but not at 33.
    if (hit >= 0 && nearest <= chain.data[hit]->diameter() / 2 + r) {
      Figure* ball = chain.data[hit];
      ballEvent(names.onHit, ball);
      if (!bullet || !ready) return;  // the script ended the shot
      // The insertion lasts a tenth of the distance between the centres, at least one tick.
      shared.ticks = std::max(1, static_cast<int>(std::min(0.1f * nearest, 1e6f)));
      // Centres 30 apart give 3 ticks and 5 apart give 1; the cap keeps the int cast in range.
      shared.countdown = shared.ticks;
      // The placeholder grows from width 1 to about one bullet: ticks 3 and r 16 add 32/3 per
      // tick, ending at 33.
      shared.growth = 2 * r / static_cast<float>(shared.ticks);
      shared.hitX = x;
      shared.hitY = y;
      placeholder->setWidth(1);
      placeholder->dying = false;
      placeholder->pulledBack = false;
      // Nearer the path just below the ball, and not the first ball, puts the placeholder at the
      // ball's index half a diameter lower; otherwise it goes after the ball.
      const float before = std::hypot(pointX(ball->pathPosition - 1) - x, pointY(ball->pathPosition - 1) - y);
      const float after = std::hypot(pointX(ball->pathPosition + 1) - x, pointY(ball->pathPosition + 1) - y);
      if (before < after && hit > 0) {
        placeholder->setPathPosition(ball->pathPosition - static_cast<int>(ball->diameter() / 2));
        chain.insertAt(hit);
        chain.data[hit] = placeholder;
        insertionIndex = hit;
      } else {
        placeholder->setPathPosition(ball->pathPosition + 1);
        chain.insertAt(hit + 1);
        chain.data[hit + 1] = placeholder;
        insertionIndex = hit + 1;
      }
      inserting = true;
      return;
    }
    bullet->setX(x + bulletDx);
    bullet->setY(y + bulletDy);
    return;
  }

  if (shared.countdown < 1) {
    finishInsertion();
    return;
  }
  const float ticks = static_cast<float>(shared.ticks);
  placeholder->setWidth(placeholder->diameter() + shared.growth);
  const int p = placeholder->pathPosition;
  const float px = pointX(p), py = pointY(p);
  // tx, ty lies one bullet diameter beside p, along the perpendicular of the direction taken three
  // positions ahead.
  const float ax = pointX(p + 3) - px, ay = pointY(p + 3) - py;
  const float length = std::hypot(ax, ay);
  const float d = bullet->diameter();
  const float tx = length > 0 ? px + d * -ay / length : px, ty = length > 0 ? py + d * ax / length : py;
  // v runs 0, 1/3, 2/3 for 3 ticks; finishInsertion then sets the exact position.
  const float v = (ticks - static_cast<float>(shared.countdown)) / ticks;
  const float qx = shared.hitX + (tx - shared.hitX) * v, qy = shared.hitY + (ty - shared.hitY) * v;
  // A quadratic Bezier from the hit point through control point t to p: a lerp at v between the
  // lerps hit-to-t and t-to-p.
  bullet->setX(qx + v * (tx + v * (px - tx) - qx));
  bullet->setY(qy + v * (ty + v * (py - ty) - qy));
  shared.countdown--;
}
