// Chooses the class of a new scene from its name: the "data/templates.cfg" handler, then the fixed name
// rules, else a plain HoScene.
#pragma once

#include <cstdint>

#include "core/EArray.h"

class HoApplication;
class HoConfiguration;
class EContent;
class HoScene;

// Makes a scene of one class with the content.
using ESceneMaker = HoScene* (*)(EContent* content);

// The makers of the scene classes that the game flow and the mini-games define, registered by class name
// ("HoSceneHo", "NSMatch3::EMatch3", ...) at start-up; a class without a maker makes nothing.
void registerSceneMaker(const char* className, ESceneMaker maker);
ESceneMaker findSceneMaker(const char* className);

class ESceneTypeResolverHandler {
 public:
  // A new scene, or null; `handled` set with no scene refuses the name.
  virtual HoScene* resolve(const char* sceneName, EContent* content, bool* handled) = 0;
  virtual ~ESceneTypeResolverHandler() = default;
};

class ETemplateSceneTypeResolverHandler : public ESceneTypeResolverHandler {
 public:
  // Takes "data/templates.cfg" from the resource manager of the current application (none without one),
  // again whenever the application has changed since (the configuration goes with its application).
  ETemplateSceneTypeResolverHandler();
  explicit ETemplateSceneTypeResolverHandler(HoConfiguration* templates) : configuration(templates) {}
  HoScene* resolve(const char* sceneName, EContent* content, bool* handled) override;

  HoConfiguration* configuration = nullptr;
  bool followsApplication = false;
  uint32_t applicationSerial = 0;  // of the application whose configuration is held
};

class EDefaultSceneTypeResolverHandler : public ESceneTypeResolverHandler {
 public:
  HoScene* resolve(const char* sceneName, EContent* content, bool* handled) override;
};

class SceneTypeResolver {
 public:
  // Handlers: the template handler, then the default handler.
  SceneTypeResolver();
  explicit SceneTypeResolver(HoConfiguration* templates);
  virtual ~SceneTypeResolver();
  SceneTypeResolver(const SceneTypeResolver&) = delete;
  SceneTypeResolver& operator=(const SceneTypeResolver&) = delete;

  // The first handler's scene, else a new plain HoScene.
  HoScene* resolve(const char* sceneName, EContent* content);

  // The resolver of the run, made on the first scene creation (its template handler follows the current
  // application).
  static SceneTypeResolver* instance();

  EArray<ESceneTypeResolverHandler*, 0> handlers;
};
