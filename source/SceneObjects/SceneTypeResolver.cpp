#include "SceneObjects/SceneTypeResolver.h"

#include <cstring>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResourceManager.h"

namespace {

struct MakerEntry {
  const char* className;
  ESceneMaker maker;
};

// Registered once at start-up, before any scene is made; read on every scene creation.
std::vector<MakerEntry>& makers() {
  static std::vector<MakerEntry> list;
  return list;
}

HoScene* make(const char* className, EContent* content) {
  ESceneMaker maker = findSceneMaker(className);
  return maker ? maker(content) : nullptr;
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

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

void registerSceneMaker(const char* className, ESceneMaker maker) {
  for (MakerEntry& entry : makers())
    if (std::strcmp(entry.className, className) == 0) {
      entry.maker = maker;
      return;
    }
  makers().push_back({className, maker});
}

ESceneMaker findSceneMaker(const char* className) {
  for (const MakerEntry& entry : makers())
    if (std::strcmp(entry.className, className) == 0) return entry.maker;
  return nullptr;
}

HoScene* ETemplateSceneTypeResolverHandler::resolve(const char* sceneName, EContent* content, bool*) {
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
    // Only these classes may be named by a template.
    for (const char* known : {"HoSceneStrategyGuide", "ESceneCredits", "NSMatch3::EMatch3", "HoSceneMahjong"})
      if (std::strcmp(className, known) == 0) return make(known, content);
    return nullptr;
  }
  return nullptr;
}

HoScene* EDefaultSceneTypeResolverHandler::resolve(const char* n, EContent* content, bool*) {
  if (!n) return nullptr;
  auto is = [n](const char* text) { return std::strcmp(n, text) == 0; };
  if (is("alt_ho_match3") || startsWith(n, "match3_")) return make("HoScenesMatch3", content);
  if (is("zuma")) return make("HoSceneZuma", content);
  if (is("bubbleshooter")) return make("HoSceneBubbleShooter", content);
  if (is("mg_untangle") || is("zz_untangle")) return make("HoSceneUntangle", content);
  if (is("mho") || startsWith(n, "mho_") || is("ho") || startsWith(n, "ho_")) return make("HoSceneHo", content);
  if (is("iho") || startsWith(n, "iho_")) return make("HoSceneIho", content);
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

HoScene* SceneTypeResolver::resolve(const char* sceneName, EContent* content) {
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
