// The hidden-object state in XML saves: the input read as a scene's save document into a hidden-object
// scene (list entries and element records after the base scene state) and into an interactive
// hidden-object scene (its bar's items), each then ticked and written again as a save would.
#include <pugixml.hpp>

#include "FuzzScript.h"
#include "SceneObjects/HoSaveDocument.h"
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
void readInto(const pugi::xml_document& saved) {
  Scene scene(nullptr);
  scene.fileName = scene.fullName = HoApplication::intern("list");
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("list"));
  scene.initialize();
  HoSaveDocument in(nullptr);
  in.writing = 0;
  in.resolving = 1;
  in.globalDocument().reset(saved);
  if (pugi::xml_node root = in.globalDocument().first_child()) {
    in.setCurrent(root);
    scene.serializeXml(&in);
  }
  for (int i = 0; i < 3; i++) scene.update();
  HoSaveDocument out(nullptr);
  out.reset("saves");
  out.setCurrent(out.globalDocument().append_child("Scene"));
  scene.serializeXml(&out);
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
  pugi::xml_document saved;
  if (!saved.load_buffer(data, size)) return 0;
  readInto<HoSceneHo>(saved);
  readInto<HoSceneIho>(saved);
  return 0;
}
