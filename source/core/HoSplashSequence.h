// The splash sequence shown before the application exists: up to four full-screen images, each faded in
// over one second, held until 3000 ms (a click from 1000 ms on cuts the hold short) and faded out by 4000 ms.
// The image index is process-wide, so the sequence plays once per run.
#pragma once

class HoGame;
class KGraphic;

class HoSplashSequence {
 public:
  static constexpr int kImageCount = 4;

  // Chooses the HD or SD list and loads the first image that loads.
  explicit HoSplashSequence(HoGame* game);
  ~HoSplashSequence();
  HoSplashSequence(const HoSplashSequence&) = delete;
  HoSplashSequence& operator=(const HoSplashSequence&) = delete;

  // One frame: clears the view, advances the timer, draws the image and moves on to the next at 4000 ms.
  void update();
  // The letterboxed rectangle the current image is drawn into; false without an image.
  bool fitRect(float* x1, float* y1, float* x2, float* y2) const;

  // The timer after one frame of `frameTime` ms (0.01 when not positive), a click skipping the hold.
  static double advanceTimer(double timer, double frameTime, bool buttonDown);
  // Opacity of the image at `timer` ms.
  static float opacityAt(double timer);
  // The path of image `index` of the HD or SD list.
  static const char* imagePath(bool hd, int index);
  // The process-wide image index (0 to 4).
  static int imageIndex();
  // Starts the process-wide index over (for tests; a run plays the sequence once).
  static void rewind();

  KGraphic* graphic = nullptr;  // owned
  HoGame* game;
  double timer = 0;
  bool hdList = false;

 private:
  // Loads the image at the index, advancing past images that do not load; the timer restarts on a load.
  void loadCurrent();
};
