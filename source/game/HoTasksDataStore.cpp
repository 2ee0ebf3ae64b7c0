/*
 * Keeps the task states of the content's scenes in one pugixml document, grouped as Content >
 * Scene (one per root scene) > one record per scene > Task entries. load() fills the document from
 * the profile's save set, or else from the content's plain XML file, and then calls addScene for
 * each gameplay scene, which copies the matching records into the scene's ETaskInfo list.
 * updateScene rebuilds one scene's record from its live script tasks, and queueSave hands a copy
 * of the whole document to the content's zip queue. The document, its cached `root` node and the
 * ETaskInfo objects created here are shared by all these calls. Those objects stay in the scenes'
 * lists until the store is destroyed.
 */
#include "game/HoTasksDataStore.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ETaskInfo.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "game/HoContent.h"
#include "host/files/HostFileReplace.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptTask.h"

namespace {

constexpr const char kFileName[] = "tasks_data.sav";
constexpr const char kRoot[] = "Content";
constexpr const char kLocation[] = "Scene";
constexpr const char kRootName[] = "RootSceneName";
constexpr const char kNamedScene[] = "SceneState";
constexpr const char kSceneNameAttribute[] = "SceneName";

// An XML element name: a letter, '_' or ':' (or any byte above 127) first, then also digits, '-' and '.';
// names starting with "xml" in any case are reserved.
bool isXmlName(const char* name) {
  // A null or empty name is never an element name. Such names fall back to the "SceneState" form
  // with the name in an attribute.
  if (!name || !*name) return false;
  // Bytes of 0x80 and above pass as name characters, so UTF-8 scene names can still be stored as
  // element names.
  auto startChar = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
  if (!startChar(static_cast<unsigned char>(name[0]))) return false;
  for (const char* p = name + 1; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!startChar(c) && !std::isdigit(c) && c != '-' && c != '.') return false;
  }
  // Rejects names whose first three characters are "xml" in any case, such as "XmlDoor". Those
  // names take the attribute form too.
  return strncasecmp(name, "xml", 3) != 0;
}

// Returns a new[] buffer of `length` bytes plus a terminating zero. The caller frees it with
// delete[], as the destructor and addScene do for `states` and `noHint`.
char* copyText(const char* text, size_t length) {
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// An element is left out of hints when its "no_hint" is set, or when it is neither shown nor pro-active.
bool excludedFromHints(const ESceneElement* element) {
  // A null element, such as a task not bound to an element, is never excluded. Its flag is written
  // as '0'.
  if (!element) return false;
  if (element->noHint.kind == EValueKind::Number && element->noHint.number != 0) return true;
  const bool proActive = element->proActive.kind == EValueKind::Number && element->proActive.number != 0;
  // A visible element is hintable unless `noHint` is set. A hidden element stays hintable only
  // when `proActive` holds a nonzero number.
  return !element->visible && !proActive;
}

// Gives the "TaskType" value: 1 for no linked scene, 2 for a scene with an owner scene, 3 for one
// without. addScene reads the same numbers back, and the insertion sort orders tasks by them.
int typeOf(const HoScene* target) {
  if (!target) return 1;
  return target->ownerScene ? 2 : 3;
}

int typeOfInfo(const ETaskInfo* info) { return typeOf(info->scene); }

}  // namespace

// Frees only the infos this store created in addScene. Infos that a scene already had are left to
// their owner.
HoTasksDataStore::~HoTasksDataStore() {
  for (ETaskInfo* info : ownedInfos) {
    delete[] info->states;
    delete[] info->noHint;
    delete info;
  }
}

bool HoTasksDataStore::loadText(const char* name, const char* data, size_t size) {
  // Clears the old document and the cached `root` first. Any failure below then leaves an empty
  // store rather than a half-read one.
  document.reset();
  root = pugi::xml_node();
  if (size > kLargestSaveEntry) {
    logError("ERROR: task states %s: %zu bytes is too large", name ? name : "", size);
    return false;
  }
  const pugi::xml_parse_result result = document.load_buffer(data, size);
  // A parse failure reports pugixml's description. A parse that succeeds is still checked by
  // hoSaveNestingDamage, and an empty string counts as no damage.
  std::string damage = result ? hoSaveNestingDamage(document) : std::string(result.description());
  // A well-formed document without a top-level "Content" element is refused as well, since every
  // lookup starts from that element.
  if (damage.empty() && !document.child(kRoot)) damage = "no element Content";
  if (!damage.empty()) {
    logError("ERROR: task states %s cannot be read: %s", name ? name : "", damage.c_str());
    document.reset();
    return false;
  }
  root = document.child(kRoot);
  return true;
}

// With `plain` the path is resolved through hoSaveFilePath and read as a file, capped at
// kLargestSaveEntry bytes. Otherwise it is read as a save archive, where only a full Read result
// counts.
bool HoTasksDataStore::loadArchive(const char* path, bool plain) {
  std::string text;
  if (plain) {
    const std::string full = hoSaveFilePath(path);
    if (!hostReadFile(full.c_str(), &text, kLargestSaveEntry)) return false;
  } else if (hoReadSaveArchive(path, &text) != HoSaveArchiveRead::Read) {
    return false;
  }
  return loadText(path, text.data(), text.size());
}

void HoTasksDataStore::load() {
  // Without a content there is no profile or scene list, so the document is left untouched.
  if (!content) return;
  const std::string save = content->saves.profileSavePath(content->profiles.currentProfileSlot());
  std::string saved;
  // The profile's "tasks_data.sav" inside its save set comes first. An empty save path, a missing
  // entry or unreadable XML all fall through to the shipped file.
  bool ok = !save.empty() && hoReadSaveSetArchive(save, kFileName, &saved) == HoSaveArchiveRead::Read &&
            loadText((save + "/" + kFileName).c_str(), saved.data(), saved.size());
  if (!ok) {
    // The fallback path is `<dataPath>/data/data_<content name>/tasks_data.xml`. snprintf cuts it
    // short at 1023 characters.
    char fallback[1024];
    std::snprintf(fallback, sizeof fallback, "%s/data/data_%s/tasks_data.xml", dataPath(),
                  content->name ? content->name : "");
    ok = loadArchive(fallback, true);
  }
  // When neither source loads, the store starts with a bare Content element. The scenes then get
  // no task information from it, because the scene loop below is skipped.
  if (!ok) {
    document.reset();
    root = document.append_child(kRoot);
    return;
  }
  // Only scenes flagged kSceneGameplay are read. Any other scene keeps whatever task information
  // it already has.
  for (int i = 0; i < content->scenes.count; i++)
    if (HoScene* scene = content->scenes.data[i]; scene && (scene->kindFlags & kSceneGameplay)) addScene(scene);
}

pugi::xml_node HoTasksDataStore::sceneNode(pugi::xml_node location, const char* sceneName) {
  if (!sceneName) return pugi::xml_node();
  // An element named after the scene is looked for first, then a "SceneState" element whose
  // "SceneName" matches. Records written in either form are found again this way.
  if (isXmlName(sceneName))
    if (pugi::xml_node named = location.child(sceneName)) return named;
  return location.find_child_by_attribute(kNamedScene, kSceneNameAttribute, sceneName);
}

pugi::xml_node HoTasksDataStore::locationOf(HoScene* scene, bool create) {
  // Recovers the cached root if it was reset. When the document has no Content element, one is
  // appended, so updateScene works on an empty store.
  if (!root) root = document.child(kRoot) ? document.child(kRoot) : document.append_child(kRoot);
  HoScene* top = scene->getRootScene();
  // Locations are keyed by the root scene's full name. A missing root or name is keyed by "", so
  // such scenes share one location.
  const char* rootName = top && top->fullName ? top->fullName : "";
  pugi::xml_node location = root.find_child_by_attribute(kLocation, kRootName, rootName);
  if (!location && create) {
    location = root.append_child(kLocation);
    location.append_attribute(kRootName) = rootName;
  }
  return location;
}

void HoTasksDataStore::addScene(HoScene* scene) {
  // Needs a loaded document. After load() has fallen back to an empty store, `root` still exists
  // but no location matches, so nothing changes.
  if (!scene || !root) return;
  const pugi::xml_node location = locationOf(scene, false);
  if (!location) return;
  const pugi::xml_node record = sceneNode(location, scene->fullName);
  if (!record) return;
  // Only the exact value 1 sets `skipStarted`. A missing attribute parses as 0 and leaves the
  // scene's flag as it was.
  if (std::strtol(record.attribute("SkipStarted").value(), nullptr, 10) == 1) scene->skipStarted = 1;
  for (pugi::xml_node task = record.child("Task"); task; task = task.next_sibling("Task")) {
    const pugi::xml_attribute nameAttribute = task.attribute("Name");
    if (!nameAttribute) continue;
    // Tasks are matched to the scene's existing infos by interned name. An unknown task gets a new
    // info that this store owns and frees.
    const char* taskName = HoApplication::intern(nameAttribute.value());
    ETaskInfo* info = scene->taskInfos.find(taskName);
    if (!info) {
      info = new ETaskInfo();
      info->name = taskName;
      ownedInfos.push_back(info);
      scene->taskInfos.add(info);
    }
    // Without a "States" attribute the info keeps any states it had; only the type, target scene
    // and items below are applied.
    if (const pugi::xml_attribute states = task.attribute("States")) {
      // States are cut to kMaxStates (100) characters. For example, a 120-character string keeps
      // its first 100.
      const size_t length = std::min<size_t>(std::strlen(states.value()), kMaxStates);
      delete[] info->states;
      delete[] info->noHint;
      info->states = copyText(states.value(), length);
      const char* flags = task.attribute("ElementsNoHintable").value();
      // Flags of another length than the states are read as far as they go; the rest may be hinted.
      info->noHint = copyText(std::string(length, '0').c_str(), length);
      // `noHint` always has the length of `states`. For example, states "0123" with flags "10"
      // give noHint "1000", and a missing attribute gives all '0'.
      for (size_t i = 0; i < length && flags[i]; i++) info->noHint[i] = flags[i];
    }
    const pugi::xml_attribute typeAttribute = task.attribute("TaskType");
    // A missing "TaskType" counts as 1, which neither branch below handles. Such an info keeps the
    // scene it had.
    const long type = typeAttribute ? std::strtol(typeAttribute.value(), nullptr, 10) : 1;
    if (type == 2) {
      // For type 2 the target scene is named `<scene>_<task>`. For example, scene "Hall" with task
      // "Door" looks up "Hall_Door".
      const std::string target = std::string(scene->fullName ? scene->fullName : "") + "_" + taskName;
      info->scene = content->findScene(HoApplication::intern(target.c_str()));
    } else if (type == 3 && std::strlen(taskName) > 7) {
      info->scene = content->findScene(HoApplication::intern(taskName + 7));
    }
    // Items that findInventoryItem does not know are skipped. Found items are added to what the
    // info already lists, without a check for duplicates.
    for (pugi::xml_node item = task.child("InventoryItem"); item; item = item.next_sibling("InventoryItem"))
      if (HoInventoryItem* found = content->findInventoryItem(HoApplication::intern(item.attribute("Name").value())))
        info->items.add(found);
  }
  // Insertion sort by type, equal types keeping their order.
  ETaskInfo** infos = scene->taskInfos.data;
  // A stable insertion sort puts type 1 before 2 before 3, and tasks of equal type keep their
  // order. An info without a scene counts as type 1.
  for (int i = 1; i < scene->taskInfos.count; i++) {
    ETaskInfo* moving = infos[i];
    int j = i - 1;
    while (j >= 0 && typeOfInfo(infos[j]) > typeOfInfo(moving)) {
      infos[j + 1] = infos[j];
      j--;
    }
    infos[j + 1] = moving;
  }
}

void HoTasksDataStore::updateScene(HoScene* scene) {
  // A scene without a full name cannot be keyed, so it gets no record.
  if (!scene || !scene->fullName) return;
  pugi::xml_node location = locationOf(scene, true);
  // The old record is removed before a new one is appended, so each location holds at most one
  // record per scene, in either naming form.
  if (pugi::xml_node old = sceneNode(location, scene->fullName)) location.remove_child(old);
  pugi::xml_node record;
  if (isXmlName(scene->fullName)) {
    record = location.append_child(scene->fullName);
  } else {
    record = location.append_child(kNamedScene);
    record.append_attribute(kSceneNameAttribute) = scene->fullName;
  }
  // The `skipStarted` flag is recomputed from the script value, not kept from the load. The
  // attribute is written only when the value is 1.
  const EValue* skip = sceneScriptValue(scene, "#skip_started");
  scene->skipStarted = isNumberOne(skip) ? 1 : 0;
  if (scene->skipStarted) record.append_attribute("SkipStarted") = "1";
  HoScriptContext* script = scene->scriptContext;
  // Without a script context the record keeps only its SkipStarted attribute. addScene then leaves
  // the scene's infos unchanged.
  if (!script) return;
  std::string states, flags;
  for (int i = 0; i < script->tasks.count; i++) {
    HoScriptTask* task = script->tasks.data[i];
    // Tasks bound to an element or leading to a scene; a task bound to several elements holds them in its
    // sub-tasks (its own element moves into the first one).
    if (!task || !task->name || (!task->element && !task->linkedScene && task->subTasks.count == 0)) continue;
    pugi::xml_node entry = record.append_child("Task");
    entry.append_attribute("Name") = task->name;
    if (const ETaskInfo* info = task->taskInfo)
      for (int k = 0; k < info->items.count; k++)
        if (EInventoryItem* item = info->items.data[k]; item && item->name)
          entry.append_child("InventoryItem").append_attribute("Name") = item->name;
    // The buffers are reused for each task and cleared here. This keeps one task's states from
    // running into the next.
    states.clear();
    flags.clear();
    bool anyExcluded = false;
    auto addEntry = [&](const HoScriptTask* one) {
      // The cap counts the task and its sub-tasks together, so at most 100 characters are written.
      // That matches the limit addScene reads.
      if (states.size() >= static_cast<size_t>(kMaxStates)) return;
      // Each state becomes one digit, clamped to 0..9. For example, -3 becomes '0' and 12 becomes
      // '9'.
      const int32_t state = one->state < 0 ? 0 : one->state > 9 ? 9 : one->state;
      states.push_back(static_cast<char>('0' + state));
      const bool excluded = excludedFromHints(one->element);
      flags.push_back(excluded ? '1' : '0');
      anyExcluded = anyExcluded || excluded;
    };
    // The task's own entry comes first, then each non-null sub-task in order. Each states
    // character lines up with the flag at the same index.
    addEntry(task);
    for (int k = 0; k < task->subTasks.count; k++)
      if (task->subTasks.data[k]) addEntry(task->subTasks.data[k]);
    entry.append_attribute("States") = states.c_str();
    // Flags are written only when at least one element is excluded. addScene reads a missing
    // attribute as all '0'.
    if (anyExcluded) entry.append_attribute("ElementsNoHintable") = flags.c_str();
    // The type comes from the linked scene through typeOf. It lets addScene rebuild the target
    // scene on the next load.
    entry.append_attribute("TaskType") = typeOf(task->linkedScene);
  }
}

std::string HoTasksDataStore::text() const { return HoSaveDocument::printDocument(document); }

void HoTasksDataStore::queueSave(const char* folder) {
  if (!content || !folder) return;
  // The job is handed to content->queueZipData, which receives the pointer. The store does not
  // keep it.
  ZipData* job = new ZipData();
  // `set` is the resolved save folder, and the entry goes inside it as "tasks_data.sav". This is
  // the same name load() looks for in the profile's save set.
  job->set = hoSaveFilePath(folder);
  job->path = job->set + "/" + kFileName;
  job->document.reset(document);  // a copy: the store lives on; the writer prints it
  content->queueZipData(job);
}
