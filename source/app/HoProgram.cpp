#include "app/HoProgram.h"

#include "SceneObjects/SceneTypeResolver.h"
#include "app/AppPending.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "script/HoScriptCommandDescription.h"

namespace {

EContent* makeContent(HoApplication* application, const char* folder, const char* name) {
  HoContent* content = new HoContent(application, folder, name);
  content->load();
  return content;
}

void registerMaker(const char* className, ESceneMaker maker) {
  if (maker) registerSceneMaker(className, maker);
}

}  // namespace

void installProgramServices() {
  registerMainCommandTable();
  HoApplication::contentMaker = &makeContent;
  registerMaker("HoSceneStrategyGuide", pending::createHoSceneStrategyGuide);
  registerMaker("ESceneCredits", pending::createESceneCredits);
  registerMaker("NSMatch3::EMatch3", pending::createEMatch3);
  registerMaker("HoSceneMahjong", pending::createHoSceneMahjong);
  registerMaker("HoScenesMatch3", pending::createHoScenesMatch3);
  registerMaker("HoSceneZuma", createHoSceneZuma);
  registerMaker("HoSceneBubbleShooter", createHoSceneBubbleShooter);
  registerMaker("HoSceneUntangle", pending::createHoSceneUntangle);
  registerMaker("HoSceneHo", pending::createHoSceneHo);
  registerMaker("HoSceneIho", pending::createHoSceneIho);
}
