// The hidden-object state in binary saves: the input read as a save file into a hidden-object scene (list
// entries and element records after the base scene record) and into an interactive hidden-object scene (its
// bar's items), each then ticked and written again as a save would.
#include "FuzzScript.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"

namespace {

const char kSceneText[] =
    "O ho_coin|1\nW 40\nH 40\nO ho_coin|2\nW 40\nH 40\nO ho_cup\nW 40\nH 40\nO target_ho_cup\nW 40\nH 40\n"
    "O ho_pen\nW 40\nH 40\nO picked_ho_pen\nW 40\nH 40\nO sil_pen\nW 40\nH 40\nO sil_key\nW 40\nH 40\n"
    "O iho_key_01\nW 40\nH 40\n";

template <class Scene>
void readInto(const char* path) {
  Scene scene(nullptr);
  scene.fileName = scene.fullName = HoApplication::intern("list");
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("list"));
  scene.initialize();
  // The game-state reader takes the scene's 'S' record and name, then hands the stream to the scene.
  HoSaveStream in(nullptr);
  uint8_t tag = 0;
  const char* name = nullptr;
  if (in.openRead(path) && in.serializeByte(&tag) && in.serializeString(&name) && tag == 'S')
    scene.serializeBinary(&in);
  for (int i = 0; i < 3; i++) scene.update();
  HoSaveStream out(nullptr);
  if (out.beginWrite()) scene.serializeBinary(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::scriptData();
  screenWidth = 1024;
  screenHeight = 768;
  static const bool written = [&] {
    folder.write("scenes/list.scene", reinterpret_cast<const uint8_t*>(kSceneText), sizeof kSceneText - 1);
    return true;
  }();
  (void)written;
  const char* path = folder.write("saves/list.sav", data, size);
  readInto<HoSceneHo>(path);
  readInto<HoSceneIho>(path);
  return 0;
}
