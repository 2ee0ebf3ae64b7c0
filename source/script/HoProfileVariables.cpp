/*
 * Keeps one profile slot's name and variables and moves them through the XML document or the
 * binary stream. findOrCreate is the single way records come into being: it interns the name,
 * reuses a listed variable or takes a new record from the application's pool (or the slot's own
 * producer when there is no application), and gives it a value from the slot's pool. Both readers
 * call findOrCreate for every saved name, so loading a profile adds any variable the slot lacked.
 * The binary form lends the slot's value pool to the stream for its duration, so values read are
 * allocated there.
 */
#include "script/HoProfileVariables.h"

#include <cstring>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveResolver.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoApplication.h"

namespace {

constexpr const char kNameEntry[] = "Name";
constexpr const char kVariablesEntry[] = "PROFILES_VARS";
constexpr uint8_t kVariableTag = 'V';
constexpr uint8_t kEndTag = 'X';

}  // namespace

HoProfileVariables::HoProfileVariables() : profileName(valuePool.allocate(1)) { variables.setGrowBy(10); }

HoProfileVariables::~HoProfileVariables() { variables.freeStorage(); }

HoScriptVariable* HoProfileVariables::findOrCreate(const char* rawName) {
  // Lookup is by interned pointer, so the same text always reaches the same record; a null from
  // intern is the only case that returns null.
  const char* name = HoApplication::intern(rawName);
  if (!name) return nullptr;
  if (HoScriptVariable* found = variables.find(name)) return found;
  HoApplication* application = HoApplication::instance();
  HoScriptVariable* variable =
      application ? application->scriptVariablePool.allocate() : ownVariables.allocate();
  variable->name = name;
  variable->value = valuePool.allocate(1);
  // New records are marked saved, so the binary writer includes them.
  variable->saved = true;
  variable->owner = nullptr;
  variables.add(variable);

  // Example: "score_07" has length 8 and ends in '_', '0', '7', so "score" is found or created and
  // this value becomes its element 7. "x_12" qualifies, but "_12" (length 3) does not, so a base
  // name is never empty.
  const size_t length = std::strlen(name);
  if (length > 3 && name[length - 3] == '_' && name[length - 2] >= '0' && name[length - 2] <= '9' &&
      name[length - 1] >= '0' && name[length - 1] <= '9') {
    const std::string base(name, length - 3);
    HoScriptVariable* baseVariable = findOrCreate(base.c_str());
    EValueArray* array = baseVariable->value->getArray();
    // The base's value turns into an array only the first time; later suffixed names add to that
    // same array.
    if (!array) {
      array = HoSaveResolver::newArray();
      baseVariable->value->setPointer(EValueKind::Array, array);
    }
    // The two digits are read as a decimal index, 0 to 99.
    array->setAt((name[length - 2] - '0') * 10 + (name[length - 1] - '0'), variable->value);
  }
  return variable;
}

void HoProfileVariables::resetValues() {
  profileName->clear();
  for (int i = 0; i < variables.count; i++)
    if (variables.data[i]->value) variables.data[i]->value->clear();
}

bool HoProfileVariables::serializeXml(HoSaveDocument* document) {
  if (document->writing) {
    const char* name = profileName->asText();
    // The name entry is written only when the name is text.
    if (name) document->serializeString(&name, kNameEntry);
    document->node(kVariablesEntry, [&] {
      for (int i = 0; i < variables.count; i++) {
        HoScriptVariable* variable = variables.data[i];
        if (HoSaveResolver::isSavedVariable(variable)) document->serializeVariable(variable);
      }
    });
    return true;
  }
  // The name is stored only on the resolving pass, so other passes over the document leave it
  // untouched.
  document->keyed(kNameEntry, [&] {
    const char* name = nullptr;
    document->serializeString(&name);
    if (document->resolving && name) profileName->setText(name);
  });
  document->node(kVariablesEntry, [&] {
    const pugi::xml_node list = document->current();
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling()) {
      const pugi::xml_attribute name = entry.attribute("name");
      // Comments, text nodes and elements without a name attribute are skipped.
      if (entry.type() != pugi::node_element || !name) continue;
      HoScriptVariable* variable = findOrCreate(name.value());
      // The entry becomes current so that "value" is looked up under it; the list is made current
      // again after the loop so the node closes where it opened.
      document->setCurrent(entry);
      document->keyed("value", [&] { document->serializeVariable(variable); });
    }
    document->setCurrent(list);
  });
  return true;
}

bool HoProfileVariables::serializeBinary(HoSaveStream* stream) {
  // Versions up to 9 carry nothing for the profile, versions 10 to 29 only the name, and variables
  // start at version 30.
  if (stream->version <= 9) return true;
  const char* name = profileName->asText();
  if (!stream->serializeString(&name)) return false;
  // A missing name read while resolving clears the slot's name.
  if (!stream->writing && stream->resolving) {
    if (name)
      profileName->setText(name);
    else
      profileName->clear();
  }
  if (stream->version < 30) return true;

  EValueBlockPool* callerPool = stream->getValuePool();
  // The caller's pool is put back below on every path, since failures break out of the loops
  // rather than return.
  stream->setValuePool(&valuePool);
  bool ok = true;
  if (stream->writing) {
    for (int i = 0; i < variables.count && ok; i++) {
      HoScriptVariable* variable = variables.data[i];
      if (!variable->saved || !variable->value) continue;
      uint8_t tag = kVariableTag;
      const char* variableName = variable->name;
      // The chain stops at the first failing item; ok then ends the loop and also keeps the end
      // tag from being written.
      ok = stream->serializeByte(&tag) && stream->serializeString(&variableName) &&
           stream->serializeValue(variable->value);
    }
    uint8_t end = kEndTag;
    ok = ok && stream->serializeByte(&end);
  } else {
    for (;;) {
      uint8_t tag = 0;
      // The end of the stream before the end tag is no failure; a damaged chunk is.
      if (!stream->serializeByte(&tag)) {
        ok = !stream->isDamaged();
        break;
      }
      if (tag == kEndTag) break;
      // An unknown tag is skipped as one byte and the next byte is read as a tag.
      if (tag != kVariableTag) continue;
      const char* variableName = nullptr;
      if (!stream->serializeString(&variableName)) {
        ok = false;
        break;
      }
      // A null name is read into a scratch value, so the stream still advances past it.
      HoScriptVariable* variable = variableName ? findOrCreate(variableName) : nullptr;
      EValue scratch;
      if (!stream->serializeValue(variable ? variable->value : &scratch)) {
        ok = false;
        break;
      }
    }
  }
  stream->setValuePool(callerPool);
  return ok;
}
