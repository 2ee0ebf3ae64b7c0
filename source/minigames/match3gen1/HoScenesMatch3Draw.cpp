// Drawing of the first-generation match-3 figures: the mapping from the board frame through the table
// element's position, scale and angle and the camera's zoom to the screen, the picture layers with their
// frame animations and particles, and the per-frame draw of the scene.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "minigames/match3gen1/HoScenesMatch3Effects.h"
#include "platform/KGraphic.h"

// Without content the clock reads 0, and stepLayer treats a start time of 0 as not yet started, so
// sheets then stay on their first frame.
double HoScenesMatch3::playClock() const { return content ? HoContent::of(content)->playClock : 0.0; }

// Without a board or table the figure keeps its previous screen fields. Otherwise its offset from
// the board origin is scaled by the table's scale, turned by the table's angle around the table's
// position, then zoomed about the screen centre.
void HoScenesMatch3::updateFigureTransform(Figure* f) {
  if (!board || !board->table) return;
  ESceneElement* table = board->table;
  const float tx = numberOf(table->x), ty = numberOf(table->y);
  const float sx = numberOr(table->sx, 1.0f), sy = numberOr(table->sy, 1.0f);
  const float alpha = numberOf(table->angle);
  const float z = camera ? camera->getZoom() : 1.0f;
  // Drawn size is the figure's base size times table scale, camera zoom and the figure's own
  // scale, which the implode and expand effects change.
  f->drawnWidth = sx * z * f->width * f->scaleX;
  f->drawnHeight = f->height * sy * z * f->scaleY;
  const float dx = (f->x - board->x) * sx, dy = (f->y - board->y) * sy;
  // Polar form in degrees, as the radian conversion feeds tableCos and tableSin; subtracting the
  // table angle turns the offset with the table. Example: offset 20 right, sx 2, angle 90 gives dx
  // 40, dy 0, theta -90, d 40, so the figure lands 40 less in y than the table position before
  // zoom.
  const float theta = std::atan2(dy, dx) * 57.29578f - alpha;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Zoom scales distances from this centre, which sits screenOffsetX right of the middle of
  // screenWidth; the x result drops that offset again. Example: zoom 2, offset 0, centre x 400,
  // point 450 gives 500.
  const float cx = screenOffsetX + screenWidth / 2, cy = screenHeight / 2;
  f->screenCentreX = ((tx + tableCos(theta) * d) - cx) * z + cx - screenOffsetX;
  f->screenCentreY = ((ty + tableSin(theta) * d) - cy) * z + cy;
  f->screenLeft = f->screenCentreX - f->drawnWidth / 2;
  f->screenRight = f->screenLeft + f->drawnWidth;
  f->screenTop = f->screenCentreY - f->drawnHeight / 2;
  f->screenBottom = f->screenTop + f->drawnHeight;
}

// ---- layers -------------------------------------------------------------------------------------------------

namespace {

HoParticlePools* poolsOf(EContent* content) { return content ? content->getParticlePools() : nullptr; }

void giveBackParticles(EContent* content, HoScenesMatch3::Layer* layer) {
  if (!layer->particles) return;
  if (HoParticlePools* pools = poolsOf(content))
    pools->giveBack(layer->particles);
  layer->particles = nullptr;
}

}  // namespace

// Particles go back first because the reset drops the pointer; only the caller's animating flag
// survives the reset.
void HoScenesMatch3::clearLayer(Layer* layer, bool animating) {
  giveBackParticles(content, layer);
  *layer = Layer();
  layer->animating = animating;
}

void HoScenesMatch3::setLayer(Figure* f, Layer* layer, const FigureKind* kind, int index) {
  giveBackParticles(content, layer);
  ESceneElement* source = nullptr;
  // Index 2 takes the kind's foreground, falling back to its background; any other index takes the
  // background.
  if (kind) source = index == 2 && kind->foreground ? kind->foreground : kind->background;
  layer->picture = source ? source->renderable : nullptr;
  // Without a picture, or below without a texture, the layer keeps its other old fields, with its
  // particles already given back.
  if (!layer->picture) return;
  layer->templateElement = source;
  // Layer scale is the template's drawn size over the figure's size: base width 64, sx 1.5 and
  // figure width 48 give 2. A zero figure size gives 1.
  layer->scaleX = f->width != 0 ? source->baseWidth * numberOr(source->sx, 1.0f) / f->width : 1.0f;
  layer->scaleY = f->height != 0 ? source->baseHeight * numberOr(source->sy, 1.0f) / f->height : 1.0f;
  HoTexture* texture = layer->picture->getTexture();
  if (!texture) return;
  layer->record[0] = 0;
  layer->record[1] = 0;
  layer->record[2] = texture->width;
  layer->record[3] = texture->height;
  layer->lastAdvance = 0;
  layer->animating = index > 1;
  layer->visible = true;
  layer->frame = 0;
  layer->stepCounter = 0;
  layer->duration = 0;
  layer->particlesOn = true;
  if (source->particleElement && source->particleSystem) {
    if (HoParticlePools* pools = poolsOf(content)) {
      layer->particles = pools->take(source->particleSystem);
      layer->particles->start(source, false, 0, nullptr, 0, 0, -1.0f);
      if (numberOf(source->emission) > 0.5f) layer->particles->preEmit();
    }
  }
  stepLayer(layer);
}

// Frame count is columns times rows of a scene-image sheet, and 1 for other pictures. Example: 4
// by 2 sheet, frame rate 10, 350 clock units since the last advance: advance 3.5, three frames, so
// frame 6 becomes 1 (9 mod 8); with a 256 by 128 record each cell is 64 by 64 and frame 1 spans x
// 64 to 128.
void HoScenesMatch3::stepLayer(Layer* layer) {
  const HoSceneImage* sheet =
      layer->picture && layer->picture->type == HO_RENDERABLE_SCENE_IMAGE ? static_cast<HoSceneImage*>(layer->picture)
                                                                          : nullptr;
  const int frameColumns = sheet && sheet->columns > 0 ? sheet->columns : 1;
  const int frameRows = sheet && sheet->rows > 0 ? sheet->rows : 1;
  const int n = frameColumns * frameRows;
  if (n > 1 && layer->animating) {
    const double clock = playClock();
    if (layer->lastAdvance == 0) {
      layer->lastAdvance = clock;
      layer->frame = 0;
    } else {
      // The last advance moves to the current clock, so a partial frame such as the 0.5 above is
      // not carried over; a negative or huge advance yields no frames.
      const double advance = (clock - layer->lastAdvance) * (sheet ? sheet->frameRate : 0.0f) * 0.001;
      const int64_t frames = advance > 0 && advance < 1e9 ? static_cast<int64_t>(advance) : 0;
      if (frames > 0) {
        layer->frame = static_cast<int32_t>((layer->frame + frames) % n);
        layer->lastAdvance = clock;
      }
    }
  } else {
    layer->frame = 0;
  }
  // The counter grows on every call, including the one from setLayer; with a nonzero duration the
  // layer hides once it exceeds it, e.g. duration 50 hides it on the 51st call.
  layer->stepCounter += 1;
  const float* r = layer->record;
  if (n > 1) {
    const float w = (r[2] - r[0]) / static_cast<float>(frameColumns), h = (r[3] - r[1]) / static_cast<float>(frameRows);
    const int column = layer->frame % frameColumns, row = layer->frame / frameColumns;
    layer->left = r[0] + w * static_cast<float>(column);
    layer->top = r[1] + h * static_cast<float>(row);
    layer->right = layer->left + w;
    layer->bottom = layer->top + h;
  } else {
    layer->left = r[0];
    layer->top = r[1];
    layer->right = r[2];
    layer->bottom = r[3];
  }
  if (layer->duration != 0 && layer->stepCounter > layer->duration) layer->visible = false;
}

// Moves the template element to the given point so the system emits there, steps it, then restores
// the template's saved position.
void HoScenesMatch3::updateLayerParticles(Layer* layer, float x, float y) {
  ESceneElement* source = layer->templateElement;
  if (!source || !source->particleElement || !layer->particles) return;
  // Unlike stepLayer, the duration is tested before the count grows; past it emission stops but
  // live particles keep stepping.
  if (layer->duration != 0 && layer->stepCounter > layer->duration) layer->particlesOn = false;
  layer->stepCounter += 1;
  source->visible = 1;
  const EValue savedX = source->x, savedY = source->y;
  source->x.setNumber(x);
  source->y.setNumber(y);
  HoParticleSystemInstance* instance = layer->particles;
  instance->positionX = x;
  instance->positionY = y;
  if (!initializing) {
    if (!instance->started) {
      instance->start(source, false, 0, nullptr, 0, 0, -1.0f);
      if (numberOf(source->emission) > 0.5f) instance->preEmit();
    }
    // A negative active value is a one-time kill request: particles die and the value goes back to
    // 0 so it is not repeated.
    if (numberOf(source->active) < 0) {
      instance->killParticles();
      source->active.setNumber(0);
    }
    instance->step(layer->particlesOn ? roundToInt(numberOf(source->emission) * 2) : 0);
  }
  source->x = savedX;
  source->y = savedY;
  if (!instance->alive) giveBackParticles(content, layer);
}

// Steps the animation on every draw, then blits the current frame rectangle into the given screen
// box, turned by the table's angle plus the figure's.
void HoScenesMatch3::drawLayer(Layer* layer, float left, float top, float width, float height, float figureAngle) {
  if (!layer->picture) return;
  HoTexture* texture = layer->picture->getTexture();
  if (!texture || !texture->graphic) return;
  stepLayer(layer);
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
  texture->graphic->setBlendFactors(4, 5);
  texture->graphic->setDrawColour(1, 1, 1, 1);
  const float angle = (board && board->table ? numberOf(board->table->angle) : 0.0f) + figureAngle;
  texture->blit(layer->left, layer->top, layer->right, layer->bottom, left, top, left + width, top + height, 1.0f,
                angle, false, false, 0, 0);
}

// ---- the scene's draw ---------------------------------------------------------------------------------------

void HoScenesMatch3::drawFigures() {
  // Draw layers run from 0 to topDrawLayer, so a figure on a higher layer, such as a bombed figure
  // on 2, lands on top; within one layer, pool order decides.
  for (int drawLayerIndex = 0; drawLayerIndex <= topDrawLayer; drawLayerIndex++)
    for (int i = 0; i < poolSize; i++) {
      Figure* f = &pool[i];
      if (f->free || f->drawLayer != drawLayerIndex) continue;
      updateFigureTransform(f);
      const float w = f->drawnWidth, h = f->drawnHeight;
      const float cx = f->screenCentreX, cy = f->screenCentreY;
      // A layer with particles from a particle template draws them instead of its picture; the
      // background fills the figure's bounds, while foreground and overlay are centred and scaled
      // by their layer scale.
      if (f->background.visible) {
        if (f->background.particles && f->background.templateElement && f->background.templateElement->particleElement)
          f->background.particles->draw(1.0f, 0, false);
        else
          drawLayer(&f->background, f->screenLeft, f->screenTop, w, h, f->angle);
      }
      if (f->foreground.visible) {
        if (f->foreground.particles && f->foreground.templateElement && f->foreground.templateElement->particleElement) {
          f->foreground.particles->draw(1.0f, 0, false);
        } else {
          const float fw = w * f->foreground.scaleX, fh = h * f->foreground.scaleY;
          drawLayer(&f->foreground, cx - fw / 2, cy - fh / 2, fw, fh, f->angle);
        }
      }
      if (f->overlay.visible) {
        if (f->overlay.particles) {
          f->overlay.particles->draw(1.0f, 0, false);
        } else {
          const float ow = w * f->overlay.scaleX, oh = h * f->overlay.scaleY;
          drawLayer(&f->overlay, cx - ow / 2, cy - oh / 2, ow, oh, f->angle);
        }
      }
    }
}

// Figures are drawn over the scene's own elements, and scene effects step after both, so anything
// they draw lands over the figures.
void HoScenesMatch3::drawElements(float alpha, ESceneGroup* group, bool setWorldTransform) {
  HoScene::drawElements(alpha, group, setWorldTransform);
  if (created) drawFigures();
  stepSceneEffects();
}
