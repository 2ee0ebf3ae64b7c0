// The bubble shooter's grid rules: neighbours, matches, hanging bubbles, bombs, new rows, dying and
// falling bubbles, and the end of a game.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "minigames/bubble/HoBubbleLevels.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"

namespace {

// Frames a dead game waits before it is cleared, and a dying bubble stays after it stopped shrinking.
constexpr int32_t kResetDelay = 200;
constexpr int32_t kDyingLinger = 1000;

}  // namespace

// Returns how many of the up to six hex neighbours exist, written to out, which must hold six.
// Rows sit offset by half a bubble, so the two diagonal cells lie on the left in rows where (row
// is even) equals parity and on the right otherwise. Cells off the grid come back null from
// fieldAt and are skipped.
int HoSceneBubbleShooter::neighbours(Field* field, Field** out) {
  const int c = field->column, r = field->row;
  const int diagonal = ((r % 2 == 0) == parity) ? c - 1 : c + 1;
  const int cells[6][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}, {diagonal, r - 1}, {diagonal, r + 1}};
  int n = 0;
  for (const auto& cell : cells)
    if (Field* neighbour = fieldAt(cell[0], cell[1])) out[n++] = neighbour;
  return n;
}

// Floods from the bubble over touching bubbles of its kind, skipping god bubbles and using stamp
// == frameCounter as the visited mark.
void HoSceneBubbleShooter::matchTest(Figure* bubble) {
  if (attached.count < 2 || !bubble->field) return;
  // Flood over the same kind, marking with the frame count; the flood's bubbles wait on the dying list.
  const int firstAdded = dying.count;
  bubble->stamp = frameCounter;
  dying.add(bubble);
  m_floodStack.count = 0;
  m_floodStack.add(bubble->field);
  while (m_floodStack.count > 0) {
    Field* field = m_floodStack.removeAt(m_floodStack.count - 1);
    Field* around[6];
    const int n = neighbours(field, around);
    for (int i = 0; i < n; i++) {
      Figure* other = around[i]->bubble;
      if (!other || other->kind != bubble->kind || other->god || other->stamp == frameCounter) continue;
      other->stamp = frameCounter;
      dying.add(other);
      m_floodStack.add(around[i]);
    }
  }
  const int added = dying.count - firstAdded;
  // A group needs three counting the shot bubble; a shot plus one matching neighbour gives added 2
  // and leaves the grid unchanged.
  if (added < 3) {
    dying.count = firstAdded;
    return;
  }
  for (int i = firstAdded; i < dying.count; i++) {
    Figure* matched = dying.data[i];
    attached.removeValue(matched);
    if (matched->field) matched->field->bubble = nullptr;
    matched->field = nullptr;
    // Each matched bubble raises busy by one, which animateDying takes back; addRow and fire do
    // nothing while busy is not zero.
    busy++;
  }
  // Removing the group may cut others off the top, so hanging bubbles are checked at once.
  floatingTest();
}

// Bumping frameCounter gives a fresh mark, so bubbles stamped earlier this frame by matchTest or
// takeFromGrid do not count as reached.
void HoSceneBubbleShooter::floatingTest() {
  frameCounter++;
  m_floodStack.count = 0;
  for (int column = 0; column < columns; column++) {
    Field* field = fieldAt(column, 0);
    // Floods from every occupied top-row field over any occupied neighbours, whatever their kind;
    // every reached bubble is stamped.
    if (!field || !field->bubble || field->bubble->stamp == frameCounter) continue;
    field->bubble->stamp = frameCounter;
    m_floodStack.add(field);
    while (m_floodStack.count > 0) {
      Field* reached = m_floodStack.removeAt(m_floodStack.count - 1);
      Field* around[6];
      const int n = neighbours(reached, around);
      for (int i = 0; i < n; i++) {
        Figure* other = around[i]->bubble;
        if (!other || other->stamp == frameCounter) continue;
        other->stamp = frameCounter;
        m_floodStack.add(around[i]);
      }
    }
  }
  // Unreached bubbles that are not nodrop leave the grid and start falling; i only advances on a
  // kept bubble because removeAt shifts the next one into slot i.
  for (int i = 0; i < attached.count;) {
    Figure* bubble = attached.data[i];
    if (bubble->stamp == frameCounter || bubble->nodrop) {
      i++;
      continue;
    }
    attached.removeAt(i);
    if (bubble->field) bubble->field->bubble = nullptr;
    bubble->field = nullptr;
    falling.add(bubble);
    fireBubbleEvent(names.onBubbleDrop, bubble);
  }
}

void HoSceneBubbleShooter::takeFromGrid(Figure* bubble) {
  if (bubble->field) bubble->field->bubble = nullptr;
  bubble->field = nullptr;
  bubble->stamp = frameCounter;
}

void HoSceneBubbleShooter::bombTest() {
  if (!bullet) return;
  const float strength = templateNumber(templateAt(bullet->kind), names.bomb);
  if (std::trunc(strength) == 0) return;
  const float reach = diameter * strength + diameter * 0.1f;
  const float x = bullet->x, y = bullet->y;
  for (int i = 0; i < attached.count;) {
    Figure* bubble = attached.data[i];
    const float d = std::hypot(bubble->x - x, bubble->y - y);
    if (bubble->god || d > reach) {
      i++;
      continue;
    }
    // The distance orders the dying list below, so animateDying announces the nearest bubbles
    // first.
    bubble->distance = d;
    busy++;
    takeFromGrid(bubble);
    attached.removeAt(i);
    dying.add(bubble);
  }
  // Nearest first, equal distances in their order.
  for (int i = 1; i < dying.count; i++) {
    Figure* moving = dying.data[i];
    int j = i - 1;
    while (j >= 0 && dying.data[j]->distance > moving->distance) {
      dying.data[j + 1] = dying.data[j];
      j--;
    }
    dying.data[j + 1] = moving;
  }
  floatingTest();
}

void HoSceneBubbleShooter::newRowTest() {
  const float after = settingNumber(settings.newBubblesAfter);
  // A setting of 0 turns new rows off; addRow resets shots, but refuses while bubbles are still
  // busy.
  if (after != 0 && shots >= after) addRow();
}

void HoSceneBubbleShooter::dropFalling() {
  ESceneElement* table = tableElement();
  if (!table) return;
  // The bottom edge of the table: centre y plus half the scaled height. A table at y 300 with
  // height 400 and no sy gives 500.
  const float bottom = numberOf(table->y) + table->baseHeight * numberOr(table->sy, 1.0f) / 2;
  for (int i = 0; i < falling.count;) {
    Figure* bubble = falling.data[i];
    // A bubble falls dropSpeed per call until its centre is within one radius of the bottom, for
    // example y 480 with radius 20, and is then deleted.
    if (bubble->y < bottom - radius) {
      bubble->moveTo(bubble->x, bubble->y + settingNumber(settings.dropSpeed));
      i++;
      continue;
    }
    fireBubbleEvent(names.onBubbleDroped, bubble);
    falling.removeAt(i);
    delete bubble;
  }
}

void HoSceneBubbleShooter::announce(Figure* bubble) {
  // The flag keeps the destroyed event from firing twice for one bubble.
  bubble->announced = true;
  fireBubbleEvent(names.onDestroyed, bubble);
}

void HoSceneBubbleShooter::animateDying() {
  // The pause lets one frame pass after each effect is added.
  if (dyingPause > 0) {
    dyingPause--;
    return;
  }
  ESceneElement* effect = settings.destroyingElement ? settings.destroyingElement->asElement() : nullptr;
  // With an effect element, each call announces only the first unannounced bubble, gives it an
  // effect and returns. Without one, every bubble is announced in one pass and shrinking starts at
  // once.
  for (int i = 0; i < dying.count; i++) {
    Figure* bubble = dying.data[i];
    if (bubble->announced) continue;
    announce(bubble);
    if (effect) {
      auto* figure = new HoFigure(this, effect, bubble);
      figure->setX(bubble->x);
      figure->setY(bubble->y);
      bubble->addChild(figure);
      dyingPause = 1;
      bubble->stamp = frameCounter;
      return;
    }
  }
  for (int i = 0; i < dying.count;) {
    Figure* bubble = dying.data[i];
    // Shrinking by 0.01 per call takes about 100 calls from scale 1. While it runs, stamp is
    // pushed kDyingLinger past frameCounter, so the bubble is deleted only once frameCounter has
    // passed that.
    if (bubble->scaleX > 0 || bubble->scaleY > 0) {
      bubble->setScaleX(bubble->scaleX - 0.01f);
      bubble->setScaleY(bubble->scaleY - 0.01f);
      bubble->stamp = frameCounter + kDyingLinger;
    } else if (bubble->animating) {
      busy--;
      bubble->setAnimating(false);
    }
    if (bubble->stamp < frameCounter) {
      // A bubble removed while still animating gives back its busy count here.
      if (bubble->animating) busy--;
      dying.removeAt(i);
      delete bubble;
      // The next row waits until the last dying bubble is gone.
      if (dying.count == 0) newRowTest();
      continue;
    }
    i++;
  }
}

void HoSceneBubbleShooter::addRow() {
  // No row is added while bubbles are busy, during a reset, or before a grid exists.
  if (busy != 0 || resetTime != 0 || rows < 1 || columns < 1) return;
  shots = 0;
  callMiniGameEvent(this, names.onNewRow);
  if (HoBubbleLevel* level = currentLevel()) {
    // The level cursor moves up one row and wraps from firstRow to lastRow.
    levelCursor--;
    if (levelCursor < level->firstRow) levelCursor = level->lastRow;
    // The top row's y is read before recycling; the recycled fields take that height, and
    // shiftRowsDown then moves the older rows one row down.
    const float topY = grid.data[0]->y;
    const float rowLeft = corners[0] + (parity ? diameter : radius);
    for (int column = 0; column < columns; column++) {
      Field* field = recycleLastRowField(column, rowLeft + static_cast<float>(column) * diameter, topY);
      if (!field || field->disabled) continue;
      const uint8_t cell = level->cell(column, levelCursor);
      if (cell != HoBubbleLevel::kEmpty) placeNewBubble(field, cell);
    }
  } else {
    randomRows(1, true);
  }
  // Every old row's number goes up by one, so flipping parity keeps each old field's diagonal
  // neighbours on the same side.
  parity = !parity;
  shiftRowsDown();
  floatingTest();
}

void HoSceneBubbleShooter::checkGameEnd(bool forced) {
  bool ends = forced;
  // The game ends when forced or when any field from deathIndex on holds a bubble.
  for (int i = deathIndex; i < grid.count && !ends; i++)
    if (grid.data[i]->bubble) ends = true;
  if (ends) {
    callMiniGameEvent(this, names.onStartReset);
    ESceneElement* effect = settings.destroyingElement ? settings.destroyingElement->asElement() : nullptr;
    for (int i = grid.count - 1; i >= 0; i--) {
      Field* field = grid.data[i];
      Figure* bubble = field->bubble;
      if (!bubble) continue;
      // Marked as announced, so animateDying neither fires their event again nor pauses for them;
      // they just shrink.
      bubble->announced = true;
      if (effect) {
        auto* figure = new HoFigure(this, effect, bubble);
        figure->setX(bubble->x);
        figure->setY(bubble->y);
        bubble->addChild(figure);
        bubble->stamp = frameCounter + kDyingLinger;
      }
      field->bubble = nullptr;
      bubble->field = nullptr;
      dying.add(bubble);
      busy++;
    }
    // One extra busy count, beyond the one per bubble, keeps fire and addRow waiting until the
    // reset.
    busy++;
    attached.count = 0;
    resetTime = frameCounter + kResetDelay;
  }
  // The reset waits until frameCounter passes resetTime, which lies kResetDelay beyond the frame
  // the game ended.
  if (attached.count == 0 && resetTime != 0 && resetTime < frameCounter) {
    resetTime = 0;
    clearGame();
    initializeGame();
    callMiniGameEvent(this, names.onReset);
  }
}
