// Game-state saves: the input's first byte chooses the form, the rest is the save file (binary) or the
// text of the save folder's "global.sav" and of its scene's "room.sav" (XML); a content with one scene
// loads it as "load_profile" does.
#include <string>

#include "ProfileSupport.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"

namespace {

constexpr char kScene[] = "O door\nX 1\nK 100\nO lamp\nO coin\nC grp\nc door\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::DataFolder& folder = fuzz::scriptData();
  static const bool prepared = [&] {
    screenWidth = 1024;
    screenHeight = 768;
    folder.write("scenes/room.scene", reinterpret_cast<const uint8_t*>(kScene), sizeof kScene - 1);
    return true;
  }();
  (void)prepared;
  const std::string state = fuzz::freshStateFolder();
  const bool xml = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  HoContent content(nullptr, "ch1", "ch1");
  content.xmlSaves = xml ? 1 : 0;
  HoScene* room = new HoScene(&content);
  room->readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("room"));
  room->fullName = room->fileName = HoApplication::intern("room");
  room->kindFlags = kSceneGameplay;
  room->linked = room->loaded = 1;
  room->getScriptContext()->state()->errorCallback = [](const char*, void*) {};
  content.scenes.add(room);
  content.profiles.slot(1)->profileName->setText(HoApplication::intern("anna"));
  const std::string save = state + "/profile_anna_ch1";
  if (xml) {
    hoWriteSaveArchive((save + "/global.sav").c_str(), rest);
    hoWriteSaveArchive((save + "/room.sav").c_str(), rest);
    content.saves.loadProfileFile(save.c_str());
  } else {
    if (FILE* out = std::fopen((save + ".sav").c_str(), "wb")) {
      std::fwrite(rest.data(), 1, rest.size(), out);
      std::fclose(out);
    }
    content.saves.loadProfileFile((save + ".sav").c_str());
  }
  content.mainScene = content.targetScene = nullptr;
  return 0;
}
