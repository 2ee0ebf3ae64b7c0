// Game-state saves of a content for the current profile: when a save is made (and the autosave), the
// content's state in the binary and XML forms, and loading a save with recovery from a damaged one.
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "core/HoSound.h"
#include "game/HoContent.h"
#include "game/HoGameSaves.h"
#include "host/files/HostFileReplace.h"
#include "host/files/HostFileSystem.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptSignal.h"
#include "script/HoScriptTask.h"

namespace {

// The tag byte before each record of a binary save. The loader switches on it, and an unknown tag
// fails the load.
enum : uint8_t { kTagItem = 'G', kTagBarItem = 'A', kTagZoomZone = 'K', kTagScene = 'S' };
// Binary saves whose stream version is below this number are refused by loadProfileFile.
constexpr int kOldestSave = 35;

// Checks the path with hostStatExact.
bool exists(const std::string& path) {
  HostFileStat st;
  return hostStatExact(path.c_str(), &st);
}

// A value that is not a number counts as not above 0.
bool isNumberAbove0(const EValue& value) { return value.kind == EValueKind::Number && value.number > 0; }

// A scene whose script has nothing pending: not busy, no completed task waiting for its end, no timed
// closures, no waits and no element completions.
bool isScriptQuiet(HoScene* scene) {
  // A missing scene or a missing script counts as quiet.
  if (!scene) return true;
  if (scene->hasPendingCallbacks()) return false;
  HoScriptContext* script = scene->scriptContext;
  if (!script) return true;
  if (script->isBusy() || script->timedClosures.count > 0 || script->waitClosures.count > 0) return false;
  for (int i = 0; i < script->tasks.count; i++)
    if (script->tasks.data[i] && script->tasks.data[i]->state == kTaskCompleted) return false;
  return true;
}

bool isGameplay(const HoScene* scene) { return scene && (scene->kindFlags & kSceneGameplay); }

}  // namespace

// Gives an empty path when the folder, the profile file name or the content name is missing, or
// the name is refused. With folder "P", profile "2" and content "main", a binary save is
// "P/profile_2_main.sav". An XML save has no extension and names the set's folder.
std::string HoGameSaves::profileSavePath(int slot) {
  const std::string folder = content->profiles.profileFolder();
  const char* profile = content->profiles.profileFileName(slot);
  if (folder.empty() || !profile || !content->name || !hoIsSafeFileName(content->name, "content")) return std::string();
  return folder + "/profile_" + profile + "_" + content->name + (content->xmlSaves ? "" : ".sav");
}

// A save waits until nothing is in motion: no script wait, no block, idle transition, quiet
// mini-scenes, finished pickings, and a quiet gameplay main scene.
bool HoGameSaves::isQuietForSave() {
  if (content->scriptState.waiting || content->blocked || content->tasksBlocking ||
      content->transitionState != EContent::kIdle)
    return false;
  // Every mini-scene of both stacks must be fully open, not opening or closing, and quiet.
  for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes})
    for (int i = 0; i < stack->count; i++) {
      EMiniSceneInfo* info = stack->data[i];
      if (info->state != EMiniSceneInfo::kOpen || !isScriptQuiet(info->scene)) return false;
    }
  for (int i = 0; i < content->pickings.running().count; i++)
    if (content->pickings.running().data[i]->kind != HoPickingAnimation::kFinished) return false;
  if (!isGameplay(content->mainScene) || !isScriptQuiet(content->mainScene)) return false;
  HoScene* active = content->getActiveScene();
  // A non-gameplay active scene, such as a menu over the game, also blocks the save.
  if (active && !isGameplay(active)) return false;
  // The save-disabled value is rounded, so 0.4 still allows a save and 0.6 blocks it.
  return !(content->globals.saveDisabledValue && content->globals.saveDisabledValue->kind == EValueKind::Number &&
           roundToInt(content->globals.saveDisabledValue->number) != 0);
}

bool HoGameSaves::saveProfile(bool force) {
  const int slot = content->profiles.currentProfileSlot();
  if (slot < 1 || slot > HoProfiles::kProfileSlots) return false;
  HoScene* active = content->getActiveScene();
  // The reference is the active scene when it is gameplay, otherwise the main scene. A
  // "#singleplay" of 1 on it means no save is made.
  HoScene* reference = isGameplay(active) ? active : content->mainScene;
  if (reference && isNumberOne(sceneScriptValue(reference, "#singleplay"))) return false;
  if (content->contentType && content->contentType->kind == 10) return false;
  const std::string path = profileSavePath(slot);
  if (path.empty()) return false;

  // The field is cleared before untake runs, so untake sees no element still taken.
  if (content->takenElement) {
    ESceneElement* taken = content->takenElement;
    content->takenElement = nullptr;
    taken->untake();
  }
  // The drag ends through the element's end-of-move event, cleared from the pointer first as
  // above.
  if (content->pointer.dragElement) {
    ESceneElement* moving = content->pointer.dragElement;
    content->pointer.dragElement = nullptr;
    moving->fireOnEndMove();
  }
  const bool closing = content->transitionState == EContent::kClosing;
  // Binary saves, and any save made while closing, first run out the pending callbacks. Rounds
  // repeat until one flushes nothing, and stop at 1000 rounds. In a cut scene only the HUD and the
  // over-HUD scene are flushed.
  if (!content->xmlSaves || closing) {
    const bool cutScene = reference && (reference->kindFlags & kSceneCutScene);
    for (int round = 0; round < 1000; round++) {
      int flushed = 0;
      if (!cutScene) {
        if (reference) flushed += reference->flushPendingCallbacks();
        for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes})
          for (int i = 0; i < stack->count; i++)
            if (stack->data[i]->scene) flushed += stack->data[i]->scene->flushPendingCallbacks();
      }
      if (content->hudScene) flushed += content->hudScene->flushPendingCallbacks();
      if (content->systemScenes.overHudScene) flushed += content->systemScenes.overHudScene->flushPendingCallbacks();
      if (flushed == 0) break;
    }
  }
  // While closing, the scene being left runs its leave steps and the signal and event passes, so
  // the save holds the state after leaving. The save then names the target as its main scene.
  if (closing && reference) {
    reference->leaving();
    reference->leave();
    content->runSignalAndEventPasses();
  }
  // Pickings on their way to an item are finished now, so the item is in the inventory when the
  // state is written.
  for (int i = 0; i < content->pickings.running().count; i++)
    if (content->pickings.running().data[i]->kind == HoPickingAnimation::kToItem)
      content->pickings.finishPickingAnimation(content->pickings.running().data[i]);
  // Force skips only the quiet check; the slot, single-play, content-kind and path checks above
  // still end the save.
  if (!force && !isQuietForSave()) return false;
  // The paused value is set to 0 before the state is written, and it stays 0 afterwards.
  if (content->globals.pausedValue) content->globals.pausedValue->setNumber(0);

  if (content->xmlSaves) {
    if (!content->saveDocument) content->saveDocument = new HoSaveDocument(content);
    content->saveDocument->reset(path.c_str());
    // A failed serialization queues nothing, and the profiles list is not written.
    if (!serializeXml(content->saveDocument)) return false;
    // The task states first: the document's save closes the folder's set, and the writer writes the files
    // of the save together.
    tasksStore.queueSave(path.c_str());
    content->saveDocument->save();
    content->profiles.saveProfilesList();
    return true;
  }
  // The binary state is serialized before any file is touched, so a failure here leaves the
  // existing save as it was.
  HoSaveStream stream(content);
  if (!stream.beginWrite() || !serializeBinary(&stream)) {
    logError("ERROR: save %s not written: %s", path.c_str(), stream.error().c_str());
    return false;
  }
  hostCreateFolders(content->profiles.profileFolder().c_str());
  // "<save>.temp" synced, the previous save kept as "<save>.bak", then one rename over the save.
  const bool written = stream.openWrite(path.c_str(), true) && stream.close();
  // A failed write is counted on the save writer and published to the scripts at once.
  if (!written) {
    content->saveWriter().countFailure();
    publishSaveFailure();
  }
  content->profiles.saveProfilesList();
  return written;
}

void HoGameSaves::publishSaveFailure() {
  // The writer's failed flag is cleared once it has been passed on as "##save_failed" = 1.
  content->saveWriter().clearFailed();
  if (EValue* flag = content->globalValue("##save_failed")) flag->setNumber(1);
}

void HoGameSaves::requestAutosave() {
  // Only changed scenes are collected; addUnique keeps a scene listed once across several
  // requests.
  for (int i = 0; i < content->scenes.count; i++)
    if (content->scenes.data[i]->changed) scenesToSave.addUnique(content->scenes.data[i]);
  saveScenesRequested = 1;
}

void HoGameSaves::autosaveStep() {
  // The request waits, update after update, until some scene is listed and the game is quiet. The
  // flag is cleared before saving, so a save that still declines is not tried again until the next
  // request.
  if (!saveScenesRequested || scenesToSave.count == 0 || !isQuietForSave()) return;
  saveScenesRequested = 0;
  saveProfile(false);
  content->profiles.saveProfilesList();
}

namespace {

// The scenes a game-state save holds: the HUD, the global script, plus scenes, gameplay scenes, and a
// resident scene whose "#serialize" is 1.
bool isSavedScene(HoContent* content, HoScene* scene) {
  if (!scene) return false;
  // The HUD and the global script's scene are always saved, whatever their kind flags.
  if (scene == content->hudScene || scene == content->systemScenes.gameScene) return true;
  if (scene->kindFlags & (kScenePlus | kSceneGameplay)) return true;
  return (scene->kindFlags & kSceneSystem) && isNumberOne(sceneScriptValue(scene, "#serialize"));
}

// The first zoom zone of a stack that is not closing.
EMiniSceneInfo* savedZoomZone(EArray<EMiniSceneInfo*, 0>& stack) {
  // Only the first zoom zone of each stack that is not closing is saved, at most one per stack.
  for (int i = 0; i < stack.count; i++) {
    EMiniSceneInfo* info = stack.data[i];
    if (info->scene && (info->scene->kindFlags & kSceneZoomZone) && info->state != EMiniSceneInfo::kClosing)
      return info;
  }
  return nullptr;
}

}  // namespace

// One routine both writes and reads, chosen by stream->writing, so the record order below is the
// same both ways.
bool HoGameSaves::serializeBinary(HoSaveStream* stream) {
  const bool writing = stream->writing;
  // While closing, the target is saved as the main scene, so the load enters the scene the player
  // was going to.
  HoScene* scene = content->transitionState == EContent::kClosing && content->targetScene ? content->targetScene
                                                                                          : content->mainScene;
  // Stream versions above 9 hold the scene and the music. The HUD message came in at version 12.
  // Reading sets the target, which the next switch enters.
  if (stream->version > 9) {
    if (!stream->serializeSceneRef(&scene)) return false;
    if (!writing) content->targetScene = scene;
  }
  if (stream->version >= 12) {
    const HoHudTexts::SavedMessage message = content->hudTexts.savedMessage();
    uint8_t shown = message.active ? 1 : 0;
    int32_t total = message.duration, elapsed = message.elapsed;
    if (!stream->serializeByte(&shown) || !stream->serializeInt(&total) || !stream->serializeInt(&elapsed))
      return false;
    if (!writing) content->hudTexts.restoreMessage({shown != 0, total, elapsed});
  }
  if (stream->version > 9) {
    HoSound* music = content->soundtrack.savedMusic();
    float volume = content->soundtrack.volumeFactor();
    if (!stream->serializeSound(&music) || !stream->serializeFloat(&volume)) return false;
    // The cut-scene flag of the restored scene is passed along with the music and its volume.
    if (!writing) content->soundtrack.restore(music, volume, scene && (scene->kindFlags & kSceneCutScene));
  }
  if (writing) {
    for (int i = 0; i < content->inventoryItems.count; i++) {
      EInventoryItem* item = content->inventoryItems.data[i];
      // Only items whose total count is a number above 0 are written, each as a tag, its name and
      // the item's own data.
      if (!item || !isNumberAbove0(item->totalCount)) continue;
      uint8_t tag = kTagItem;
      const char* itemName = item->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&itemName) || !item->serializeBinary(stream))
        return false;
    }
    for (int i = 0; i < content->inventory.items().count; i++) {
      uint8_t tag = kTagBarItem;
      const char* itemName = content->inventory.items().data[i]->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&itemName)) return false;
    }
    // Zoom zones are saved only with no goto pending, so a zone of the scene being left is not
    // reopened.
    if (!content->targetScene)
      for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes})
        if (EMiniSceneInfo* info = savedZoomZone(*stack)) {
          uint8_t tag = kTagZoomZone;
          const char* zoneName = info->scene->fullName;
          const char* sourceName = info->source && info->source->name ? info->source->name : "";
          if (!stream->serializeByte(&tag) || !stream->serializeString(&zoneName) ||
              !stream->serializeString(&sourceName))
            return false;
        }
    for (int i = 0; i < content->scenes.count; i++)
      if (isSavedScene(content, content->scenes.data[i]) && !content->scenes.data[i]->serializeBinary(stream))
        return false;
    return true;
  }
  // Records are read until the stream ends, in any order and any number.
  for (;;) {
    uint8_t tag = 0;
    // The end of the stream ends the records; a damaged chunk fails the load.
    if (!stream->serializeByte(&tag)) {
      if (stream->isDamaged()) return false;
      break;
    }
    const char* recordName = nullptr;
    switch (tag) {
      case kTagItem: {
        if (!stream->serializeString(&recordName)) return false;
        // The data of an item this game does not have is read into a scratch item, which keeps the
        // stream in step.
        HoInventoryItem* item = recordName ? content->findInventoryItem(HoApplication::intern(recordName)) : nullptr;
        if (item) {
          if (!item->serializeBinary(stream)) return false;
          // The total count is not saved: an item that no element or list counts had it made 1 by its first
          // pick, and keeps it once picked or used, so that the next save writes the item's record again.
          if (roundToInt(numberOf(item->totalCount)) < 1 && isNumberAbove0(item->maxCount))
            item->totalCount.setNumber(1);
        } else {
          HoInventoryItem scratch;
          if (!scratch.serializeBinary(stream)) return false;
        }
        break;
      }
      case kTagBarItem:
        if (!stream->serializeString(&recordName)) return false;
        // Bar entries naming unknown items are skipped.
        if (HoInventoryItem* item =
                recordName ? content->findInventoryItem(HoApplication::intern(recordName)) : nullptr)
          content->inventory.addToInventoryBar(item);
        break;
      case kTagZoomZone: {
        const char* sourceName = nullptr;
        if (!stream->serializeString(&recordName) || !stream->serializeString(&sourceName)) return false;
        HoScene* zone = recordName ? content->findScene(HoApplication::intern(recordName)) : nullptr;
        // The zone is not opened now; it is recorded to be reopened when the target scene's
        // opening ends. Its source is looked up in the target scene.
        content->transition.reopenAfterOpening(
            zone, zone && content->targetScene && sourceName && *sourceName
                      ? content->targetScene->findElement(HoApplication::intern(sourceName))
                      : nullptr);
        break;
      }
      case kTagScene: {
        if (!stream->serializeString(&recordName)) return false;
        HoScene* saved = recordName ? content->findScene(HoApplication::intern(recordName)) : nullptr;
        // A scene the game does not have fails the load, since its data cannot be skipped here.
        if (!saved) {
          logError("ERROR: the save names scene %s, which this game does not have", recordName ? recordName : "");
          return false;
        }
        if (!saved->serializeBinary(stream)) return false;
        break;
      }
      default:
        logError("Unknown serialization type");
        return false;
    }
  }
  // The flag is set only after a read that succeeds, never after a write.
  if (EValue* flag = content->globalValue("##hud_deserialized")) flag->setNumber(1);
  return true;
}

bool HoGameSaves::serializeXml(HoSaveDocument* document) {
  const bool writing = document->writing;
  // A read first waits while the writer is still storing the content's own file.
  if (!writing) content->saveWriter().waitWhileSaving(nullptr, content->name);
  pugi::xml_node contentNode;
  if (writing) {
    document->setCurrent(document->globalDocument());
    contentNode = document->current().append_child("CONTENT");
    contentNode.append_attribute("name") = content->name ? content->name : "";
  } else {
    contentNode = document->globalDocument().child("CONTENT");
    if (!contentNode) {
      logError("ERROR: save %s holds no content state", document->folder.c_str());
      return false;
    }
  }
  document->setCurrent(contentNode);
  HoScene* scene = content->transitionState == EContent::kClosing && content->targetScene ? content->targetScene
                                                                                          : content->mainScene;
  // Each value goes through a local copy under its key both ways. On read, the locals are applied
  // only after all of them are read.
  document->keyed("MainScene", [&] { document->serializeSceneRef(&scene, "MainScene"); });
  const HoHudTexts::SavedMessage message = content->hudTexts.savedMessage();
  uint8_t shown = message.active ? 1 : 0;
  int32_t total = message.duration, elapsed = message.elapsed;
  document->keyed("_ShowingMessageActive", [&] { document->serializeBool(&shown, "_ShowingMessageActive"); });
  document->keyed("_ShowingMessageTotalTime", [&] { document->serializeInt(&total, "_ShowingMessageTotalTime"); });
  document->keyed("_ShowingMessageTimer", [&] { document->serializeInt(&elapsed, "_ShowingMessageTimer"); });
  HoSound* music = content->soundtrack.savedMusic();
  float volume = content->soundtrack.volumeFactor();
  document->keyed("Music", [&] { document->serializeSound(&music, "Music"); });
  document->keyed("_TargetMusicVolume", [&] { document->serializeFloat(&volume, "_TargetMusicVolume"); });
  if (!writing) {
    content->targetScene = scene;
    content->hudTexts.restoreMessage({shown != 0, total, elapsed});
    content->soundtrack.restore(music, volume, scene && (scene->kindFlags & kSceneCutScene));
  }

  if (writing) {
    pugi::xml_node items = contentNode.append_child("INVENTORY_ITEMS");
    document->setCurrent(items);
    for (int i = 0; i < content->inventoryItems.count; i++)
      if (EInventoryItem* item = content->inventoryItems.data[i]; item && isNumberAbove0(item->maxCount))
        document->serializeInventoryItem(item);
    pugi::xml_node bar = contentNode.append_child("PICKED_INVENTORY_ITEM");
    for (int i = 0; i < content->inventory.items().count; i++) {
      pugi::xml_node value = bar.append_child("value");
      value.append_attribute("type") = "string";
      value.append_attribute("value") =
          content->inventory.items().data[i]->name ? content->inventory.items().data[i]->name : "";
    }
    // Both stack nodes are always written, with at most one entry each, holding the zone's full
    // name and its source element's name.
    const char* stacks[2][2] = {{"MINI_SCENE_BOTTOM", "MiniSceneBottomInfo"}, {"MINI_SCENE_TOP", "MiniSceneTopInfo"}};
    EArray<EMiniSceneInfo*, 0>* lists[2] = {&content->lowerMiniScenes, &content->upperMiniScenes};
    for (int s = 0; s < 2; s++) {
      pugi::xml_node stack = contentNode.append_child(stacks[s][0]);
      EMiniSceneInfo* info = content->targetScene ? nullptr : savedZoomZone(*lists[s]);
      if (!info) continue;
      pugi::xml_node entry = stack.append_child(stacks[s][1]);
      entry.append_attribute("MiniSceneName") = info->scene->fullName ? info->scene->fullName : "";
      entry.append_attribute("MiniScenePortal") = info->source && info->source->name ? info->source->name : "";
    }
    // The lazy scenes loaded at save time. On read, each one found gets the reload mark, which
    // switchMainScene uses to load its tree again.
    pugi::xml_node loadedList = contentNode.append_child("lOADED_SCENES");
    for (int i = 0; i < content->scenes.count; i++)
      if (HoScene* s = content->scenes.data[i]; s->lazy && s->loaded && s->fullName)
        loadedList.append_child("LoadedScene").append_attribute("SceneName") = s->fullName;
    // The node stays empty; each scene's state goes into its own text, keyed by the scene's full
    // name.
    contentNode.append_child("SCENES");
    // Each saved scene that changed gets its document refilled; a clean scene's document stays empty, so
    // its previous file stays.
    for (int i = 0; i < content->scenes.count; i++) {
      HoScene* s = content->scenes.data[i];
      // Lazy scenes that are not loaded are skipped, so their earlier files stay.
      if (!isSavedScene(content, s) || !s->fullName || (s->lazy && !s->loaded)) continue;
      document->sceneDocuments[s->fullName].reset();
      std::string& sceneText = document->sceneTexts[s->fullName];
      sceneText.clear();
      // The global script's scene is written every time, as the binary form writes every scene: its
      // variables ("##...") are set from every scene's script, which marks that scene, not this one.
      if (!s->changed && s != content->systemScenes.gameScene) continue;
      // The scene's document is written straight as its text (into a buffer of an earlier save when there
      // is one): the writer thread only stores it.
      content->saveWriter().takeSpareText(&sceneText);
      document->beginText(&sceneText);
      document->serializeScene(s);
      document->endText();
      // A written scene is clean again: it leaves the autosave list, and a gameplay scene also
      // updates the task store.
      s->changed = 0;
      scenesToSave.removeValue(s);
      if (isGameplay(s)) tasksStore.updateScene(s);
    }
    document->setCurrent(document->globalDocument());
    return true;
  }

  // Items are matched by their name attribute; unknown names are skipped.
  for (pugi::xml_node item = contentNode.child("INVENTORY_ITEMS").child("item"); item; item = item.next_sibling("item"))
    if (HoInventoryItem* found = content->findInventoryItem(HoApplication::intern(item.attribute("name").value()))) {
      document->setCurrent(item);
      document->serializeInventoryItem(found);
    }
  for (pugi::xml_node value = contentNode.child("PICKED_INVENTORY_ITEM").first_child(); value;
       value = value.next_sibling())
    if (HoInventoryItem* found = content->findInventoryItem(HoApplication::intern(value.attribute("value").value())))
      content->inventory.addToInventoryBar(found);
  // Unlike the binary form, zones are opened at once, with their portal looked up in the target
  // scene.
  for (const char* stackName : {"MINI_SCENE_BOTTOM", "MINI_SCENE_TOP"})
    for (pugi::xml_node entry = contentNode.child(stackName).first_child(); entry; entry = entry.next_sibling()) {
      const pugi::xml_attribute sceneName = entry.attribute("MiniSceneName");
      if (!sceneName) continue;
      HoScene* zone = content->findScene(HoApplication::intern(sceneName.value()));
      if (!zone) continue;
      const char* portal = entry.attribute("MiniScenePortal").value();
      ESceneElement* source =
          *portal && content->targetScene ? content->targetScene->findElement(HoApplication::intern(portal)) : nullptr;
      content->miniScenes.openMiniScene(zone, source, false);
    }
  for (pugi::xml_node entry = contentNode.child("lOADED_SCENES").child("LoadedScene"); entry;
       entry = entry.next_sibling("LoadedScene"))
    if (HoScene* s = content->findScene(HoApplication::intern(entry.attribute("SceneName").value()))) s->reloadMark = 1;
  // Only scenes that are not lazy are read here, each after waiting for its own file to be
  // written. Each scene document is cleared once read.
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* s = content->scenes.data[i];
    if (!s || s->lazy || !s->fullName) continue;
    content->saveWriter().waitWhileSaving(s, content->name);
    pugi::xml_document* sceneDocument = document->sceneDocument(s->fullName);
    if (!sceneDocument) continue;
    document->setCurrent(sceneDocument->child("Scene"));
    if (document->current()) document->serializeScene(s);
    sceneDocument->reset();
  }
  document->setCurrent(document->globalDocument());
  if (EValue* flag = content->globalValue("##hud_deserialized")) flag->setNumber(1);
  return true;
}

// Gives false only for a damaged save; a save that does not exist yet loads as success.
bool HoGameSaves::loadProfileFile(const char* path) {
  if (!path || !*path) return false;
  const std::string save = hoSaveFilePath(path);
  const std::string backup = hoReplaceExtension(save, ".bak");
  bool ok = false;
  if (content->xmlSaves) {
    if (!content->saveDocument) content->saveDocument = new HoSaveDocument(content);
    content->saveWriter().waitWhileSaving(nullptr, content->name);
    content->saveDocument->folder = save;
    std::string reason;
    hoCurrentSaveSet(save, true);
    // A damaged set is moved aside as ".corrupt"; a missing one is simply empty.
    switch (hoReadSaveSetDocument(save, "global.sav", &content->saveDocument->global, &reason)) {
      case HoSaveArchiveRead::Missing: ok = true; break;  // nothing saved yet
      case HoSaveArchiveRead::Damaged: ok = false; break;
      case HoSaveArchiveRead::Read:
        content->saveDocument->writing = 0;
        content->saveDocument->resolving = 1;
        content->saveDocument->setCurrent(content->saveDocument->global);
        ok = serializeXml(content->saveDocument);
        break;
    }
    if (!ok) hoKeepAside(save, ".corrupt");
  } else {
    std::string source = save;
    // The backup is used only when the save itself is gone.
    if (!exists(save) && exists(backup)) {
      // The save was lost (removed, or never renamed into place): its backup is read.
      logWarning("Save %s is missing; loading its backup %s", save.c_str(), backup.c_str());
      source = backup;
    }
    if (!exists(source)) {
      ok = true;  // nothing saved yet
    } else {
      HoSaveStream stream(content);
      if (!stream.openRead(source.c_str())) {
        logError("ERROR: save %s cannot be read: %s", source.c_str(), stream.error().c_str());
      } else if (stream.version < kOldestSave) {
        logError("ERROR: save %s is of version %d, older than %d", source.c_str(), stream.version, kOldestSave);
      } else {
        ok = serializeBinary(&stream);
        if (!ok) logError("ERROR: save %s is damaged: %s", source.c_str(), stream.error().c_str());
      }
      stream.close();
      // Only when the save itself failed does its backup get renamed into its place; a failed
      // backup is just moved aside.
      if (!ok) {
        // The unreadable save is kept aside, not removed; its backup, when there is one, takes its place.
        hoKeepAside(source, ".corrupt");
        if (source == save && exists(backup)) hostRenameFile(backup.c_str(), save.c_str());
      }
    }
  }
  if (!ok) return false;
  // The hd and widescreen values are set from the game only after a successful load.
  content->profiles.readProfilesList();
  HoGame* game = hoGame();
  if (EValue* hd = content->globalValue("##hd_support"))
    hd->setNumber(game && game->supportsHdTextures() ? 1.0f : 0.0f);
  if (EValue* wide = content->globalValue("##widescreen")) wide->setNumber(game && game->info.wideScreen ? 1.0f : 0.0f);
  return true;
}

namespace {

// The content the content-change thread built, deleted before it is swapped in.
void dropLoadingContent(HoApplication* app, HoContent* loading) {
  // The content is deleted only while it is still the application's loaded content, and the
  // pointer is cleared before the delete.
  if (HoContent::of(app->loadedContent.load(std::memory_order_acquire)) != loading) return;
  app->loadedContent.store(nullptr, std::memory_order_release);
  loading->residentAcquired = 0;
  delete loading;
}

}  // namespace

bool HoGameSaves::loadProfile() {
  HoApplication* app = content->application;
  // The profile is read into the content being loaded; without one there is nothing to do.
  HoContent* loading = app ? HoContent::of(app->loadedContent.load(std::memory_order_acquire)) : nullptr;
  if (!loading) return false;
  const int slot = content->profiles.currentProfileSlot();
  const char* profile = content->profiles.profileFileName(slot);
  if (slot < 1 || slot > HoProfiles::kProfileSlots || !profile) return false;
  const std::string folder = content->profiles.profileFolder();
  if (folder.empty() || !loading->name || !hoIsSafeFileName(loading->name, "content")) return false;
  const std::string path =
      folder + "/profile_" + profile + "_" + loading->name + (loading->xmlSaves ? "" : ".sav");
  bool ok = loading->saves.loadProfileFile(path.c_str());
  if (!ok) {
    // The content being loaded is dropped; when the backup took the damaged save's place the content is
    // loaded again and reads it, once.
    const bool restored = exists(path);
    const char* contentName = loading->name;
    dropLoadingContent(app, loading);
    if (restored && contentName) {
      logWarning("Save %s was damaged; its backup is in its place and content %s is loaded again", path.c_str(),
                 contentName);
      // The content change is run directly on this thread. If it yields a new loaded content, that
      // content reads the save once more, and a second failure drops it with no further retry.
      HoApplication::contentChangeThread(const_cast<char*>(contentName), 0);
      if (HoContent* again = HoContent::of(app->loadedContent.load(std::memory_order_acquire))) {
        ok = again->saves.loadProfileFile(path.c_str());
        if (!ok) dropLoadingContent(app, again);
      }
    }
  }
  // The outcome is raised in this content's active scene, not in the content being loaded.
  content->raiseInActiveScene(ok ? "profile_loaded" : "corrupted_profile");
  return ok;
}
