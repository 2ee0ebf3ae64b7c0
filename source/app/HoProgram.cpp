/*
 * Registers the program's script command tables and scene classes, and gives the application a
 * content maker. installProgramServices registers the main command table and the match-3 commands
 * first, then sets HoApplication::contentMaker to makeContent, then registers each scene class's
 * maker under its class name through registerMaker. makeContent builds a HoContent and loads it
 * before handing it back as an EContent.
 */
#include "app/HoProgram.h"

#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"
#include "minigames/ESceneCredits.h"
#include "minigames/HoSceneMahjong.h"
#include "minigames/HoSceneStrategyGuide.h"
#include "minigames/HoSceneUntangle.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/Match3Commands.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "script/HoScriptCommandDescription.h"

namespace {

// The content is loaded before it is returned, so every content the application gets through this
// maker has already run load().
EContent* makeContent(HoApplication* application, const char* folder, const char* name) {
  HoContent* content = new HoContent(application, folder, name);
  content->load();
  return content;
}

// A null maker is skipped rather than passed on, so that class name stays unregistered with the
// scene type resolver.
void registerMaker(const char* className, ESceneMaker maker) {
  if (maker) registerSceneMaker(className, maker);
}

}  // namespace

void installProgramServices() {
  registerMainCommandTable();
  NSMatch3::registerCommands();
  HoApplication::contentMaker = &makeContent;
  registerMaker("HoSceneStrategyGuide", createHoSceneStrategyGuide);
  registerMaker("ESceneCredits", createESceneCredits);
  registerMaker("NSMatch3::EMatch3", NSMatch3::createEMatch3);
  registerMaker("HoSceneMahjong", createHoSceneMahjong);
  registerMaker("HoScenesMatch3", createHoScenesMatch3);
  registerMaker("HoSceneZuma", createHoSceneZuma);
  registerMaker("HoSceneBubbleShooter", createHoSceneBubbleShooter);
  registerMaker("HoSceneUntangle", createHoSceneUntangle);
  registerMaker("HoSceneHo", createHoSceneHo);
  registerMaker("HoSceneIho", createHoSceneIho);
}
