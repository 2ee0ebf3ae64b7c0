/*
 * Shows splash images before the application exists. The constructor picks the HD or SD list and
 * loads the first image that loads. Each update advances the timer, draws the image letterboxed
 * with a black overlay for the fades and, at 4000 ms, deletes the graphic and loads the next
 * image. The index is a file-scope global shared by all instances, so a new sequence carries on
 * where the last one stopped.
 */
#include "core/HoSplashSequence.h"

#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "platform/KGraphic.h"
#include "platform/KInput.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"

namespace {

// The two lists differ only at index 1.
const char* const kSdImages[HoSplashSequence::kImageCount] = {
    "splash/splash.png", "data/splash/zqj.png", "data/splash/brevantholm.png", "data/splash/VarnoLogoStatic.png"};
const char* const kHdImages[HoSplashSequence::kImageCount] = {
    "splash/splash.png", "data/splash/zqj_hd.png", "data/splash/brevantholm.png",
    "data/splash/VarnoLogoStatic.png"};

int g_imageIndex = 0;

}  // namespace

HoSplashSequence::HoSplashSequence(HoGame* owner) : game(owner) {
  // HD needs both the game's HD resolution and the option at 1 or above.
  hdList = game->info.hdResolution && game->optionInteger(HO_OPTION_HD_GRAPHICS) >= 1;
  loadCurrent();
}

HoSplashSequence::~HoSplashSequence() { delete graphic; }

const char* HoSplashSequence::imagePath(bool hd, int index) {
  if (index < 0 || index >= kImageCount) return nullptr;
  return hd ? kHdImages[index] : kSdImages[index];
}

int HoSplashSequence::imageIndex() { return g_imageIndex; }

void HoSplashSequence::rewind() { g_imageIndex = 0; }

void HoSplashSequence::loadCurrent() {
  char path[260];
  // Images whose graphic cannot be created or loaded are skipped. If none loads, the index ends at
  // kImageCount and graphic stays null.
  for (; g_imageIndex < kImageCount; g_imageIndex++) {
    KGraphic* candidate = createGraphic();
    if (!candidate) continue;
    if (candidate->loadImageFile(makeDataPath(imagePath(hdList, g_imageIndex), path), 0)) {
      candidate->setSmoothing(true);
      candidate->setWrapMode(0);
      graphic = candidate;
      timer = 0;
      return;
    }
    delete candidate;
  }
}

double HoSplashSequence::advanceTimer(double timer, double frameTime, bool buttonDown) {
  // Example: timer 1500, frame 16, button down gives 1516, which jumps to 3000 so the fade-out
  // starts. Clicks before 1000 ms are ignored, and a frame time that is not positive still
  // advances the timer by 0.01.
  timer += frameTime > 0 ? frameTime : 0.01;
  if (buttonDown && timer > 1000 && timer < 3000) timer = 3000;
  return timer;
}

float HoSplashSequence::opacityAt(double timer) {
  // Example: 500 gives 0.5, 2000 gives 1, 3500 gives 0.5, and 4000 or more gives 0.
  if (timer < 1000) return (float)(timer / 1000);
  if (timer <= 3000) return 1;
  float opacity = (float)((4000 - timer) / 1000);
  return opacity > 0 ? opacity : 0;
}

bool HoSplashSequence::fitRect(float* x1, float* y1, float* x2, float* y2) const {
  if (!graphic) return false;
  float width = graphic->imageWidth();
  float height = graphic->imageHeight();
  if (width <= 0 || height <= 0) return false;
  float scaleX = screenWidth / width;
  float scaleY = screenHeight / height;
  // Example: an 800×600 image on 1920×1080 takes scale min(2.4, 1.8) = 1.8 and is drawn 1440×1080
  // from x 240 to 1680.
  float scale = scaleX < scaleY ? scaleX : scaleY;
  *x1 = (screenWidth - width * scale) / 2;
  *y1 = (screenHeight - height * scale) / 2;
  *x2 = *x1 + width * scale;
  *y2 = *y1 + height * scale;
  return true;
}

void HoSplashSequence::update() {
  KWindow* window = game->window;
  if (window) {
    // The clear colour is set only while image 1 shows, and nothing here resets it for the later
    // images.
    if (g_imageIndex == 1) window->setClearColour(0, 53.0f / 255, 101.0f / 255, 1);
    window->setView(0, 0, 0, 1, true);
  }
  timer = advanceTimer(timer, game->lastFrameTime, mouseButtonDown());
  float x1, y1, x2, y2;
  if (fitRect(&x1, &y1, &x2, &y2)) {
    graphic->setDrawColour(1, 1, 1, 1);
    graphic->drawBlendedStretched(0, 0, graphic->imageWidth(), graphic->imageHeight(), x1, y1, x2, y2, 1, 0, false,
                                  false, 0, 0);
    float opacity = opacityAt(timer);
    // A black rectangle at 1 − opacity darkens the image during the fades.
    if (opacity < 1) graphic->fillRectangle(0, 0, screenWidth, screenHeight, 0, 0, 0, 1 - opacity);
  }
  // Once the index reaches kImageCount, nothing more loads and nothing is drawn.
  if (timer >= 4000 && g_imageIndex < kImageCount) {
    delete graphic;
    graphic = nullptr;
    g_imageIndex++;
    loadCurrent();
  }
}
