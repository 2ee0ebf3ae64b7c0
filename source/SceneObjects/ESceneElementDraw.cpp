// How one scene element puts itself on the screen: guards, the camera bypass, drawing effects, resources on
// first sight, the shader, the stencil crop, then one picture (hook, video, particles, renderable or
// skeleton), its text input, its text, the hover glow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "SceneObjects/ESceneDrawHooks.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneMaskClip.h"
#include "SceneObjects/EUntangleStringLayer.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoTexture.h"
#include "core/HoVideo.h"
#include "platform/KGraphic.h"
#include "platform/KTextEncoding.h"
#include "platform/KTextFace.h"
#include "platform/KWindow.h"

namespace {

// The element the last image draw found among the content's interaction elements, and its source rectangle.
ESceneElement* g_glowElement = nullptr;
// Shared between drawImage, which sets or clears the element on each call, and drawTransformed,
// which draws the glow while an element is set. The source rectangle is the one after frame
// animation and crop, so the glow covers the same part of the texture as the picture.
float g_glowSource[4] = {};

// The instance can be null, so every helper below checks it before use.
HoApplication* application() { return HoApplication::instance(); }

// Called before each direct graphic call, state change or view change, so that quads already
// queued in the sprite batch are drawn under the state they were queued with.
void flushBatch() {
  if (HoApplication* app = application()) app->flushBatch();
}

// Null when the element belongs to no scene, so callers treat such an element as having no pointer
// state.
EContent* contentOf(ESceneElement* element) { return element->scene ? element->scene->content : nullptr; }

// True when the element is the pointer's move candidate, drag element or interaction element;
// false without content.
bool isInteractionElement(ESceneElement* element) {
  EContent* content = contentOf(element);
  return content && (content->pointer.moveCandidate == element || content->pointer.dragElement == element ||
                     content->pointer.interactionElement == element);
}

// The world view of the game object (or of the graphics layer's window when there is no game).
void setWorldView(float x, float y, float angle, float zoom) {
  // A game object takes precedence; the window view is set only when there is no game.
  if (HoGame* game = hoGame()) {
    game->setWorldView(x, y, angle, zoom);
    return;
  }
  if (KWindow* window = sceneWindow()) window->setView(x, y, angle, zoom, false);
}

}  // namespace

// Fills q with four x,y corners in the order top-left, top-right, bottom-right, bottom-left of the
// unturned box, turned by absAngle about the pivot. drawPart and the crop code in drawImage rely
// on that order.
void ESceneElement::getQuad(float* q) {
  turnedRectangle(transform.absX.number, transform.absY.number, transform.w.number, transform.h.number,
                  transform.pivotX.number, transform.pivotY.number, transform.absAngle.number, q);
}

// Tests the bounding box of the quad against the visible area scaled and shifted by the camera.
// With no camera (z 1, offsets 0) a quad counts as visible when minX < wideScreenWidth, minY <
// screenHeight, maxX >= 0 and maxY >= 0. A box that only touches the left or top edge still
// counts.
bool ESceneElement::quadOnScreen(const float* q) {
  float z = 1, ox = 0, oy = 0;
  if (HoSceneCamera* camera = scene ? scene->camera : nullptr) {
    z = camera->getScale();
    ox = camera->getOffsetX();
    oy = camera->getOffsetY();
  }
  float minX = q[0], maxX = q[0], minY = q[1], maxY = q[1];
  for (int i = 1; i < 4; i++) {
    minX = std::fmin(minX, q[2 * i]);
    maxX = std::fmax(maxX, q[2 * i]);
    minY = std::fmin(minY, q[2 * i + 1]);
    maxY = std::fmax(maxY, q[2 * i + 1]);
  }
  return minX < wideScreenWidth * z - ox / z && minY < screenHeight * z - oy / z && -ox / z <= maxX &&
         -oy / z <= maxY;
}

// Any guard that refuses the draw ends it here, before resources, view or effects are touched.
void ESceneElement::drawTransformed(float alphaArgument, bool manageResources, bool noGlow) {
  for (int i = 0; i < drawGuards.count; i++)
    if (auto* guard = static_cast<EElementDrawGuard*>(drawGuards.data[i]); guard && !guard->allowsDraw(this, alphaArgument))
      return;
  // A not-drawn element still acquires its resources once when asked to manage them;
  // resourcesAcquired keeps that from repeating on later frames.
  if (notDrawn) {
    if (manageResources && !resourcesAcquired) {
      acquireResources();
      resourcesAcquired = 1;
    }
    return;
  }
  // The camera is bypassed only when ignoreCamera is exactly the number 1. The current view is
  // saved first: from the game's worldView, or rebuilt from the camera with its y offset negated,
  // or else left as the identity {0, 0, 0, 1}. It is restored at the end.
  const bool bypassCamera = ignoreCamera.isNumber(1);
  float savedView[4] = {0, 0, 0, 1};
  if (bypassCamera) {
    if (HoGame* game = hoGame()) std::memcpy(savedView, game->worldView, sizeof savedView);
    else if (scene && scene->camera)
      savedView[0] = scene->camera->getOffsetX(), savedView[1] = -scene->camera->getOffsetY(),
      savedView[2] = scene->camera->getAngle(), savedView[3] = scene->camera->getScale();
    flushBatch();
    setWorldView(screenOffsetX, screenOffsetY, 0, 1);
  }
  if (scene && scene->isUntangleScene()) drawUntangleStrings();

  // An effect can hide the element or draw in its place. Either way the picture, text input, text
  // and glow below are all skipped.
  HoEffect* effect = drawingEffect;
  if (effect && !effect->drawsElement) {
    // hidden by its effect
  } else if (effect && effect->drawsInstead) {
    flushBatch();
    effect->draw(alphaArgument);
  } else if (!visible) {
    // Only renderable or video resources are released, and only when they were acquired, so the
    // next visible frame acquires them again.
    if (manageResources && (renderable || video) && resourcesAcquired) {
      releaseResources();
      resourcesAcquired = 0;
    }
  } else {
    if (manageResources && !resourcesAcquired) {
      acquireResources();
      resourcesAcquired = 1;
    }
    if (shader) {
      flushBatch();
      shader->begin();
    }
    // A plain picture is cut to its crop in the sprite batch: the stencil's flushes and state changes cost
    // the renderer far more than cutting a quad.
    const bool cropsInBatch = cropElement && drawsOnlyThroughBatch() && ESceneCrop::clipBatch(this);
    // Image-drawable renderables draw themselves with zeroed corner arrays and skip the crop,
    // hook, video, particle and spine branches. Text input, text and glow still follow.
    if (renderable && renderable->type == HO_RENDERABLE_DRAWABLE_IMAGE) {
      flushBatch();
      float none[8] = {};
      renderable->drawImage(this, alphaArgument, none, none);
    } else {
      // The stencil crop is set up only when it differs from the one already current.
      if (!cropsInBatch && ESceneCrop::current != cropElement) applyCrop();
      if (drawHook) {
        flushBatch();
        drawHook(scene);
      } else if (video) {
        drawVideo(alphaArgument);
      } else if (particleElement) {
        drawParticles(alphaArgument);
      } else if (renderable) {
        drawImage(alphaArgument);
        // A nonzero highlight draws the image a second time with blend kind 2 if positive or 1 if
        // negative, at alpha scaled by its magnitude. For example, emphasis -0.5 adds a second
        // pass at half alpha with blend kind 1. The original blend kind is restored afterwards.
        const float emphasis = numberOf(highlightValue);
        if (emphasis != 0) {
          const uint8_t mode = renderable->blendKind;
          renderable->blendKind = emphasis > 0 ? 2 : 1;
          drawImage(alphaArgument * std::fabs(emphasis));
          renderable->blendKind = mode;
        }
      } else if (spine && spineLoaded) {
        flushBatch();
        // The mask is written into cropElement and stays there for later frames.
        if (maskElement && !cropElement) cropElement = maskElement;
        spine->maskElement = maskElement;
        spine->draw(numberOf(alpha) * alphaArgument);
      }
    }
    if (textInput) {
      flushBatch();
      textInput->draw(alphaArgument);
    }
    drawText(alphaArgument);
    if (shader) {
      flushBatch();
      shader->end();
    }
    // The glow comes after text and after the shader ends, so it is drawn without the element's
    // shader.
    if (!noGlow && g_glowElement) drawHoverGlow();
    // Undoes the batch clip set by clipBatch, so the next element's quads are not cut to this
    // crop.
    if (cropsInBatch) ESceneCrop::clearBatchClip();
  }
  // The saved view goes back only after a flush, so this element's quads keep the screen-space
  // view.
  if (bypassCamera) {
    flushBatch();
    setWorldView(savedView[0], savedView[1], savedView[2], savedView[3]);
  }
}

// The typeid checks need an exact class match, so derived renderers are excluded. Every extra
// feature (shader, hook, video, particles, mask, text input, text, a warp grid wider or taller
// than one cell) also excludes the element, since each of them draws outside the batch.
bool ESceneElement::drawsOnlyThroughBatch() const {
  // The scene's own picture classes, whose quads all go through the sprite batch (mini-game renderers derive
  // from them and draw their own way).
  const bool batchPicture = renderable && (typeid(*renderable) == typeid(HoSceneImage) ||
                                           typeid(*renderable) == typeid(HoAnimatedImage));
  return batchPicture && !shader && !drawHook && !video && !particleElement && !maskElement && !textInput &&
         text.kind != EValueKind::Text && textKey.kind != EValueKind::Text && warp.columns <= 1 && warp.rows <= 1;
}

// The warp grid takes precedence and is drawn even when target is null. Otherwise the source
// rectangle is spread into four corners in the same order as the quad.
void ESceneElement::drawPart(void* target, float alphaArgument, const float* quad, const float* source) {
  auto* picture = static_cast<HoRenderable*>(target);
  if (warp.columns > 1 || warp.rows > 1) {
    drawWarpGrid(quad, alphaArgument, source);
  } else if (picture) {
    const float corners[8] = {source[0], source[1], source[2], source[1], source[2], source[3], source[0], source[3]};
    picture->drawImage(this, alphaArgument, corners, quad);
  }
  HoApplication* app = application();
  // Resets the batch colour to opaque white so later batch draws do not inherit this element's
  // tint or alpha.
  if (app && app->batchGraphic) app->batchGraphic->setDrawColour(1, 1, 1, 1);
}

void ESceneElement::drawImage(float alphaArgument) {
  const float drawAlpha = numberOf(alpha) * alphaArgument;
  // Near-zero alpha returns before the glow bookkeeping, so a faded element neither sets nor
  // clears g_glowElement.
  if (drawAlpha < 0.001f || !renderable) return;
  // Runs before the crop values are read, so the wipe's value is in place for this frame.
  updateHoItemWipe();

  float source[4];
  HoEffect::animateFrames(this, source);

  float quad[8];
  getQuad(quad);
  // cropX holds fractions of the width and is applied to both the texture and the quad, moving
  // along the top and bottom edges. Example: source u 0..200 and quad top edge x 100..300 with
  // crop 0.25..0.75 give u 50..150 and x 150..250.
  if (cropX) {
    const float x1 = numberOf(cropX[0]), x2 = numberOf(cropX[1]);
    const float u0 = source[0], u1 = source[2];
    source[0] = u0 + (u1 - u0) * x1;
    source[2] = u0 + (u1 - u0) * x2;
    const float top[4] = {quad[0], quad[1], quad[2], quad[3]}, bottom[4] = {quad[6], quad[7], quad[4], quad[5]};
    quad[0] = top[0] + (top[2] - top[0]) * x1, quad[1] = top[1] + (top[3] - top[1]) * x1;
    quad[2] = top[0] + (top[2] - top[0]) * x2, quad[3] = top[1] + (top[3] - top[1]) * x2;
    quad[6] = bottom[0] + (bottom[2] - bottom[0]) * x1, quad[7] = bottom[1] + (bottom[3] - bottom[1]) * x1;
    quad[4] = bottom[0] + (bottom[2] - bottom[0]) * x2, quad[5] = bottom[1] + (bottom[3] - bottom[1]) * x2;
  }
  // Works the same way along the left and right edges. It runs after cropX, so it interpolates the
  // already narrowed quad.
  if (cropY) {
    const float y1 = numberOf(cropY[0]), y2 = numberOf(cropY[1]);
    const float v0 = source[1], v1 = source[3];
    source[1] = v0 + (v1 - v0) * y1;
    source[3] = v0 + (v1 - v0) * y2;
    const float left[4] = {quad[0], quad[1], quad[6], quad[7]}, right[4] = {quad[2], quad[3], quad[4], quad[5]};
    quad[0] = left[0] + (left[2] - left[0]) * y1, quad[1] = left[1] + (left[3] - left[1]) * y1;
    quad[6] = left[0] + (left[2] - left[0]) * y2, quad[7] = left[1] + (left[3] - left[1]) * y2;
    quad[2] = right[0] + (right[2] - right[0]) * y1, quad[3] = right[1] + (right[3] - right[1]) * y1;
    quad[4] = right[0] + (right[2] - right[0]) * y2, quad[5] = right[1] + (right[3] - right[1]) * y2;
  }

  // Unlike drawTransformed, any nonzero ignoreCamera here lets an off-screen quad be drawn.
  if (quadOnScreen(quad) || numberOf(ignoreCamera) != 0) {
    // The mask path needs a graphic from the renderable; without one the masked element is drawn
    // through the batch unmasked.
    KGraphic* graphic = maskElement ? renderable->getGraphic() : nullptr;
    if (graphic) {
      flushBatch();
      ESceneMaskClip::setMask(maskElement);
      if (HoTexture* texture = renderable->getTexture()) {
        // mapSourceRect gets a copy, so whatever it writes cannot change the quad passed to
        // drawClipped.
        float ignored[8];
        std::memcpy(ignored, quad, sizeof ignored);
        texture->mapSourceRect(source, ignored);
        texture->setBlend(renderable->blendKind);
      } else {
        graphic->setBlendFactors(4, 5);
      }
      graphic->setDrawColour(numberOf(r), numberOf(g), numberOf(b), drawAlpha);
      ESceneMaskClip::drawClipped(graphic, source, quad);
    } else {
      drawPart(renderable, drawAlpha, quad, source);
    }
  }

  // This bookkeeping runs even when the quad was off screen.
  if (isInteractionElement(this)) {
    g_glowElement = this;
    std::memcpy(g_glowSource, source, sizeof g_glowSource);
  } else {
    g_glowElement = nullptr;
  }
}

// Draws the element saved by drawImage a second time at alpha 0.1 with blend factors (4, 1) over
// its saved source rectangle, then restores the texture's own blend. Nothing is drawn without a
// texture graphic.
void ESceneElement::drawHoverGlow() {
  ESceneElement* element = g_glowElement;
  if (!element || !element->renderable) return;
  HoTexture* texture = element->renderable->getTexture();
  KGraphic* graphic = texture ? texture->graphic : nullptr;
  if (!graphic) return;
  flushBatch();
  HoApplication* app = application();
  if (app) app->bindBatchTexture(texture, element->renderable->blendKind);
  graphic->setBlendFactors(4, 1);
  float quad[8];
  element->getQuad(quad);
  float source[4];
  std::memcpy(source, g_glowSource, sizeof source);
  element->drawPart(element->renderable, 0.1f, quad, source);
  flushBatch();
  texture->setBlend(element->renderable->blendKind);
}

// Returns without drawing when there is no clip, no texture or a non-positive frame size. newFrame
// is cleared whenever a texture exists, even if the size check then fails.
void ESceneElement::drawVideo(float alphaArgument) {
  const float drawAlpha = numberOf(alpha) * alphaArgument;
  if (!video || !video->hasClip()) return;
  if (video->playing) video->updateFrame();
  KGraphic* graphic = video->texture;
  if (graphic) video->newFrame = 0;
  if (!graphic || video->frameWidth <= 0 || video->frameHeight <= 0) return;
  flushBatch();
  float source[4] = {0, 0, static_cast<float>(video->frameWidth), static_cast<float>(video->frameHeight)};
  // Flipping swaps the source edges. For example, a 320x240 frame with flipX gives source (320, 0,
  // 0, 240), which draws mirrored.
  if (numberOf(flipX) != 0) std::swap(source[0], source[2]);
  if (numberOf(flipY) != 0) std::swap(source[1], source[3]);
  float quad[8];
  getQuad(quad);
  // The blue channel also gives the alpha: (r, g, b, b) with b the computed alpha.
  graphic->setDrawColour(numberOf(r), numberOf(g), numberOf(b), drawAlpha);
  // The masked path returns early and skips drawBlendedToCorners.
  if (maskElement) {
    ESceneMaskClip::setMask(maskElement);
    ESceneMaskClip::drawClipped(graphic, source, quad);
    return;
  }
  graphic->drawBlendedToCorners(source[0], source[1], source[2], source[1], source[2], source[3], source[0],
                                         source[3], quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6],
                                         quad[7]);
}

// Nothing is drawn until a particle instance exists.
void ESceneElement::drawParticles(float alphaArgument) {
  if (!particleInstance) return;
  flushBatch();
  particleInstance->draw(numberOf(alpha) * alphaArgument, 0, false);
}

// Literal text takes precedence over the localized key. Nothing is drawn without a font or a
// successful conversion.
void ESceneElement::drawText(float alphaArgument) {
  HoApplication* app = application();
  if (!app) return;
  const char* shown = text.kind == EValueKind::Text ? text.text : nullptr;
  // The localized text as it is stored (UTF-8); it is converted to the font's encoding below.
  if (!shown && textKey.kind == EValueKind::Text) shown = app->getLocalizedText(textKey.text, K_ENCODING_UTF8);
  if (!shown) return;
  float quad[8];
  getQuad(quad);
  const float drawAlpha = numberOf(alpha) * alphaArgument;
  if ((!quadOnScreen(quad) && numberOf(ignoreCamera) == 0) || drawAlpha < 0.0001f) return;
  KTextFace* face = app->getFont(fontIndex);
  if (!face) return;
  const int encoding = face->encodingInUse();
  // A numeric charsCount converts only a rounded prefix, for example 2.6 gives 3 characters. A
  // negative count, or no number, converts the whole text.
  const int count = charsCount.kind == EValueKind::Number ? roundToInt(charsCount.number) : -1;
  const char* converted = count >= 0 ? convertUtf8Prefix(shown, count, encoding)
                                     : convertUtf8(shown, encoding, HO_CONVERT_ELEMENTS);
  if (!converted) return;

  // The face is shared, so a custom line spacing is set only for this draw and restored
  // afterwards.
  const bool hasSpacing = vspace.kind == EValueKind::Number;
  const float savedSpacing = hasSpacing ? face->lineSpacing() : 0;
  if (hasSpacing) face->setLineSpacing(vspace.number);

  flushBatch();
  const float absXValue = transform.absX.number, absYValue = transform.absY.number;
  const float scaleX = transform.absScaleX.number, scaleY = transform.absScaleY.number;
  const float angleValue = transform.absAngle.number;
  float boxWidth = transform.w.number, boxHeight = transform.h.number;
  // The box size is divided by the scale because the scale pushed below multiplies it back. For
  // example, w 200 at scale 2 gives a box of 100 that draws 200 wide. A zero scale gives a zero
  // box.
  if (scaleWithElement) {
    boxWidth = scaleX != 0 ? transform.w.number / scaleX : 0;
    boxHeight = scaleY != 0 ? transform.h.number / scaleY : 0;
  }
  float textY = numberOf(textOffsetY) + absYValue;
  // Without vertical centring, textY moves up by pivotY times the box height to reach the box's
  // top.
  if (!verticalCentring) textY -= transform.pivotY.number * boxHeight;

  // Angles within 0.01 are treated as no rotation.
  const bool rotated = rotateWithElement && std::fabs(angleValue) > 0.01f;
  // Counts each pushed transform, so the loop at the end pops exactly as many.
  int pushed = 0;
  if (scaleWithElement) {
    app->pushTranslation(absXValue, absYValue);
    pushed++;
    if (rotated) app->pushRotation(angleValue), pushed++;
    app->pushScale(scaleX, scaleY);
    app->pushTranslation(-absXValue, -absYValue);
    pushed += 2;
  } else if (rotated) {
    app->pushTranslation(absXValue, absYValue);
    app->pushRotation(angleValue);
    app->pushTranslation(-absXValue, -absYValue);
    pushed += 3;
  }

  const float colour[4] = {numberOf(textColorR), numberOf(textColorG), numberOf(textColorB), drawAlpha};
  // Text along a line uses the first hotspot only when it has exactly four points. They are turned
  // by the angle and placed at absX, absY; any other point count draws no text.
  if (rotateWithElement && hit.hotspotCount > 0) {
    const ESceneElementHotspot& polygon = hit.hotspots[0];
    if (polygon.points && polygon.count == 4) {
      const float c = tableCos(angleValue), s = tableSin(angleValue);
      float corners[8];
      for (int i = 0; i < 4; i++) {
        const KVector2& p = polygon.points[i];
        corners[2 * i] = absXValue + p.x * c + p.y * s;
        corners[2 * i + 1] = absYValue + p.y * c - p.x * s;
      }
      app->drawTextAlongLine(face, converted, corners, colour, boxLayout, boxSuppressed, verticalCentring, lineMode);
    }
  } else if (!boxSuppressed) {
    EContent* content = contentOf(this);
    const bool hovered = (content && content->pointer.hoveredElement == this) || textHoverForce.isNumber(1);
    float outline[4] = {0, 0, 0, 0};
    // Hovering gives an outline at half the text colour; otherwise the outline is black. Its alpha
    // is drawAlpha only when outlined or the thickness is positive, and 0 otherwise.
    if (hovered) outline[0] = colour[0] * 0.5f, outline[1] = colour[1] * 0.5f, outline[2] = colour[2] * 0.5f;
    outline[3] = outlined || outlineThickness > 0 ? drawAlpha : 0;
    // Example: absX 400, pivotX 0.5, box width 200 and offset 0 give a box from 300 to 500.
    const float left = numberOf(textOffsetX) + absXValue - transform.pivotX.number * boxWidth;
    const float right = left + boxWidth;
    if (verticalCentring)
      app->drawTextBoxCentred(face, converted, left, right, textY, outline, colour, outlineThickness, boxLayout);
    else
      app->drawTextBoxOutlined(face, converted, left, right, textY, outline, colour, outlineThickness, boxAlignment,
                               boxLayout);
  }
  while (pushed-- > 0) app->popTransform();
  if (hasSpacing) face->setLineSpacing(savedSpacing);
}

void ESceneElement::drawUntangleStrings() {
  EUntangleStringLayer* layer = scene ? scene->untangleLayer : nullptr;
  // Only string layers matching this element's z are updated.
  if (layer && layer->isStringLayer(numberOf(z))) layer->updateStrings();
}

void ESceneElement::applyCrop() { ESceneCrop::apply(this); }

void ESceneElement::updateHoItemWipe() {
  // The dissolve of a found hidden object cuts the picture from the left as its sweep advances.
  if (!hoInfo || !hoInfo->disappearing || hoInfo->disappearType != 1 || hoInfo->disappearProgress <= 0) return;
  const float width = hoInfo->disappearMax[0] - hoInfo->disappearMin[0];
  if (width <= 0) return;
  EValue* first = getPropertyAddress(HoBuiltinNames::x1, true);
  if (first) first->setNumber(std::min(1.0f, hoInfo->disappearProgress / width));
}

// Puts both crops back to the full range 0..1.
void ESceneElement::resetHoItemValues() {
  if (cropX) {
    cropX[0].setNumber(0);
    cropX[1].setNumber(1);
  }
  if (cropY) {
    cropY[0].setNumber(0);
    cropY[1].setNumber(1);
  }
}
