// What play changed in a scene, saved and restored in both save forms: changed elements with their named
// values, the scene script's saved variables, its tasks, pending signals and modified groups.
#include <cstring>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveResolver.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/ENamedIndex.h"
#include "core/HoApplication.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// Every binary record starts with one of these bytes. The writer emits 'S' and the scene name
// once, then each saved element ('E', then its 'R' values), variables ('V'), tasks ('T', then
// their 'P' values), signals ('A') and modified groups ('G'), and ends with 'X'.
enum : uint8_t {
  kTagScene = 'S',
  kTagElement = 'E',
  kTagElementValue = 'R',
  kTagVariable = 'V',
  kTagTask = 'T',
  kTagTaskValue = 'P',
  kTagSignal = 'A',
  kTagGroup = 'G',
  kTagEnd = 'X',
};

constexpr const char kCropPrefix[] = "crop_";

// An element is saved when play changed it and its "no_serialize" is not a number other than 0.
bool isSavedElement(const ESceneElement* element) {
  if (!element || !element->changed) return false;
  return !(element->noSerialize.kind == EValueKind::Number && element->noSerialize.number != 0);
}

// A signal is saved only while it waits on a positive delay or stands raised.
bool isSavedSignal(const HoScriptSignal* signal) { return signal && (signal->delay > 0 || signal->raised); }

bool isCropGroup(const ESceneGroup* group) {
  // The prefix length is taken from the array less its terminating NUL, so five characters are
  // compared.
  return group && group->name && std::strncmp(group->name, kCropPrefix, sizeof kCropPrefix - 1) == 0;
}

// A restored group: a crop group's old members lose their crop element, the list is emptied and the
// group marked modified.
void beginGroupRestore(ESceneGroup* group) {
  // Clearing the old members' crop elements first keeps elements that leave the group from holding
  // on to it.
  if (isCropGroup(group))
    for (int i = 0; i < group->members.count; i++)
      if (ESceneElement* member = group->members.data[i]) member->cropElement = nullptr;
  group->members.freeStorage();
  group->modified = 1;
}

void addGroupMember(HoScene* scene, ESceneGroup* group, ESceneElement* element) {
  if (!group || !element) return;
  group->members.add(element);
  // A crop group's member is cropped by the element named like the group. A member or group that
  // cannot be found adds nothing.
  if (isCropGroup(group)) element->cropElement = scene->findElement(group->name);
}

// Values read without a content come from the scene's own pool for the length of the read.
template <class Io>
class ScenePool {
 public:
  // The stream's own pool is kept. The scene's pool is installed only when neither the stream nor
  // the scene's content has one, and the destructor puts back the pool that was kept.
  ScenePool(Io* io, HoScene* scene) : m_io(io), m_kept(io->getValuePool()) {
    const bool contentPool = scene->content && scene->content->getValuePool();
    if (!m_kept && !contentPool) io->setValuePool(&scene->valueBlockPool);
  }
  ~ScenePool() { m_io->setValuePool(m_kept); }

 private:
  Io* m_io;
  EValueBlockPool* m_kept;
};

// A read looks up every saved element and group member by name: for its length the scene's findElement
// answers from an index, so that a large scene restores in time that grows with its size, not its square.
// A read within a read keeps the outer one's index.
class RestoreIndex {
 public:
  // The index is installed only when no other read has one, and the destructor puts back what was
  // kept. Copying is disabled because the scene would point into the copy's `m_index`.
  explicit RestoreIndex(HoScene* scene) : m_scene(scene), m_kept(scene->restoreIndex) {
    if (!m_kept) scene->restoreIndex = &m_index;
  }
  ~RestoreIndex() { m_scene->restoreIndex = m_kept; }
  RestoreIndex(const RestoreIndex&) = delete;
  RestoreIndex& operator=(const RestoreIndex&) = delete;

 private:
  HoScene* m_scene;
  ENamedIndex<ESceneElement>* m_kept;
  ENamedIndex<ESceneElement> m_index;
};

}  // namespace

// One routine both writes and reads, chosen by `stream->writing`. Any failed stream call ends it
// with false.
bool HoScene::serializeBinary(HoSaveStream* stream) {
  stream->addKnownScene(this);
  ScenePool<HoSaveStream> pool(stream, this);
  HoScriptContext* script = scriptContext;
  if (stream->writing) {
    uint8_t tag = kTagScene;
    const char* name = fullName;
    if (!stream->serializeByte(&tag) || !stream->serializeString(&name)) return false;
    for (int i = 0; i < elements.count; i++) {
      ESceneElement* element = elements.data[i];
      if (!isSavedElement(element)) continue;
      tag = kTagElement;
      name = element->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !element->serializeBinary(stream))
        return false;
      // An element's named values follow its own data, each as an 'R' record carrying a name and a
      // value.
      for (int j = 0; j < element->properties.values.count; j++) {
        ENamedValue* named = element->properties.values.data[j];
        tag = kTagElementValue;
        name = named->name;
        if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !stream->serializeValue(&named->value))
          return false;
      }
    }
    for (int i = 0; script && i < script->variables.count; i++) {
      HoScriptVariable* variable = script->variables.data[i];
      if (!HoSaveResolver::isSavedVariable(variable)) continue;
      tag = kTagVariable;
      name = variable->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name)) return false;
      // Saves older than version 10 hold only variable names, with no value.
      if (stream->version >= 10 && !stream->serializeValue(variable->value)) return false;
    }
    for (int i = 0; script && i < script->tasks.count; i++) {
      HoScriptTask* task = script->tasks.data[i];
      tag = kTagTask;
      name = task->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !task->serialize(stream)) return false;
      // Task members without a value are left out.
      for (int j = 0; j < task->members.list.count; j++) {
        HoScriptVariable* member = task->members.list.data[j];
        if (!member || !member->value) continue;
        tag = kTagTaskValue;
        name = member->name;
        if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !stream->serializeValue(member->value))
          return false;
      }
    }
    for (int i = 0; script && i < script->signals.count; i++) {
      HoScriptSignal* signal = script->signals.data[i];
      if (!isSavedSignal(signal)) continue;
      tag = kTagSignal;
      name = signal->name;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !stream->serializeInt(&signal->delay) ||
          !stream->serializeByte(&signal->raised))
        return false;
    }
    for (int i = 0; i < groups.count; i++) {
      ESceneGroup* group = groups.data[i];
      if (!group->modified) continue;
      tag = kTagGroup;
      name = group->name;
      int32_t count = group->members.count;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !stream->serializeInt(&count))
        return false;
      for (int j = 0; j < count; j++) {
        // A null member is written as a null name, so the count still matches the names.
        name = group->members.data[j] ? group->members.data[j]->name : nullptr;
        if (!stream->serializeString(&name)) return false;
      }
    }
    tag = kTagEnd;
    return stream->serializeByte(&tag);
  }

  // A read that stops early leaves the index through the destructor, the same as one that reaches
  // 'X'.
  RestoreIndex index(this);
  ESceneElement* element = nullptr;
  HoScriptTask* task = nullptr;
  for (;;) {
    uint8_t tag = 0;
    const char* name = nullptr;
    if (!stream->serializeByte(&tag)) return false;
    // Values with no target are read into this scratch value, so the records after them stay in
    // step.
    EValue scratch;
    switch (tag) {
      case kTagEnd: return true;
      case kTagElement:
        if (!stream->serializeString(&name)) return false;
        // A saved element missing from the scene fails the whole read, while a missing variable,
        // task value, signal or group only has its data read and dropped.
        element = name ? findElement(name) : nullptr;
        if (!element) {
          logError("ERROR: saved element %s is not in scene %s", name ? name : "", fullName ? fullName : "");
          return false;
        }
        if (!element->serializeBinary(stream)) return false;
        break;
      case kTagElementValue: {
        if (!stream->serializeString(&name)) return false;
        // A value without its element is read past, so that the records after it stay in step.
        ENamedValue* named = element && name ? element->getProperty(HoApplication::intern(name), true) : nullptr;
        if (!stream->serializeValue(named ? &named->value : &scratch)) return false;
        break;
      }
      case kTagVariable: {
        if (!stream->serializeString(&name)) return false;
        HoScriptVariable* variable = script && name ? script->getVariable(name) : nullptr;
        EValue* value = variable && variable->value ? variable->value : &scratch;
        if (stream->version >= 10 && !stream->serializeValue(value)) return false;
        break;
      }
      case kTagTask:
        if (!stream->serializeString(&name)) return false;
        task = script && name ? script->getTask(name) : nullptr;
        // A task that cannot be found fails the read, like a missing element.
        if (!task || !task->serialize(stream)) return false;
        break;
      case kTagTaskValue: {
        if (!stream->serializeString(&name)) return false;
        // 'P' values go to the task named by the most recent 'T'.
        EValue* value = task && name ? task->members.get(script, HoApplication::intern(name), true) : nullptr;
        if (!stream->serializeValue(value ? value : &scratch)) return false;
        break;
      }
      case kTagSignal: {
        if (!stream->serializeString(&name)) return false;
        HoScriptSignal* signal = script && name ? script->getSignal(name) : nullptr;
        int32_t delay = 0;
        uint8_t raised = 0;
        if (!stream->serializeInt(&delay) || !stream->serializeByte(&raised)) return false;
        if (signal) signal->delay = delay, signal->raised = raised;
        break;
      }
      case kTagGroup: {
        int32_t count = 0;
        if (!stream->serializeString(&name) || !stream->serializeInt(&count)) return false;
        // Each member name takes at least a length chunk of five bytes.
        if (count < 0 || static_cast<uint64_t>(count) * 5 > stream->bytesLeft()) {
          logError("ERROR: damaged group %s in the save of scene %s", name ? name : "", fullName ? fullName : "");
          return false;
        }
        // For a group that cannot be found, the member names are still read, to stay in step, and
        // are then dropped.
        ESceneGroup* group = name ? findGroup(name) : nullptr;
        if (group) beginGroupRestore(group);
        for (int32_t j = 0; j < count; j++) {
          const char* member = nullptr;
          if (!stream->serializeString(&member)) return false;
          addGroupMember(this, group, member ? findElement(member) : nullptr);
        }
        break;
      }
      // An unknown tag is logged and the loop goes on to the next byte.
      default: logError("Unknown serialization type"); break;
    }
  }
}

// Writes one list node each for elements, variables, tasks, signals and groups, using the same
// tests for what is saved as the binary form.
bool HoScene::serializeXml(HoSaveDocument* document) {
  document->addKnownScene(this);
  ScenePool<HoSaveDocument> pool(document, this);
  HoScriptContext* script = scriptContext;
  if (document->writing) {
    document->node("ELEMENTS", [&] {
      for (int i = 0; i < elements.count; i++)
        if (isSavedElement(elements.data[i])) document->serializeElement(elements.data[i]);
    });
    document->node("VARS", [&] {
      for (int i = 0; script && i < script->variables.count; i++)
        if (HoSaveResolver::isSavedVariable(script->variables.data[i]))
          document->serializeVariable(script->variables.data[i]);
    });
    document->node("TASKS", [&] {
      for (int i = 0; script && i < script->tasks.count; i++) document->serializeTask(script->tasks.data[i]);
    });
    document->node("SIGNALS", [&] {
      for (int i = 0; script && i < script->signals.count; i++) {
        HoScriptSignal* signal = script->signals.data[i];
        if (!isSavedSignal(signal)) continue;
        document->node("Signal", [&] {
          document->addAttribute("Name", signal->name ? signal->name : "");
          document->serializeInt(&signal->delay, "FireTimeout");
          document->serializeBool(&signal->raised, "NextIsFired");
        });
      }
    });
    document->node("GROUPS", [&] {
      for (int i = 0; i < groups.count; i++) {
        ESceneGroup* group = groups.data[i];
        if (!group->modified) continue;
        document->node("Group", [&] {
          document->addAttribute("Name", group->name ? group->name : "");
          for (int j = 0; j < group->members.count; j++) document->serializeElementRef(&group->members.data[j]);
        });
      }
    });
    return true;
  }
  // When reading and no current node is present, nothing is restored and the read counts as a
  // success.
  if (document->writing || !document->current()) return true;
  RestoreIndex index(this);

  // Reading: walks the children of each list, the cursor on each child in turn.
  auto eachChild = [&](const char* list, auto read) {
    document->node(list, [&] {
      const pugi::xml_node parent = document->current();
      for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Children that are not elements, such as text or comments, are skipped.
        if (child.type() != pugi::node_element) continue;
        document->setCurrent(child);
        read(child);
      }
      // The cursor goes back to the list node, so the next list is found from the same place.
      document->setCurrent(parent);
    });
  };
  eachChild("ELEMENTS", [&](pugi::xml_node child) {
    // Elements are matched by their "name" attribute; unknown ones are skipped.
    if (ESceneElement* element = findElement(child.attribute("name").value())) document->serializeElement(element);
  });
  eachChild("VARS", [&](pugi::xml_node child) {
    const pugi::xml_attribute name = child.attribute("name");
    HoScriptVariable* variable = script && name ? script->getVariable(name.value()) : nullptr;
    if (variable) document->keyed("value", [&] { document->serializeVariable(variable); });
  });
  eachChild("TASKS", [&](pugi::xml_node child) {
    const pugi::xml_attribute name = child.attribute("name");
    if (script && name) document->serializeTask(script->getTask(name.value()));
  });
  eachChild("SIGNALS", [&](pugi::xml_node child) {
    // Signal nodes use "Name" with a capital letter, as the writer above does, while elements,
    // variables and tasks use "name".
    const pugi::xml_attribute name = child.attribute("Name");
    HoScriptSignal* signal = script && name ? script->getSignal(name.value()) : nullptr;
    if (!signal) return;
    document->keyed("FireTimeout", [&] { document->serializeInt(&signal->delay); });
    document->keyed("NextIsFired", [&] { document->serializeBool(&signal->raised); });
  });
  eachChild("GROUPS", [&](pugi::xml_node child) {
    ESceneGroup* group = findGroup(child.attribute("Name").value());
    if (!group) return;
    beginGroupRestore(group);
    // Each "element_ref" child in turn becomes the cursor that serializeElementRef reads from.
    for (pugi::xml_node ref = child.child("element_ref"); ref; ref = ref.next_sibling("element_ref")) {
      ESceneElement* element = nullptr;
      document->setCurrent(ref);
      document->serializeElementRef(&element);
      addGroupMember(this, group, element);
    }
  });
  return true;
}
