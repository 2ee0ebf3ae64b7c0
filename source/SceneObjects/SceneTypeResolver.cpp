/*
 * Scene names are turned into new scenes by asking a chain of handlers in turn, using makers that
 * are registered by class name. The template handler looks the scene name up as a key in
 * "data/templates.cfg" and makes the class given there, but only if it is one of the four template
 * classes. It reloads that configuration whenever the application's serial changes. The default
 * handler maps fixed names and prefixes to built-in classes. A handler that makes nothing passes
 * the name to the next one, and a name no handler makes falls back to a plain HoScene.
 */
#include "SceneObjects/SceneTypeResolver.h"

#include <cstring>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResourceManager.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

// Only the className pointer is stored, so the string must stay alive as long as the registry.
struct MakerEntry {
  const char* className;
  ESceneMaker maker;
};

// Registered once at start-up, before any scene is made; read on every scene creation.
std::vector<MakerEntry>& makers() {
  // As a function-local static, the list is built on first use, so a registration made during
  // another file's static initialisation still finds it.
  static std::vector<MakerEntry> list;
  return list;
}

// Returns null when no maker is registered for the class, so the resolver moves on to the next
// handler instead of failing.
HoScene* make(const char* className, EContent* content) {
  ESceneMaker maker = findSceneMaker(className);
  return maker ? maker(content) : nullptr;
}

// Compares only strlen(prefix) bytes. For example, "match3_forest" starts with "match3_", and an
// empty prefix matches every text.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The classes a template may name.
constexpr const char* kTemplateClasses[] = {"HoSceneStrategyGuide", "ESceneCredits", "NSMatch3::EMatch3",
                                            "HoSceneMahjong"};

// The match is exact and case-sensitive. "hoscenemahjong" is refused.
bool isTemplateClass(const char* className) {
  for (const char* known : kTemplateClasses)
    if (std::strcmp(className, known) == 0) return true;
  return false;
}

// The templates of the application, each entry naming a class no template may name logged once.
HoConfiguration* templatesOf(HoApplication* application) {
  // Without an application or a resource manager there is no configuration, and the template
  // handler then resolves no name.
  if (!application || !application->resourceManager) return nullptr;
  HoConfiguration* templates = application->resourceManager->getConfiguration("data/templates.cfg", true);
  KResourceInfo info;
  char fullPath[260];
  // The file is checked on disk separately. When it is missing, the configuration is returned
  // without the checks below.
  if (!queryResource(makeDataPath("data/templates.cfg", fullPath), &info)) {
    logMessage("Game: there is no data/templates.cfg: each scene's class comes from its name");
    return templates;
  }
  // Only warnings are written here. Bad entries stay in the configuration, and resolve later
  // returns null for them, so their scenes fall through to the default rules.
  for (int i = 0; templates && i < templates->values.count; i++) {
    const HoConfigurationValue* entry = templates->values.data[i];
    const char* className = entry->getText();
    if (className && isTemplateClass(className)) continue;
    if (!entry->key || !*entry->key)
      logWarning("Warning: data/templates.cfg: the line \"%s\" is not \"scene=class\", it is left out",
                 className ? className : "");
    else
      logWarning("Warning: data/templates.cfg: the scene \"%s\" names the class \"%s\", which no template may "
                 "name (HoSceneStrategyGuide, ESceneCredits, NSMatch3::EMatch3, HoSceneMahjong); the scene's name "
                 "gives its class",
                 entry->key, className ? className : "");
  }
  return templates;
}

}  // namespace

// 0 stands for "no application".
static uint32_t serialOf(HoApplication* application) { return application ? application->serial : 0; }

// Only this constructor follows the application. The one taking an explicit configuration leaves
// followsApplication false, so its configuration is never replaced.
ETemplateSceneTypeResolverHandler::ETemplateSceneTypeResolverHandler() : followsApplication(true) {
  applicationSerial = serialOf(HoApplication::instance());
  configuration = templatesOf(HoApplication::instance());
}

// Registering a name a second time replaces its maker rather than adding a second entry.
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
  // Checked on every resolve, so a new application's templates are used from its first scene on.
  if (followsApplication && serialOf(current) != applicationSerial) {
    applicationSerial = serialOf(current);
    configuration = templatesOf(current);
  }
  if (!configuration || !sceneName) return nullptr;
  // The first entry whose key equals the scene name decides, and later duplicates are ignored.
  // Returning null without setting handled lets the default handler try the name.
  for (int i = 0; i < configuration->values.count; i++) {
    const HoConfigurationValue* entry = configuration->values.data[i];
    if (!entry->key || std::strcmp(entry->key, sceneName) != 0) continue;
    const char* className = entry->getText();
    if (!className) return nullptr;
    // Only these classes may be named by a template.
    return isTemplateClass(className) ? make(className, content) : nullptr;
  }
  return nullptr;
}

// For example, "ho_kitchen" makes HoSceneHo, "match3_1" makes HoScenesMatch3, and "hoa" matches
// nothing, because "ho" must match exactly or be followed by "_".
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
  // The template handler comes first, so a templates entry overrides the fixed name rules.
  handlers.add(new ETemplateSceneTypeResolverHandler());
  handlers.add(new EDefaultSceneTypeResolverHandler());
}

SceneTypeResolver::SceneTypeResolver(HoConfiguration* templates) {
  handlers.add(new ETemplateSceneTypeResolverHandler(templates));
  handlers.add(new EDefaultSceneTypeResolverHandler());
}

// The resolver owns its handlers and deletes them here.
SceneTypeResolver::~SceneTypeResolver() { handlers.deleteAll(); }

HoScene* SceneTypeResolver::resolve(const char* sceneName, EContent* content) {
  for (int i = 0; i < handlers.count; i++) {
    bool handled = false;
    HoScene* scene = handlers.data[i]->resolve(sceneName, content, &handled);
    // No handler here sets handled, so only a made scene stops the loop.
    if (scene || handled) return scene;
  }
  return new HoScene(content);
}

SceneTypeResolver* SceneTypeResolver::instance() {
  // Made on the first call and never deleted.
  static SceneTypeResolver* resolver = new SceneTypeResolver();
  return resolver;
}
