#include "SceneObjects/SceneTypeResolver.h"

#include <cstring>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResourceManager.h"

namespace {

using Maker = HoScene* (*)(HoContent*);

HoScene* make(Maker maker, HoContent* content) { return maker ? maker(content) : nullptr; }

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

namespace {

HoConfiguration* templatesOf(HoApplication* application) {
  return application && application->resourceManager
             ? application->resourceManager->getConfiguration("data/templates.cfg", true)
             : nullptr;
}

}  // namespace

static uint32_t serialOf(HoApplication* application) { return application ? application->serial : 0; }

ETemplateSceneTypeResolverHandler::ETemplateSceneTypeResolverHandler() : followsApplication(true) {
  applicationSerial = serialOf(HoApplication::instance());
  configuration = templatesOf(HoApplication::instance());
}

HoScene* ETemplateSceneTypeResolverHandler::resolve(const char* sceneName, HoContent* content, bool*) {
  HoApplication* current = HoApplication::instance();
  if (followsApplication && serialOf(current) != applicationSerial) {
    applicationSerial = serialOf(current);
    configuration = templatesOf(current);
  }
  if (!configuration || !sceneName) return nullptr;
  for (int i = 0; i < configuration->values.count; i++) {
    const HoConfigurationValue* entry = configuration->values.data[i];
    if (!entry->key || std::strcmp(entry->key, sceneName) != 0) continue;
    const char* className = entry->getText();
    if (!className) return nullptr;
    if (std::strcmp(className, "HoSceneStrategyGuide") == 0) return make(createHoSceneStrategyGuide, content);
    if (std::strcmp(className, "ESceneCredits") == 0) return make(createESceneCredits, content);
    if (std::strcmp(className, "NSMatch3::EMatch3") == 0) return make(createEMatch3, content);
    if (std::strcmp(className, "HoSceneMahjong") == 0) return make(createHoSceneMahjong, content);
    return nullptr;
  }
  return nullptr;
}

HoScene* EDefaultSceneTypeResolverHandler::resolve(const char* n, HoContent* content, bool*) {
  if (!n) return nullptr;
  auto is = [n](const char* text) { return std::strcmp(n, text) == 0; };
  if (is("alt_ho_match3") || startsWith(n, "match3_")) return make(createHoScenesMatch3, content);
  if (is("zuma")) return make(createHoSceneZuma, content);
  if (is("bubbleshooter")) return make(createHoSceneBubbleShooter, content);
  if (is("mg_untangle") || is("zz_untangle")) return make(createHoSceneUntangle, content);
  if (is("mho") || startsWith(n, "mho_") || is("ho") || startsWith(n, "ho_")) return make(createHoSceneHo, content);
  if (is("iho") || startsWith(n, "iho_")) return make(createHoSceneIho, content);
  return nullptr;
}

SceneTypeResolver::SceneTypeResolver() {
  handlers.add(new ETemplateSceneTypeResolverHandler());
  handlers.add(new EDefaultSceneTypeResolverHandler());
}

SceneTypeResolver::SceneTypeResolver(HoConfiguration* templates) {
  handlers.add(new ETemplateSceneTypeResolverHandler(templates));
  handlers.add(new EDefaultSceneTypeResolverHandler());
}

SceneTypeResolver::~SceneTypeResolver() { handlers.deleteAll(); }

HoScene* SceneTypeResolver::resolve(const char* sceneName, HoContent* content) {
  for (int i = 0; i < handlers.count; i++) {
    bool handled = false;
    HoScene* scene = handlers.data[i]->resolve(sceneName, content, &handled);
    if (scene || handled) return scene;
  }
  return new HoScene(content);
}

SceneTypeResolver* SceneTypeResolver::instance() {
  static SceneTypeResolver* resolver = new SceneTypeResolver();
  return resolver;
}
