// ".anim" files: the input read as an element's frame animations, then each animation selected and its
// frames looked up over time.
#include "FuzzData.h"
#include "SceneObjects/HoRenderable.h"
#include "core/HoApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoApplication* application = new HoApplication(nullptr);
  application->errorCallback = [](const char*, void*) {};
  folder.write("data/anims/fuzz.anim", data, size);
  HoAnimatedImage image;
  image.load("data/anims", "fuzz.anim");
  float rect[4];
  int frame[4];
  for (int i = 0; i < image.animations.count && i < 8; i++) {
    image.selectAnimation(image.animations.data[i]->name);
    for (float time = 0; time < 300; time += 7.5f) {
      image.getSourceRect(time, rect);
      image.getFrameInfo(time, frame);
    }
  }
  return 0;
}
