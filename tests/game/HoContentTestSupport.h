// Scenes for content tests that record the operations the content calls on them, with the application's
// load percentage at each call. Every scene the content creates is a trace scene while installed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"

inline std::vector<std::string> g_trace;
inline bool g_traceOn = false;
inline bool g_tracePercentages = false;

inline void traceCall(HoScene* scene, const char* operation) {
  if (!g_traceOn) return;
  std::string line = std::string(operation) + " " + (scene->fullName ? scene->fullName : "?");
  if (g_tracePercentages) {
    char text[32];
    HoApplication* application = HoApplication::instance();
    std::snprintf(text, sizeof text, " %.3f", application ? application->loadingPercentage.load() : -1.0f);
    line += text;
  }
  g_trace.push_back(line);
}

class TraceScene : public HoScene {
 public:
  explicit TraceScene(EContent* owner) : HoScene(owner) {}
  void update() override {
    traceCall(this, "update");
    HoScene::update();
  }
  void draw(float alpha) override {
    char text[32];
    std::snprintf(text, sizeof text, "draw %.2f", alpha);
    traceCall(this, text);
  }
  void loadAndLink() override {
    traceCall(this, "link");
    HoScene::loadAndLink();
  }
  void initialize() override {
    traceCall(this, "init");
    HoScene::initialize();
  }
  void afterLink() override { traceCall(this, "afterLink"); }
  void setUp() override { traceCall(this, "setUp"); }
  void acquireResources() override {
    traceCall(this, "acquire");
    HoScene::acquireResources();
  }
  void releaseResources() override {
    traceCall(this, "release");
    HoScene::releaseResources();
  }
  void refreshTracks() override { traceCall(this, "tracks"); }
  bool processInput() override {
    traceCall(this, "input");
    return false;
  }
  void drawElements(float, ESceneGroup*, bool) override {}
  void enter() override {
    traceCall(this, "enter");
    HoScene::enter();
  }
  void entered() override {
    traceCall(this, "entered");
    HoScene::entered();
  }
  void leaving() override {
    traceCall(this, "leaving");
    HoScene::leaving();
  }
  void leave() override {
    traceCall(this, "leave");
    HoScene::leave();
  }
};

// Makes every scene a trace scene while it is the resolver's first handler.
class TraceSceneHandler : public ESceneTypeResolverHandler {
 public:
  HoScene* resolve(const char*, EContent* content, bool* handled) override {
    *handled = true;
    return new TraceScene(content);
  }
};

class InstallTraceScenes {
 public:
  InstallTraceScenes() {
    EArray<ESceneTypeResolverHandler*, 0>& handlers = SceneTypeResolver::instance()->handlers;
    handlers.add(nullptr);
    for (int i = handlers.count - 1; i > 0; i--) handlers.data[i] = handlers.data[i - 1];
    handlers.data[0] = &m_handler;
  }
  ~InstallTraceScenes() {
    EArray<ESceneTypeResolverHandler*, 0>& handlers = SceneTypeResolver::instance()->handlers;
    for (int i = 0; i + 1 < handlers.count; i++) handlers.data[i] = handlers.data[i + 1];
    handlers.count--;
  }

 private:
  TraceSceneHandler m_handler;
};

// A content of an application of a game over a fresh data folder, its scenes trace scenes; made by
// loadContent once the test has written the data.
class LoadedContentTest : public DataFolderTest {
 protected:
  InstallTraceScenes traceScenes;
  void SetUp() override {
    DataFolderTest::SetUp();
    SceneTypeResolver::instance();  // before any application, so that it holds no configuration of one
    game = new HoGame();
    setDataPath(folder.str().c_str());
    initDirectArchive();
  }
  void TearDown() override {
    if (application) application->currentContent = nullptr;
    content.reset();
    application.reset();
    delete game;
    DataFolderTest::TearDown();
  }
  void loadContent() {
    application = std::make_unique<HoApplication>(game);
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
  }
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  void setScriptNumber(HoScene* s, const char* name, float number) {
    s->scriptContext->getVariable(HoApplication::intern(name))->value->setNumber(number);
  }

  HoGame* game = nullptr;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
};
