#include <cstring>
#include <string>

#include "SceneObjects/HoRenderable.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"

HoSceneImage::~HoSceneImage() = default;

void HoSceneImage::load(const char* textureName) {
  blendKind = 0;
  columns = 0;
  rows = 0;
  startFrame = 0;
  frameRate = 0;
  delay = 0;
  texture = nullptr;
  hoverTexture = nullptr;
  name = HoApplication::intern(textureName);
  if (name) resolveTextures();
}

void HoSceneImage::resolveTextures() {
  HoApplication* application = HoApplication::instance();
  if (!application || !application->resourceManager || !name) return;
  texture = application->getTexture(name, true);

  std::string hoverName = name;
  const size_t dot = hoverName.rfind('.');
  if (dot != std::string::npos) hoverName.insert(dot, "_h");
  HoConfiguration* hover = application->hoverConfiguration;
  if (hover && hover->values.count > 0) {
    HoConfigurationValue* listed = hover->find(name);
    if (!listed || !(listed->number > 0)) return;
  }
  hoverTexture = application->getTexture(HoApplication::intern(hoverName.c_str()), true);
}

HoAnimatedImage::~HoAnimatedImage() { animations.deleteAll(); }
