// Shader files: the input as an element's ".shader" file, its sources and parameters read for both
// renderer families, the parameters advanced and applied.
#include "FuzzData.h"
#include "SceneObjects/HoShader.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  folder.write("data/shaders/fuzz.shader", data, size);
  char path[260];
  makeDataPath("data/shaders/fuzz.shader", path);
  for (int renderer : {0, 1}) {
    g_rendererType = renderer;
    HoShader shader;
    shader.parse(path);
    shader.updateParameters(0.25f);
    shader.begin();
    shader.end();
  }
  g_rendererType = 0;
  return 0;
}
