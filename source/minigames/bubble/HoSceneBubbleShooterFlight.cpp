// The bubble shooter's bullet in flight: unit steps against the grid, the ceiling and the walls, bounces,
// sticking, cannonballs, and a bullet that flies too long.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"

namespace {

// Degrees per radian.
constexpr float kDegrees = 57.29578f;
// A bullet still flying after this many frames is destroyed.
constexpr int32_t kBulletLife = 500;

float degrees360(float radians) {
  float angle = radians * kDegrees;
  // This maps atan2's range (-180, 180] onto [0, 360).
  if (angle < 0) angle += 360;
  return angle;
}

}  // namespace

void HoSceneBubbleShooter::flyBullet() {
  ESceneElement* table = tableElement();
  if (!bullet || !table) return;
  // Each tick a bullet flies keeps the cooldown at 10, so firing waits until ten ticks after the
  // bullet ends.
  cooldown = 10;
  // stamp holds the frame the flight started. After 500 frames the bullet moves to dying as a lost
  // shot, and the gun reloads.
  if (bullet->stamp + kBulletLife < frameCounter) {
    busy++;
    bullet->stamp = frameCounter;
    dying.add(bullet);
    bullet = nullptr;
    loadNextBubble();
    return;
  }
  // The edges come from the table's centre and scaled base size; a missing sx or sy counts as 1.
  const float halfWidth = table->baseWidth * numberOr(table->sx, 1.0f) / 2;
  const float halfHeight = table->baseHeight * numberOr(table->sy, 1.0f) / 2;
  const float left = numberOf(table->x) - halfWidth, right = numberOf(table->x) + halfWidth;
  const float top = numberOf(table->y) - halfHeight, bottom = numberOf(table->y) + halfHeight;
  const float steps = settingNumber(settings.bulletSpeed);
  float x = bullet->x, y = bullet->y;
  auto place = [this, &x, &y] { bullet->moveTo(x, y); };
  // The speed is counted in unit steps, with fractions dropped: 20.5 gives 20 steps, and 0 or a
  // negative speed gives none. Any event below ends the tick's flight.
  for (int i = 1; static_cast<float>(i) <= steps; i++) {
    x += bulletDx;
    y += bulletDy;
    // A cannonball never sticks. It removes the bubbles it passes and only ends at the ceiling or
    // a wall.
    if (cannonball) {
      cannonballPass(x, y);
    } else {
      bullet->moveTo(x, y);
      if (hitTest(x, y)) {
        // hitTest has already attached the bullet to the grid, so only the scene's pointer is
        // cleared here.
        bombTest();
        bullet = nullptr;
        loadNextBubble();
        newRowTest();
        return;
      }
    }
    // The ceiling.
    if (top >= y - radius) {
      // A bullet more than 2 px past the top is put back inside and reflected, ending this tick.
      // For example, top 100, radius 16 and y 110 give y - radius + 2 = 96 < 100, so y becomes
      // 118.
      if (top > y - radius + 2 && !cannonball) {
        y = top + 2 + radius;
        bulletDy = -bulletDy;
        place();
        fireBubbleEvent(names.onBulletWallHit, bullet);
        return;
      }
      if (settingNumber(settings.stickyCeiling) != 0 || cannonball) {
        Field* field = nearestFreeField(x, y);
        // At the ceiling, a cannonball is snapped to the nearest free field, dies there, and
        // floatingTest lets go of the bubbles it cut loose.
        if (cannonball) {
          if (field) x = field->x, y = field->y;
          place();
          dying.add(bullet);
          busy++;
          bullet = nullptr;
          floatingTest();
        } else if (!field) {
          dropBullet();
          return;
        } else {
          // landed keeps the bubble for matchTest after the scene's bullet pointer is cleared.
          Figure* landed = bullet;
          attachBullet(field);
          bombTest();
          if (settingNumber(settings.stickyCeiling) != 0) matchTest(landed);
          bullet = nullptr;
        }
        newRowTest();
        loadNextBubble();
        return;
      }
      // On a non-sticky ceiling, a bullet within the 2 px margin is reflected and keeps stepping
      // this tick.
      bulletDy = -bulletDy;
      place();
      fireBubbleEvent(names.onBulletWallHit, bullet);
    }
    // The bottom.
    if (y + radius >= bottom) {
      dropBullet();
      return;
    }
    // The side walls.
    if (x + radius >= right || x - radius <= left) {
      // The side walls use a 1 px margin: a bullet beyond it is pushed back inside and the tick
      // ends; a bullet within it is reflected further down and keeps flying.
      if (x + radius - 1 > right && !cannonball) {
        x = right - 1 - radius;
        bulletDx = -bulletDx;
        place();
        fireBubbleEvent(names.onBulletWallHit, bullet);
        return;
      }
      if (x - radius + 1 < left && !cannonball) {
        x = left + 1 + radius;
        bulletDx = -bulletDx;
        place();
        fireBubbleEvent(names.onBulletWallHit, bullet);
        return;
      }
      if (cannonball) {
        if (Field* field = nearestFreeField(x, y)) x = field->x, y = field->y;
        place();
        dying.add(bullet);
        busy++;
        bullet = nullptr;
        floatingTest();
        loadNextBubble();
        return;
      }
      place();
      fireBubbleEvent(names.onBulletWallHit, bullet);
      // Here the event fires before the reflection, unlike the other wall cases.
      bulletDx = -bulletDx;
    }
  }
  // This puts the bullet at its last position when every step ran without an event.
  place();
}

void HoSceneBubbleShooter::dropBullet() {
  // A dropped bullet is deleted outright and never enters dying, so no death animation plays and
  // busy is not raised.
  delete bullet;
  bullet = nullptr;
  newRowTest();
  loadNextBubble();
}

void HoSceneBubbleShooter::attachBullet(Field* field) {
  field->bubble = bullet;
  bullet->field = field;
  attached.add(bullet);
  bullet->moveTo(field->x, field->y);
}

HoSceneBubbleShooter::Field* HoSceneBubbleShooter::nearestFreeField(float x, float y) {
  Field* nearest = nullptr;
  // Starting from the screen width, only closer fields can be chosen. Occupied and disabled fields
  // are skipped, and null means no free field was found.
  float best = screenWidth;
  for (int i = 0; i < grid.count; i++) {
    Field* field = grid.data[i];
    if (field->bubble || field->disabled) continue;
    const float d = std::hypot(field->x - x, field->y - y);
    if (d < best) {
      best = d;
      nearest = field;
    }
  }
  return nearest;
}

bool HoSceneBubbleShooter::hitTest(float x, float y) {
  if (attached.count == 0) return false;
  Figure* nearest = nullptr;
  float d = screenWidth;
  for (int i = 0; i < attached.count; i++) {
    Figure* bubble = attached.data[i];
    const float distance = std::hypot(bubble->x - x, bubble->y - y);
    if (distance < d) {
      d = distance;
      nearest = bubble;
    }
  }
  if (!nearest) return false;
  for (int i = 0; i < attached.count; i++) {
    attached.data[i]->previousX = attached.data[i]->x;
    attached.data[i]->previousY = attached.data[i]->y;
  }
  // A bullet touching a nosticky bubble bounces instead of sticking. It then keeps flying, since
  // the function returns false.
  if (nearest->nosticky && d <= diameter) {
    // The frame of the last bounce is shared by every bubble shooter; one ahead of this scene's count is
    // another scene's and holds nothing back.
    if (frameCounter - lastBounceFrame >= 2 || lastBounceFrame > frameCounter) {
      bounceOff(nearest, x, y);
      fireBubbleEvent(names.onBulletWallHit, bullet);
      lastBounceFrame = frameCounter;
    }
    return false;
  }
  // Beyond one diameter from the nearest bubble, there is no contact.
  if (d > diameter) return false;
  ESceneElement* table = tableElement();
  const float top = table ? numberOf(table->y) - table->baseHeight * numberOr(table->sy, 1.0f) / 2 : 0.0f;
  // Between contactDistance and the diameter, the bullet only sticks when its top edge is at or
  // above the table's top.
  if (d > contactDistance && y - radius > top) return false;
  fireBubbleEvent(names.onBulletHit, bullet);
  lastHitX = x;
  lastHitY = y;
  Field* field = nearestFreeField(x, y);
  // With no free field left, the bullet keeps flying even though onBulletHit has fired.
  if (!field) return false;
  Figure* landed = bullet;
  attachBullet(field);
  matchTest(landed);
  return true;
}

void HoSceneBubbleShooter::bounceOff(Figure* bubble, float x, float y) {
  // Both angles are measured from the y axis, since the x term is the first argument. a is the
  // flight direction, and e is the direction from the bullet to the bubble's centre.
  const float a = degrees360(std::atan2(bulletDx, bulletDy));
  const float e = degrees360(std::atan2(bubble->x - x, bubble->y - y));
  if (bubble->square) {
    // A square bubble hit within 45 degrees of the vertical flips the vertical speed; any other
    // hit flips the horizontal speed.
    if (e > 315 || e < 45 || (e > 135 && e < 225))
      bulletDy = -bulletDy;
    else
      bulletDx = -bulletDx;
    return;
  }
  // This reflects the flight about the line at right angles to the centre line. For example, a = 0
  // with the bubble straight ahead (e = 0) gives theta = 180, sending the bullet back the way it
  // came.
  const float theta = (e + 90) * 2 - a;
  bulletDx = tableSin(theta);
  bulletDy = tableCos(theta);
}

void HoSceneBubbleShooter::cannonballPass(float x, float y) {
  for (int i = 0; i < attached.count;) {
    Figure* bubble = attached.data[i];
    Field* field = bubble->field;
    // god bubbles and bubbles without a field survive. Others die when their field's centre is
    // within one diameter of the cannonball.
    if (bubble->god || !field || std::hypot(field->x - x, field->y - y) > diameter) {
      i++;
      continue;
    }
    field->bubble = nullptr;
    bubble->field = nullptr;
    bubble->stamp = frameCounter;
    // i is not advanced after a removal, because removeAt moves the next bubble into slot i.
    attached.removeAt(i);
    dying.add(bubble);
    busy++;
  }
}
