/*
 * Compiles script text into blocks of commands and turns each parameter word into a value that the
 * handlers can read or write. Parsing (loadScripts, loadScriptFile, parseBlock) stores each word
 * as a Name or text cell. compileScripts then runs the compile pass, which resolves those words by
 * their signature letter into numbers, variables, elements, indexings and the like. Only after
 * that does it run the declare pass, which binds functions and tasks to the commands that define
 * them. At run time resolveAccess follows these cells to their storage. Contexts that share one
 * HoScriptState also share the global context, the current block and task, and the error hook and
 * flag.
 */
#include "script/HoScriptContext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "core/EBlockTokenizer.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/ENotificationCenter.h"
#include "core/EUtilities.h"
#include "core/HoBuiltinNames.h"
#include "core/HoConfiguration.h"
#include "core/HoGameInfo.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "host/system/HostRandom.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptNames.h"
#include "script/HoScriptObjectSaveManager.h"

namespace N = HoBuiltinNames;

// A token is a number when it starts with a digit, or with '-' followed by a digit: "-4" is one,
// while ".5", "+4" and "-x" are not and are treated as names.
bool isNumberToken(const char* text) {
  if (!text) return false;
  if (text[0] >= '0' && text[0] <= '9') return true;
  return text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// Digits before a '.' build the whole part and digits after it add tenths, hundredths and so on.
// Every '-' flips the sign wherever it stands, each 'f' scales by 0.1 and each 't' by 0.01, and
// any other character is passed over. Example: "1.25" gives 1, then 1 + 2/10, then 1.2 + 5/100 =
// 1.25; "5t" gives 0.05.
float parseNumberToken(const char* text) {
  float sum = 0.0f, divisor = 0.0f, factor = 1.0f;
  for (const char* c = text; *c; c++) {
    if (*c >= '0' && *c <= '9') {
      float digit = static_cast<float>(*c - '0');
      if (divisor == 0.0f) {
        sum = sum * 10.0f + digit;
      } else {
        sum = sum + digit / divisor;
        divisor = divisor * 10.0f;
      }
    } else if (*c == '.') {
      // A second '.' restarts the fraction at tenths, so "1.2.5" gives 1.2 + 5/10 = 1.7.
      divisor = 10.0f;
    } else if (*c == '-') {
      factor = factor * -1.0f;
    } else if (*c == 'f') {
      factor = factor * 0.1f;
    } else if (*c == 't') {
      factor = factor * 0.01f;
    }
  }
  return factor * sum;
}

// The state comes from the caller, else from the owner, else from this context's own, so contexts
// built for one content share the current block, task, global context and error settings. The
// "#scene" variable is made with sceneValue as its cell, so reading it gives this context's scene.
// getFunction creates the two handler records when absent, so escapeFunction and
// dummyClickFunction are set whether or not the script defines them.
HoScriptContext::HoScriptContext(EContent* ownerContent, HoScene* servedScene, HoScriptState* sharedState)
    : owner(ownerContent), scene(servedScene) {
  m_state = sharedState ? sharedState
                        : (owner ? owner->getScriptState() : nullptr);
  if (!m_state) m_state = &m_ownState;
  sceneValue.setPointer(EValueKind::Scene, scene);
  variables.setGrowBy(50);
  functions.setGrowBy(50);
  tasks.setGrowBy(50);
  topLevelBlock = newBlock(false);
  getVariable("#scene", &sceneValue);
  escapeFunction = getFunction("on_escape");
  dummyClickFunction = getFunction("on_dummy_click");
}

// Pointers in the shared state to this context are cleared so that contexts outliving it do not
// reach it. When it was the mirror context, the cached "#@" and "#$" cells are dropped too, and
// the next setCurrentTask fetches them again.
HoScriptContext::~HoScriptContext() {
  // Stores of this context's objects that are still being written no longer report back to them.
  HoScriptObjectSaveManager::contextDestroyed(this);
  releaseClosures();
  timedClosures.freeStorage();
  waitClosures.freeStorage();
  acquiredSounds.freeStorage();
  includeFolders.freeStorage();
  includeFiles.freeStorage();
  if (m_state->globalContext == this) m_state->globalContext = nullptr;
  if (m_state->mirrorContext == this) {
    m_state->mirrorContext = nullptr;
    m_state->taskMirror = m_state->elementMirror = nullptr;
  }
}

const char* HoScriptContext::sceneName() const {
  const char* name = scene ? scene->getName() : nullptr;
  return name ? name : "";
}

// Only blocks at a 'B' signature position get a frame, the scope that holds their '%' locals (see
// getVariable).
HoScriptBlock* HoScriptContext::newBlock(bool withFrame) {
  HoScriptBlock* block = blockPool.allocate();
  if (withFrame) block->frame = framePool.allocate();
  return block;
}

// The handler starts as the description's and may be swapped by specialise during compile; there
// is one parameter cell per signature letter.
HoScriptCommand* HoScriptContext::newCommand(HoScriptCommandDescription* description) {
  HoScriptCommand* command = commandPool.allocate();
  command->description = description;
  command->handler = description->handler;
  command->signatureLength = description->signatureLength;
  if (description->signatureLength > 0) command->parameters = parameterPool.allocate(description->signatureLength);
  return command;
}

// ---- named records -------------------------------------------------------------------------------

HoScriptVariable* HoScriptContext::getVariable(const char* rawName, EValue* presetCell) {
  // The name is interned first and the record keeps the interned text; a name that cannot be
  // interned gives null.
  const char* name = scriptIntern(rawName);
  if (!name) return nullptr;
  ENamedArray<HoScriptVariable*>* scope = &variables;
  // A '%' local lives in the frame of the block being compiled or run; outside a framed block
  // there is no such variable and null is returned.
  if (name[0] == '%') {
    HoScriptBlock* block = m_state->currentBlock;
    if (!block || !block->frame) return nullptr;
    scope = block->frame;
  }
  // This context's variables are looked up through variableIndex, and frames by their own search.
  HoScriptVariable* variable = scope == &variables ? variableIndex.find(variables, name) : scope->find(name);

  // key_07 is also slot 7 of the array key.
  EValue* arraySlotCell = nullptr;
  EValueArray* array = nullptr;
  int slot = 0;
  // A name ending in '_' and two digits is also slot NN of the array held by the name without that
  // suffix: "key_07" is slot 7 of "key", and "a_99" is slot 99 of "a". The base is cut at 63
  // characters and created when missing.
  size_t length = std::strlen(name);
  if (length > 3 && name[length - 3] == '_' && name[length - 2] >= '0' && name[length - 2] <= '9' &&
      name[length - 1] >= '0' && name[length - 1] <= '9') {
    char base[64];
    size_t baseLength = length - 3 > 63 ? 63 : length - 3;
    std::memcpy(base, name, baseLength);
    base[baseLength] = '\0';
    HoScriptVariable* baseVariable = getVariable(base, nullptr);
    if (baseVariable) {
      array = baseVariable->value->getArray();
      if (!array) {
        // A base of "##" form gets its array from the global context's pools; any other base gets
        // it from this context's pools.
        bool global = base[0] == '#' && base[1] == '#';
        array = global ? globalContext()->newArray() : newArray();
        baseVariable->value->setPointer(EValueKind::Array, array);
      }
      slot = (name[length - 2] - '0') * 10 + (name[length - 1] - '0');
      arraySlotCell = array->count > slot ? (*array)[slot] : nullptr;
    }
  }

  if (!variable) {
    variable = variablePool.allocate();
    variable->name = name;
    variable->owner = this;
    variable->saved = true;
    // A variable whose array slot already has a cell shares it.
    variable->value = presetCell ? presetCell : (arraySlotCell ? arraySlotCell : allocateCells(1));
    scope->add(variable);
  }
  // The cell is put back into the slot on every call, which keeps the two names bound even when
  // the array was created or replaced after the variable.
  if (array) array->setAt(slot, variable->value);
  return variable;
}

namespace {

// The record of that interned name in a scope, else a new one from the pool, initialised and listed.
template <class T>
T* findOrCreate(HoScriptContext* context, ENamedArray<T*>& scope, EProducer<T>& pool, const char* name) {
  // Records are found by interned name in the scope and made on first use, so asking for a name
  // always yields a record. getFunction, getTask and getSignal therefore create empty records that
  // later declarations fill.
  if (T* found = scope.find(name)) return found;
  T* record = pool.allocate();
  record->init(context, name);
  scope.add(record);
  return record;
}

}  // namespace

HoScriptFunction* HoScriptContext::getFunction(const char* name) {
  return findOrCreate(this, functions, functionPool, scriptIntern(name));
}

HoScriptTask* HoScriptContext::getTask(const char* name) { return findOrCreate(this, tasks, taskPool, scriptIntern(name)); }

HoScriptSignal* HoScriptContext::getSignal(const char* name) {
  return findOrCreate(this, signals, signalPool, scriptIntern(name));
}

HoScriptObject* HoScriptContext::getObject(const char* rawName) {
  // An empty name makes a new object under a random name; a null name goes on to interning and is
  // reported when it gives no name.
  if (rawName && rawName[0] == '\0') return newAnonymousObject();
  const char* name = scriptIntern(rawName);
  if (!name) {
    reportError("Cannot create name for script object", nullptr, 0);
    return nullptr;
  }
  return findOrCreate(this, objects, objectPool, name);
}

HoScriptObject* HoScriptContext::newAnonymousObject() {
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  char name[11] = "o_";
  // Eight characters drawn from the 62 letters and digits follow "o_". If that name already
  // exists, getObject returns the existing object rather than a new one.
  for (int i = 0; i < 8; i++) name[2 + i] = kLetters[runtimeRand() % 62];
  name[10] = '\0';
  return getObject(name);
}

// The task and its element are mirrored into the global context's "#@" and "#$" variables. Their
// cells are fetched once per global context and kept in the shared state.
void HoScriptContext::setCurrentTask(HoScriptTask* task) {
  m_state->currentTask = task;
  HoScriptContext* global = globalContext();
  if (m_state->mirrorContext != global) {
    m_state->mirrorContext = global;
    m_state->taskMirror = global->getVariable("#@")->value;
    m_state->elementMirror = global->getVariable("#$")->value;
  }
  // A null task clears both mirrors.
  if (task) {
    m_state->taskMirror->setPointer(EValueKind::Task, task);
    m_state->elementMirror->setPointer(EValueKind::Element, task->element);
  } else {
    m_state->taskMirror->clear();
    m_state->elementMirror->clear();
  }
}

// ---- errors -------------------------------------------------------------------------------------

void HoScriptContext::reportError(const char* message, const char* displayName, int line) {
  // The text is built in one 1024-byte buffer. When the line is at least 1, it starts with a
  // prefix naming the display name (or "<console>") and the line; otherwise it starts with "Error:
  // ". The message follows, then the file being compiled in parentheses, unless the display name
  // is already that file. Each part is cut where the buffer ends.
  char text[1024];
  int used;
  if (line >= 1)
    used = std::snprintf(text, sizeof text, "Error in script %s, line %d: ", displayName ? displayName : "<console>",
                         line);
  else
    used = std::snprintf(text, sizeof text, "Error: ");
  if (used < 0) used = 0;
  if (used < static_cast<int>(sizeof text)) std::snprintf(text + used, sizeof text - used, "%s", message);
  // While compiling, the file being read follows the message.
  const char* file = includeFiles.count > 0 ? includeFiles[includeFiles.count - 1] : nullptr;
  used = static_cast<int>(std::strlen(text));
  const bool named = file && displayName && std::strcmp(file, displayName) == 0;
  if (file && !named && used < static_cast<int>(sizeof text))
    std::snprintf(text + used, sizeof text - used, " (%s)", file);
  // reportFile and reportLine are set only while the report is handed on. The reporting flag is
  // restored rather than cleared, so a report made inside another report leaves the outer one
  // marked.
  const bool wasReporting = m_state->reporting;
  m_state->reporting = true;
  m_state->reportFile = file;
  m_state->reportLine = line;
  // With a hook the text goes there, and toErrorHook also logs it; without a hook it is logged
  // unless the error level is negative. The error flag is raised in every case, even when nothing
  // is shown.
  if (m_state->errorCallback)
    toErrorHook(text);
  else if (m_state->errorLevel >= 0)
    logError("%s", text);  // logged without a hook too, so that the author sees it
  m_state->reportFile = nullptr;
  m_state->reportLine = 0;
  m_state->reporting = wasReporting;
  m_state->errorFlag = true;
}

void HoScriptContext::toErrorHook(const char* text) {
  // A negative error level silences both the hook and the log.
  if (!m_state->errorCallback || m_state->errorLevel < 0) return;
  m_state->errorCallback(text, m_state->errorUserData);
  logError("%s", text);
}

void HoScriptContext::reportErrorf(const char* displayName, int line, const char* format, ...) {
  char message[100];  // formatted messages are cut at 99 characters
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  reportError(message, displayName, line);
}

// ---- name resolution ----------------------------------------------------------------------------

namespace {

HoResourceManager* currentResourceManager() {
  return HoResourceManager::current();
}

// Interns `length` characters of `text`.
const char* internPart(const char* text, size_t length) {
  std::string part(text, length);
  return scriptIntern(part.c_str());
}

// The single colon of scene:name, or null.
const char* findSceneColon(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon && colon[1] != ':' ? colon : nullptr;
}

}  // namespace

// This context's own scene is matched by pointer against the scene's name. Any other scene is
// looked up through the owner and gives that scene's context; the result is null without an owner,
// a found scene or a context.
HoScriptContext* HoScriptContext::contextOfScene(const char* name) {
  if (scene && name == scene->getName()) return this;
  if (!owner) return nullptr;
  HoScene* found = owner->findScene(name);
  return found ? found->getScriptContext() : nullptr;
}

// A prefix sign in the token overrides the signature letter: '!' signal, "$$" group, '$', '#' and
// '%' variable (the sign stays in the name), '&' function, '*' object, '@' task, '^' inventory
// item, and '~' plain text. A second character "'" sets the letter to the first character, so
// "e'door" is element door whatever the signature says. Empty and "?" tokens leave the value None.
void HoScriptContext::resolveName(char letter, const char* token, EValue* out) {
  out->clear();
  if (!token || token[0] == '\0' || token[0] == '?') return;
  const char* name = token;
  switch (token[0]) {
    case '!': letter = 'a'; name = token + 1; break;
    case '$':
      if (token[1] == '$') {
        letter = 'g';
        name = token + 2;
      } else {
        letter = 'v';
      }
      break;
    case '#':
    case '%': letter = 'v'; break;
    case '&': letter = 'f'; name = token + 1; break;
    case '*': letter = 'o'; name = token + 1; break;
    case '@': letter = 't'; name = token + 1; break;
    case '^': letter = 'i'; name = token + 1; break;
    case '~': letter = 'x'; name = token + 1; break;
    default:
      if (token[1] == '\'') {
        letter = token[0];
        name = token + 2;
      }
      break;
  }
  // A number after the prefix is taken as a number for every letter: "!5" gives 5, not a signal.
  if (isNumberToken(name)) {
    out->setNumber(parseNumberToken(name));
    return;
  }
  switch (letter) {
    case 'e':
    case 'g': {
      HoScene* where = scene;
      const char* local = name;
      // A scene:name word reaches an element or group of another scene, and an unknown scene
      // leaves the value None. "::" is not taken as this colon; compileSceneObject handles that
      // form.
      if (const char* colon = findSceneColon(name)) {
        where = owner ? owner->findScene(internPart(name, colon - name)) : nullptr;
        if (!where) return;
        local = colon + 1;
      }
      const char* key = scriptIntern(local);
      if (letter == 'e')
        out->setPointer(EValueKind::Element, where ? where->findElement(key) : nullptr);
      else
        out->setPointer(EValueKind::Group, where ? where->findGroup(key) : nullptr);
      return;
    }
    case 'c':
      out->setPointer(EValueKind::Scene,
                      owner ? owner->findScene(scriptIntern(name)) : nullptr);
      return;
    case 'i':
      out->setInventoryItem(scene ? scene->findInventoryItem(scriptIntern(name)) : nullptr);
      return;
    case 'f':
    case 't':
    case 'a': {
      HoScriptContext* where = this;
      const char* local = name;
      if (const char* colon = findSceneColon(name)) {
        where = contextOfScene(internPart(name, colon - name));
        if (!where) return;
        local = colon + 1;
      }
      // After an optional scene part, a leading '&' for functions or '!' for signals selects the
      // global context: "&&intro" is the global function intro, and "!!done" is the global signal
      // done.
      char globalMark = letter == 'f' ? '&' : letter == 'a' ? '!' : '\0';
      if (globalMark && local[0] == globalMark) {
        where = globalContext();
        local++;
      }
      if (letter == 'f') {
        // Only a bare word, with no prefix and no scene part, is checked against the command
        // table.
        if (local == token && findCommandDescription(scriptLookup(token)))
          reportErrorf(nullptr, 0, "Command name used as name of function - %s:%s", sceneName(), local);
        out->setPointer(EValueKind::Function, where->getFunction(local));
      } else if (letter == 't') {
        out->setPointer(EValueKind::Task, where->getTask(local));
      } else {
        out->setPointer(EValueKind::Signal, where->getSignal(local));
      }
      return;
    }
    case 's':
    case 'm': {
      if (name[0] == '\0') return;
      char path[1024];
      // Music is looked up in data/music, names containing '!' in data/voice, and everything else
      // in data/sounds. A context without an owner gets no sound.
      const char* folder = letter == 'm' ? "data/music/%s" : std::strchr(name, '!') ? "data/voice/%s" : "data/sounds/%s";
      std::snprintf(path, sizeof path, folder, name);
      HoResourceManager* manager = owner ? currentResourceManager() : nullptr;
      out->setPointer(EValueKind::Sound, manager ? manager->getSound(scriptIntern(path), false) : nullptr);
      return;
    }
    case 'v': resolveVariable(name, out); return;
    case 'o': {
      // An object name that cannot be interned stays as text.
      HoScriptObject* object = getObject(name);
      if (object)
        out->setPointer(EValueKind::Object, object);
      else
        out->setText(name);
      return;
    }
    default: out->setText(name); return;
  }
}

// An entry that reads as a number gives the entry's number, and other non-empty text is interned.
// A missing or empty entry leaves out as it was.
void HoScriptContext::resolveConfigurationValue(const char* key, EValue* out) {
  HoConfiguration* configuration = HoApplication::gameConfiguration();
  HoConfigurationValue* entry = configuration ? configuration->find(key) : nullptr;
  const char* text = entry ? entry->getText() : "";
  if (isNumberToken(text))
    out->setNumber(entry->number);
  else if (text[0] != '\0')
    out->setText(scriptIntern(text));
}

void HoScriptContext::resolveProfileVariable(const char* name, EValue* out) {
  // The profile comes from "##profile_index", rounded; only 1 to 10 select a store, otherwise out
  // stays unbound. The scene records the reference in every case.
  EValue* index = globalContext()->getVariable("##profile_index")->value;
  int profile = index->kind == EValueKind::Number ? roundToInt(index->number) : 0;
  if (profile >= 1 && profile <= 10 && owner) {
    HoProfileVariables* store = owner->getProfileVariables(profile);
    HoScriptVariable* variable = store ? store->findOrCreate(name) : nullptr;
    if (variable) out->setPointer(EValueKind::Variable, variable);
  }
  if (scene) scene->addProfileReference(name, out);
}

void HoScriptContext::resolveVariable(const char* name, EValue* out) {
  char sigil = name[0];
  // A variable needs a sign: '%' for a local, '$' or '#' for a context variable. A name without
  // one is reported and left unbound.
  if (sigil != '%' && sigil != '$' && sigil != '#') {
    reportErrorf(nullptr, 0, "Variable reference must start with %% or $ or # - %s", name);
    return;
  }
  HoScriptContext* where = this;
  std::string composed;
  const char* variableName = name;
  // A scene part moves the lookup: "$kitchen:x" is variable "$x" of the kitchen scene's context,
  // with the sign kept and the scene name read without it. An unknown scene leaves out unbound.
  if (const char* colon = findSceneColon(name)) {
    where = contextOfScene(internPart(name + 1, colon - name - 1));
    if (!where) return;
    composed.assign(1, sigil);
    composed += colon + 1;
    variableName = composed.c_str();
  }
  // A '%' name outside a block is reported; getVariable then finds no frame and returns null.
  if (sigil == '%' && !m_state->currentBlock)
    reportErrorf(nullptr, 0, "Local variable outside special block - %s", variableName);
  // After '#', the second character decides. '&' gives a profile variable, and '!' or '?' gives
  // the configuration key formed by the rest of the name. '#', '$', '@' or '^' gives a variable of
  // the global context, so "##score" is shared across scenes. Any other character stays in this
  // context.
  if (sigil == '#') {
    char second = variableName[1];
    if (second == '&') {
      resolveProfileVariable(scriptIntern(variableName), out);
      return;
    }
    if (second == '!' || second == '?') {
      resolveConfigurationValue(variableName + 2, out);
      return;
    }
    if (second == '#' || second == '$' || second == '@' || second == '^') where = where->globalContext();
  }
  HoScriptVariable* variable = where->getVariable(variableName);
  if (variable) out->setPointer(EValueKind::Variable, variable);
}

// ---- compiling parameter words ------------------------------------------------------------------

void HoScriptContext::compileValue(char letter, const char* token, EValue* out) {
  // Accessors are split off from the right: the first of '.', ']' or "::" met while reading the
  // token backwards decides. "$a[1].x" is member x of "$a[1]", "$a.b[2]" is slot 2 of "$a.b", and
  // "$a[1.5]" is an indexing because ']' comes before the '.'. Number tokens are never split, so
  // "1.5" stays a number.
  if (!token) {
    out->clear();
    return;
  }
  if (!isNumberToken(token)) {
    size_t length = std::strlen(token);
    for (size_t i = length; i-- > 0;) {
      char c = token[i];
      if (c == '.') {
        EValueProperty* property = propertyPool.allocate();
        compileValue(letter, internPart(token, i), &property->object);
        property->member = scriptIntern(token + i + 1);
        out->setPointer(EValueKind::Property, property);
        return;
      }
      // When indexing or scene access fails, the search stops and the whole token goes to
      // resolveName as it is.
      if (c == ']') {
        bool handled = false;
        compileIndexing(letter, token, i, out, &handled);
        if (handled) return;
        break;
      }
      if (c == ':' && i > 0 && token[i - 1] == ':') {
        bool handled = false;
        compileSceneObject(letter, token, token + i - 1, out, &handled);
        if (handled) return;
        break;
      }
    }
  }
  resolveName(letter, token, out);
  ENotificationCenter::gameCenter()->postKey(3, nullptr, nullptr);
}

// The last '[' before the close opens the index, and a comma inside gives two indexes, the part
// after the last comma being the second. Index words are always compiled with letter 'v', while
// the base keeps the caller's letter.
void HoScriptContext::compileIndexing(char letter, const char* token, size_t close, EValue* out, bool* handled) {
  const char* open = nullptr;
  for (const char* c = token + close; c-- > token;)
    if (*c == '[') {
      open = c;
      break;
    }
  if (!open) {
    reportError("Invalid indexing - missing [", nullptr, 0);
    return;
  }
  const char* inside = open + 1;
  size_t insideLength = token + close - inside;
  const char* comma = nullptr;
  for (size_t i = insideLength; i-- > 0;)
    if (inside[i] == ',') {
      comma = inside + i;
      break;
    }
  bool global = token[0] == '#' && token[1] == '#';
  // Indexings of "##" bases come from the global context's pools.
  EValueIndexing* indexing = global ? globalContext()->indexingPool.allocate() : indexingPool.allocate();
  compileValue(letter, internPart(token, open - token), &indexing->base);
  if (comma) {
    compileValue('v', internPart(inside, comma - inside), &indexing->index);
    indexing->secondIndex = allocateCells(1);
    compileValue('v', internPart(comma + 1, token + close - comma - 1), indexing->secondIndex);
  } else {
    compileValue('v', internPart(inside, insideLength), &indexing->index);
  }
  out->setPointer(EValueKind::Indexing, indexing);
  *handled = true;
}

// The signature letter gives the default kind, and the sign after "::" overrides it: '!' signal,
// '#' variable, '$$' group, '$%' element, '$' variable, '&' function, '@' task. A letter with no
// kind and no sign is reported, and the token then goes on to resolveName.
void HoScriptContext::compileSceneObject(char letter, const char* token, const char* colons, EValue* out,
                                         bool* handled) {
  EValueKind wanted = EValueKind::None;
  switch (letter) {
    case 'e': wanted = EValueKind::Element; break;
    case 'f': wanted = EValueKind::Function; break;
    case 'g': wanted = EValueKind::Group; break;
    case 't': wanted = EValueKind::Task; break;
    case 'v': wanted = EValueKind::Variable; break;
    case 'a': wanted = EValueKind::Signal; break;
    default: break;
  }
  const char* name = colons + 2;
  switch (name[0]) {
    case '!': wanted = EValueKind::Signal; name++; break;
    case '#':
      wanted = EValueKind::Variable;
      if (name[1] == '%') name++;
      break;
    case '$':
      if (name[1] == '$') {
        wanted = EValueKind::Group;
        name += 2;
      } else if (name[1] == '%') {
        wanted = EValueKind::Element;
        name++;
      } else {
        wanted = EValueKind::Variable;
      }
      break;
    case '&': wanted = EValueKind::Function; name++; break;
    case '@': wanted = EValueKind::Task; name++; break;
    default: break;
  }
  if (wanted == EValueKind::None) {
    reportError("Invalid scene object type", nullptr, 0);
    return;
  }
  EValueSceneObject* object = sceneObjectPool.allocate();
  object->wanted = wanted;
  // "::door", with nothing before the colons, uses this context's scene value; otherwise the part
  // before the colons is compiled as a scene word.
  if (colons == token)
    object->scene = sceneValue;
  else
    compileValue('c', internPart(token, colons - token), &object->scene);
  // A name starting with '%' is read from that variable when resolved, so "::$%which" takes the
  // element named by %which; any other name is fixed text.
  if (name[0] == '%')
    compileValue('v', scriptIntern(name), &object->name);
  else
    object->name.setText(scriptIntern(name));
  out->setPointer(EValueKind::SceneObject, object);
  *handled = true;
}

// ---- evaluating values --------------------------------------------------------------------------

EValue* HoScriptContext::resolveAccess(EValue* value, bool forWrite) {
  // Turns a cell into the storage it stands for: a variable gives its cell, and indexings,
  // properties and scene objects go through their resolvers. Plain values can be read as they are
  // but give null for writing, so constants are never overwritten.
  if (!value) return nullptr;
  switch (value->kind) {
    case EValueKind::Variable: {
      HoScriptVariable* variable = value->asVariable();
      return variable ? variable->value : nullptr;
    }
    case EValueKind::Indexing: return resolveIndexing(static_cast<EValueIndexing*>(value->pointer), forWrite);
    case EValueKind::Property: return resolveProperty(static_cast<EValueProperty*>(value->pointer), forWrite);
    case EValueKind::SceneObject:
      return resolveSceneObject(static_cast<EValueSceneObject*>(value->pointer), forWrite);
    // An object reads as its ownValue. Writing goes to its value cell, which starts as a pointer
    // to the object itself.
    case EValueKind::Object: {
      HoScriptObject* object = value->asObject();
      if (!object) return forWrite ? nullptr : value;
      if (!forWrite) return object->ownValue;
      if (object->value.isNone()) object->value.setPointer(EValueKind::Object, object);
      return &object->value;
    }
    default: return forWrite ? nullptr : value;
  }
}

namespace {

// The index a value gives: its number rounded half away from zero (saturated to the int range), 0 for a
// text or a missing value; an infinite number stays infinite and an undefined one undefined.
double indexOf(const EValue* value) {
  if (!value || value->kind != EValueKind::Number) return 0;
  const float x = value->number;
  if (std::isnan(x)) return std::nan("");
  if (std::isinf(x)) return x;
  return roundToInt(x);
}

}  // namespace

EValue* HoScriptContext::resolveIndexing(EValueIndexing* indexing, bool forWrite) {
  if (!indexing) return nullptr;
  // Two indexes combine as first × 10 + second: "$a[1,2]" is slot 12 and "$a[3,0]" is slot 30.
  double wanted = indexOf(resolveValue(&indexing->index, false));
  if (indexing->secondIndex) wanted = wanted * 10 + indexOf(resolveValue(indexing->secondIndex, false));
  // Negative slots give null; an undefined index fails the range test below, because every
  // comparison with it is false.
  if (wanted < 0) return nullptr;
  // An index that is not a number or lies beyond the largest one would grow the array without end.
  if (!(wanted <= kMaxArrayIndex)) {
    if (forWrite)
      reportErrorf(currentCommand ? currentCommand->displayName : nullptr, currentCommand ? currentCommand->line : 0,
                   "Array index %.0f out of range 0 to %d", wanted, kMaxArrayIndex);
    return nullptr;
  }
  const int index = static_cast<int>(wanted);
  // A base written to must be writable storage: a constant base is never turned into an array.
  EValue* base = resolveValue(&indexing->base, forWrite);
  if (!base) return nullptr;
  EValueArray* array = base->getArray();
  if (!forWrite) {
    // Reading never creates anything: it gives null when the base holds no array or the slot lies
    // past its end.
    if (!array || index >= array->count) return nullptr;
    return (*array)[index];
  }
  // Arrays and cells made for writing come from the global context when the base is a variable
  // named "##..." or "#&..." longer than two characters.
  HoScriptContext* pools = this;
  if (indexing->base.kind == EValueKind::Variable) {
    const char* name = indexing->base.asVariable()->name;
    if (std::strlen(name) > 2 && name[0] == '#' && (name[1] == '#' || name[1] == '&')) pools = globalContext();
  }
  if (!array) {
    array = pools->newArray();
    base->setPointer(EValueKind::Array, array);
  }
  // A slot past the end, or one holding no cell, gets a fresh cell.
  if (index >= array->count || !(*array)[index]) array->setAt(index, pools->allocateCells(1));
  return (*array)[index];
}

EValue* HoScriptContext::resolveProperty(EValueProperty* property, bool forWrite) {
  if (!property) return nullptr;
  // The object is resolved for reading even when the member is written; a missing object or a null
  // pointer gives null.
  EValue* object = resolveValue(&property->object, false);
  if (!object || !object->pointer) return nullptr;
  const char* member = property->member;
  switch (object->kind) {
    case EValueKind::Element: {
      ESceneElement* element = object->asElement();
      // Elements are marked changed on every member access, reads included.
      element->markChanged();
      return element->getPropertyAddress(member, forWrite);
    }
    case EValueKind::Scene: return object->asScene()->getPropertyAddress(member, forWrite);
    case EValueKind::InventoryItem: return object->asInventoryItem()->getPropertyAddress(member, forWrite);
    case EValueKind::Function: return object->asFunction()->getPropertyAddress(member, forWrite);
    case EValueKind::Task: return object->asTask()->getPropertyAddress(member, forWrite);
    case EValueKind::Signal: return object->asSignal()->getPropertyAddress(member, forWrite);
    case EValueKind::Object: return object->asObject()->getProperty(member, forWrite);
    default: return nullptr;
  }
}

// forWrite is unused, so the same storage serves both reading and writing. The scene part must
// resolve to a scene and the name to non-null text, otherwise the result is null.
EValue* HoScriptContext::resolveSceneObject(EValueSceneObject* object, bool) {
  if (!object) return nullptr;
  EValue* sceneRef = resolveValue(&object->scene, false);
  EValue* nameRef = resolveValue(&object->name, false);
  if (!sceneRef || sceneRef->kind != EValueKind::Scene || !nameRef || nameRef->kind != EValueKind::Text ||
      !nameRef->text)
    return nullptr;
  HoScene* target = sceneRef->asScene();
  // The context's own scene is served by this context, also when it has no scene object.
  HoScriptContext* where = target == scene ? this : (target ? target->getScriptContext() : nullptr);
  const char* name = scriptIntern(nameRef->text);
  switch (object->wanted) {
    // Elements and groups are only found, never made, while functions, tasks, signals and
    // variables are created in the target context when absent. A scene with no script context
    // gives null for the latter four.
    case EValueKind::Element: {
      ESceneElement* element = target ? target->findElement(name) : nullptr;
      if (!element) return nullptr;
      element->markChanged();
      return element->getValue();
    }
    case EValueKind::Group: {
      ESceneGroup* group = target ? target->findGroup(name) : nullptr;
      return group ? group->getValue() : nullptr;
    }
    case EValueKind::Function: return where ? &where->getFunction(name)->ownValue : nullptr;
    case EValueKind::Task: return where ? &where->getTask(name)->ownValue : nullptr;
    case EValueKind::Signal: return where ? &where->getSignal(name)->ownValue : nullptr;
    case EValueKind::Variable: {
      HoScriptVariable* variable = where ? where->getVariable(name) : nullptr;
      return variable ? variable->value : nullptr;
    }
    default: return nullptr;
  }
}

// ---- text form ----------------------------------------------------------------------------------

namespace {

void appendf(std::string& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Each piece is formatted into 256 bytes and cut there.
void appendf(std::string& buffer, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  buffer += text;
}

void appendName(std::string& buffer, const char* name) {
  if (name) buffer += name;
}

}  // namespace

void HoScriptContext::valueToText(const EValue* value, std::string& buffer) {
  if (!value) return;
  switch (value->kind) {
    case EValueKind::None: buffer += '?'; break;
    case EValueKind::Number: {
      // Numbers show two decimals unless their hundredths round to a whole number: 2.5 gives
      // "2.50", 3.0 gives "3", 2.999 is 300 hundredths and gives "3", and -2.5 gives "-2.50".
      float x = value->number;
      if (roundToInt(x * 100.0f) % 100 != 0)
        appendf(buffer, "%.2f", x);
      else
        appendf(buffer, "%d", roundToInt(x));
      break;
    }
    case EValueKind::Text: appendName(buffer, value->text); break;
    // An element reads "$scene:name", using the scene it belongs to; a null element shows only
    // "$".
    case EValueKind::Element: {
      buffer += '$';
      if (ESceneElement* element = value->asElement()) {
        HoScene* owner = element->getScene();
        appendName(buffer, owner ? owner->getName() : nullptr);
        buffer += ':';
        appendName(buffer, element->getName());
      }
      break;
    }
    case EValueKind::Group:
      buffer += "$$";
      if (ESceneGroup* group = value->asGroup()) appendName(buffer, group->getName());
      break;
    case EValueKind::Scene:
      buffer += "c'";
      if (HoScene* target = value->asScene()) appendName(buffer, target->getName());
      break;
    case EValueKind::InventoryItem:
      buffer += '^';
      if (EInventoryItem* item = value->asInventoryItem()) appendName(buffer, item->getName());
      break;
    case EValueKind::Sound:
      buffer += "s'";
      if (HoSound* sound = value->asSound()) appendName(buffer, sound->name);
      break;
    // Functions, tasks and signals carry the scene name of their owning context, which is empty
    // for a context without a scene, as in "&:on_escape".
    case EValueKind::Function:
      buffer += '&';
      if (HoScriptFunction* function = value->asFunction()) {
        buffer += function->owner->sceneName();
        buffer += ':';
        appendName(buffer, function->name);
      }
      break;
    case EValueKind::Task:
      buffer += '@';
      if (HoScriptTask* task = value->asTask()) {
        buffer += task->owner->sceneName();
        buffer += ':';
        appendName(buffer, task->name);
      }
      break;
    case EValueKind::Signal:
      buffer += '!';
      if (HoScriptSignal* signal = value->asSignal()) {
        buffer += signal->owner->sceneName();
        buffer += ':';
        appendName(buffer, signal->name);
      }
      break;
    // A variable shows its value, not its name.
    case EValueKind::Variable:
      if (HoScriptVariable* variable = value->asVariable()) valueToText(variable->value, buffer);
      break;
    case EValueKind::Object:
      if (HoScriptObject* object = value->asObject()) {
        appendf(buffer, "Object: %.199s", object->name ? object->name : "");
        // The value is shown unless it is None or still the object's self-pointer, which would
        // print the object again.
        if (!object->value.isNone() && !(object->value.kind == EValueKind::Object && object->value.pointer == object)) {
          buffer += " Value: ";
          valueToText(&object->value, buffer);
        }
      }
      break;
    case EValueKind::Time: appendf(buffer, "%llu", static_cast<unsigned long long>(value->time)); break;
    default: break;
  }
}

// ---- loading and parsing ------------------------------------------------------------------------

void HoScriptContext::loadScripts() {
  // Files are read into the top-level block in this order: common_pre always, then one file per
  // kind flag of the scene, then the scene's own folder/localName.script, then common_post.
  // Commands from later files follow those of earlier ones. A context without a scene reads only
  // common_pre and common_post.
  uint32_t flags = scene ? scene->getKindFlags() : 0;
  struct Common {
    const char* path;
    const char* displayName;
    bool wanted;
  };
  bool zoomZone = flags & kSceneZoomZone;
  // Hidden-object scenes take common_mho in a zoom zone and common_ho otherwise, never both.
  bool hiddenObject = flags & kSceneHiddenObject;
  const Common before[] = {
      {"data/scripts/common_pre.script", "common_pre", true},
      {"data/scripts/common_gameplay.script", "common_gameplay", (flags & kSceneGameplay) != 0},
      {"data/scripts/common_zz.script", "common_zz", zoomZone},
      {"data/scripts/common_mg.script", "common_mg", (flags & kSceneMiniGame) != 0},
      {"data/scripts/common_mho.script", "common_mho", hiddenObject && zoomZone},
      {"data/scripts/common_ho.script", "common_ho", hiddenObject && !zoomZone},
      {"data/scripts/common_iho.script", "common_iho", (flags & kSceneInteractiveHiddenObject) != 0},
      {"data/scripts/common_kho.script", "common_kho", (flags & kSceneKho) != 0},
      {"data/scripts/common_dia.script", "common_dia", (flags & kSceneDialogue) != 0},
  };
  for (const Common& common : before)
    if (common.wanted) loadScriptFile(common.path, topLevelBlock, common.displayName);
  if (scene) {
    char path[260];
    const char* folder = scene->getFolder();
    const char* localName = scene->getLocalName();
    int length = std::snprintf(path, sizeof path, "%s/%s.script", folder ? folder : "", localName ? localName : "");
    // A path that does not fit in 260 bytes means the scene's own script is skipped.
    if (length > 0 && length < static_cast<int>(sizeof path)) loadScriptFile(path, topLevelBlock, sceneName());
  }
  loadScriptFile("data/scripts/common_post.script", topLevelBlock, "common_post");
}

namespace {

// One file as first read; found stays false for a missing file so that it is not looked up again.
struct KeptScriptFile {
  bool found = false;
  std::unique_ptr<char[]> text;  // ends in NUL
  uint32_t size = 0;
};
// Held per thread, and only while the HoScriptFileReuse that created it lives; null otherwise.
thread_local std::unordered_map<std::string, KeptScriptFile>* t_keptScriptFiles = nullptr;

// The script file at the data-relative path as kept by the live HoScriptFileReuse (read now when it is
// not kept yet); null when none lives.
const KeptScriptFile* keptScriptFile(const char* path) {
  if (!t_keptScriptFiles) return nullptr;
  // The first request for a path reads the file and keeps the result, found or not. The entry then
  // holds the text, and the buffer's pointer is cleared so the buffer no longer refers to it.
  auto [at, added] = t_keptScriptFiles->try_emplace(path);
  if (added) {
    EFileBuffer file;
    at->second.found = file.load(path);
    at->second.size = file.size;
    at->second.text.reset(file.data);
    file.data = nullptr;
  }
  return &at->second;
}

}  // namespace

// Only the outermost instance on a thread creates the map and later frees it. Nested instances
// share it and do nothing on destruction, so texts stay kept until the outermost one ends.
HoScriptFileReuse::HoScriptFileReuse() : owner(t_keptScriptFiles == nullptr) {
  if (owner) t_keptScriptFiles = new std::unordered_map<std::string, KeptScriptFile>();
}

HoScriptFileReuse::~HoScriptFileReuse() {
  if (!owner) return;
  delete t_keptScriptFiles;
  t_keptScriptFiles = nullptr;
}

// A missing file is skipped without a report. Kept text is read from the map; otherwise it is read
// from a buffer that lives only for this call.
void HoScriptContext::loadScriptFile(const char* path, HoScriptBlock* block, const char* displayName) {
  EFileBuffer file;
  const char* text = nullptr;
  if (const KeptScriptFile* kept = keptScriptFile(path)) {
    if (!kept->found) return;
    text = kept->text.get();
  } else {
    if (!file.load(path)) return;
    text = file.data;
  }
  // With no file being read, the include count and byte total start again, so the limits apply per
  // top-level file.
  if (includeFiles.count == 0) {
    includeCount = 0;
    includedBytes = 0;
  }
  const char* slash = std::strrchr(path, '/');
  // The folder and path are pushed for the compile, so includes given by relative name look in
  // this folder and reportError names this file. Both are popped afterwards.
  includeFolders.add(internPart(path, slash ? slash - path : 0));
  includeFiles.add(internPart(path, std::strlen(path)));
  compileText(text, block, displayName, false);
  includeFiles.removeAt(includeFiles.count - 1);
  includeFolders.removeAt(includeFolders.count - 1);
}

// An include of a file being read would never end; depth, count and size are bounded so that a small file
// cannot make the compiler read without end.
bool HoScriptContext::includeAllowed(const char* path, const char* displayName, int line) {
  const char* reason = nullptr;
  // A path already on the stack of files being read is refused.
  for (int i = 0; i < includeFiles.count && !reason; i++)
    if (std::strcmp(includeFiles[i], path) == 0) reason = "Include of a file being read";
  // Where loadScriptFile reads it from.
  bool found = false;
  uint64_t size = 0;
  if (!reason) {
    // The size is taken from wherever loadScriptFile will read the file: the kept text while a
    // reuse object is live, otherwise the resource.
    if (const KeptScriptFile* kept = keptScriptFile(path)) {
      found = kept->found;
      size = kept->size;
    } else {
      KResourceInfo info;
      char full[260];
      found = queryResource(makeDataPath(path, full), &info) && !info.isFolder;
      size = info.size;
    }
  }
  // A missing file is refused with a warning only, not an error, so the error flag stays down.
  if (!reason && !found) {
    // A missing file is skipped, with a warning.
    const char* inScene = sceneName();
    logWarning("Warning: script %s, line %d: include finds no file %.200s%s%s", displayName ? displayName : "<console>",
               line, path, inScene && *inScene ? " in scene " : "", inScene ? inScene : "");
    return false;
  }
  // Depth counts every level. Count and total size count only includes made from within a file,
  // and they are added only when the include is allowed.
  const bool inFile = includeFiles.count > 0;
  if (!reason && includeFiles.count >= kMaxIncludeDepth) reason = "Includes nested too deeply";
  if (!reason && inFile && (includeCount >= kMaxIncludes || includedBytes + size > kMaxIncludedBytes))
    reason = "Too much included";
  if (!reason) {
    if (inFile) {
      includeCount++;
      includedBytes += size;
    }
    return true;
  }
  reportErrorf(displayName, line, "%s: %.200s", reason, path);
  return false;
}

void HoScriptContext::compileText(const char* text, HoScriptBlock* block, const char* displayName, bool prepend) {
  EBlockTokenizer tokenizer(text ? text : "");
  // Commands keep the name for reports made when they run.
  if (displayName) displayName = scriptIntern(displayName);
  // At the top level, parseBlock returns only at the end of the text or after a '}' with no
  // matching '{'. In the second case the rest is not parsed, and the first remaining token is
  // reported at its line; empty tokens, which end lines, are passed over.
  parseBlock(&tokenizer, block, displayName, false, prepend);
  while (tokenizer.next()) {
    if (!tokenizer.current) continue;
    reportError("Parsing stopped!", nullptr, tokenizer.lines->lineNumber);
    break;
  }
}

namespace {

// Skips the rest of the current line.
void skipLine(EBlockTokenizer* tokenizer) {
  // A null token ends a line, so this stops after the line's last word.
  while (tokenizer->next() && tokenizer->current) {
  }
}

// Skips a block whose '{' was just read, with the blocks inside it, up to its matching '}' or the end.
void skipBlock(EBlockTokenizer* tokenizer) {
  // Comments inside the block are skipped, so braces written after ';' are not counted.
  int open = 1;
  while (open > 0 && tokenizer->next()) {
    const char* token = tokenizer->current;
    if (!token) continue;
    if (token[0] == ';')
      skipLine(tokenizer);
    else if (token[0] == '{')
      open++;
    else if (token[0] == '}')
      open--;
  }
}

// The first block position ('b', or 'B' for a block with its own frame) at or after from; -1 when
// there is none.
int firstBlockPosition(const HoScriptCommandDescription* row, int from) {
  for (int p = from; p < row->signatureLength; p++)
    if (row->signature[p] == 'b' || row->signature[p] == 'B') return p;
  return -1;
}

// The data path of an included script.
bool includePath(const char* name, const EArray<const char*, 0>& folders, char* path, size_t size) {
  // Names containing a '/' are taken from data/, and a name containing a '.' that is read from
  // within a file sits beside that file. Anything else becomes data/scripts/name.script, so
  // "doors" gives data/scripts/doors.script. Returns false when the path does not fit.
  int length;
  if (std::strchr(name, '/'))
    length = std::snprintf(path, size, "data/%s", name);
  else if (folders.count > 0 && std::strchr(name, '.'))
    length = std::snprintf(path, size, "%s/%s", folders[folders.count - 1], name);
  else
    length = std::snprintf(path, size, "data/scripts/%s.script", name);
  return length > 0 && static_cast<size_t>(length) < size;
}

}  // namespace

// Reads commands one line at a time into the block. Returns true when the block ends at a '}', or
// when a nested block reaches the end of the text (which is reported). Returns false when a
// top-level block reaches the end of the text. depth counts nesting up to kMaxBlockDepth, and
// openLine is the line of the '{' named in the error.
bool HoScriptContext::parseBlock(EBlockTokenizer* tokenizer, HoScriptBlock* block, const char* displayName,
                                 bool nested, bool prepend, int depth, int openLine) {
  for (;;) {
    if (!tokenizer->next()) {
      if (!nested) return false;
      if (openLine > 0)
        reportErrorf(displayName, tokenizer->lines->lineNumber, "Expected } (the block opened at line %d)", openLine);
      else
        reportError("Expected }", displayName, tokenizer->lines->lineNumber);
      return true;
    }
    const char* word = tokenizer->current;
    // Empty tokens mark the line ends between commands.
    if (!word) continue;
    if (word[0] == ';') {
      skipLine(tokenizer);
      continue;
    }
    bool closed = word[0] == '}';
    if (!closed) {
      const char* interned = scriptLookup(word);
      HoScriptCommandDescription* row = interned ? findCommandDescription(interned) : nullptr;
      HoScriptCommand* command = nullptr;
      if (row) {
        command = newCommand(row);
        command->displayName = displayName;
        command->line = tokenizer->lines->lineNumber;
        // Include commands are not kept in the block: once the line is read, the included file is
        // compiled into this block at their place.
        if (row->kind != kCommandInclude) {
          if (prepend) {
            block->commands.insertAt(0);
            block->commands[0] = command;
          } else {
            block->commands.add(command);
          }
        }
      } else if (std::strcmp(word, "?") != 0 && std::strcmp(word, "on_completed") != 0) {
        reportErrorf(displayName, tokenizer->lines->lineNumber, "Unknown command - %.80s", word);
      }

      int p = 0;
      while (tokenizer->next()) {
        const char* token = tokenizer->current;
        if (!token) break;
        // A '}' ends both the command's line and this block.
        if (token[0] == '}') {
          closed = true;
          break;
        }
        if (token[0] == ';') {
          skipLine(tokenizer);
          break;
        }
        // Past the depth limit the whole block is skipped after the report, so nothing in it is
        // compiled.
        if (token[0] == '{' && depth >= kMaxBlockDepth) {
          reportError("Blocks nested too deeply", displayName, tokenizer->lines->lineNumber);
          skipBlock(tokenizer);
          continue;
        }
        if (token[0] == '{') {
          // A '{' fills the next block position at or after the current one, and parameters after
          // it continue from there. A block where the signature has no block position is reported
          // but still parsed into a block that nothing refers to, so its words are consumed.
          int position = command ? firstBlockPosition(row, p) : -1;
          if (command && position < 0) reportError("Block is not expected here", displayName, tokenizer->lines->lineNumber);
          HoScriptBlock* inner = newBlock(position >= 0 && row->signature[position] == 'B');
          if (position >= 0) {
            command->parameters[position].setPointer(EValueKind::Block, inner);
            p = position + 1;
          }
          parseBlock(tokenizer, inner, displayName, true, false, depth + 1, tokenizer->lines->lineNumber);
          continue;
        }
        if (!command) continue;
        // Each extra word is reported separately.
        if (p >= row->signatureLength) {
          reportError("Too many parameters", displayName, tokenizer->lines->lineNumber);
          continue;
        }
        const char* interned = scriptIntern(token);
        // 'X' positions keep their word as text; all other positions hold a Name that the compile
        // pass resolves by signature letter.
        if (row->signature[p] == 'X')
          command->parameters[p].setText(interned);
        else
          command->parameters[p].setPointer(EValueKind::Name, interned);
        p++;
      }

      // Only a name word is included, and the path and limits are checked before loading.
      if (command && row->kind == kCommandInclude && command->parameters[0].kind == EValueKind::Name) {
        char path[260];
        const char* name = command->parameters[0].text;
        if (includePath(name, includeFolders, path, sizeof path) &&
            includeAllowed(path, displayName, tokenizer->lines->lineNumber))
          loadScriptFile(path, block, name);
      }
      if (!closed) continue;
    }
    // A '}' at the top level has no '{' of its own.
    if (nested) return true;
    reportError("Found } without matching {", displayName, tokenizer->lines->lineNumber);
    return true;
  }
}

// ---- compile and declaration passes -------------------------------------------------------------

namespace {

void setSceneVariable(HoScriptContext* global, const char* name, HoScene* value) {
  global->getVariable(name)->value->setPointer(EValueKind::Scene, value);
}

}  // namespace

// The active scene's owner is the main scene, and the main scene's owner is the root; each falls
// back to the scene below when it has no owner. Scene A owned by B, which is owned by C, gives
// active A, main B and root C, while an A without an owner is all three. The values go to the
// shared state and to "##active_scene", "##main_scene" and "##root_scene" of the global context.
void HoScriptContext::setCompilingScenes(HoScene* active) {
  HoScene* mainScene = active ? active->getOwnerScene() : nullptr;
  if (!mainScene) mainScene = active;
  HoScene* rootScene = mainScene ? mainScene->getOwnerScene() : nullptr;
  if (!rootScene) rootScene = mainScene;
  HoScriptContext* global = globalContext();
  m_state->activeScene = active;
  m_state->mainScene = mainScene;
  m_state->rootScene = rootScene;
  setSceneVariable(global, "##active_scene", active);
  setSceneVariable(global, "##main_scene", mainScene);
  setSceneVariable(global, "##root_scene", rootScene);
}

void HoScriptContext::compileScripts() {
  // All words are compiled before any declaration, because declarations resolve compiled
  // parameters; the scenes are set only for the duration of both passes.
  setCompilingScenes(scene);
  topLevelBlock->compile(this);
  topLevelBlock->declare(this, nullptr);
  setCompilingScenes(nullptr);
}

void HoScriptBlock::compile(HoScriptContext* context) {
  for (int i = 0; i < commands.count; i++) {
    // currentCommand names the command in errors raised while compiling it, such as array range
    // reports.
    context->currentCommand = commands[i];
    commands[i]->compile(context);
  }
  context->currentCommand = nullptr;
}

void HoScriptCommand::compile(HoScriptContext* context) {
  for (int p = 0; p < description->signatureLength; p++) {
    EValue* slot = &parameters[p];
    // None cells are positions the line left empty.
    if (slot->isNone()) continue;
    char letter = description->signature[p];
    if ((letter == 'b' || letter == 'B') && slot->kind == EValueKind::Block) {
      HoScriptBlock* block = slot->asBlock();
      HoScriptState* state = context->state();
      HoScriptBlock* savedBlock = state->currentBlock;
      // While a 'B' block compiles it is the current block, so '%' words inside it create locals
      // in its frame.
      if (letter == 'B') {
        state->currentBlock = block;
        // For a function definition, formal parameters at 'X' positions become locals of the body
        // frame. Text not starting with '%' is reported and stays text.
        if (description->kind == kCommandFunction) {
          for (int q = 0; q < description->signatureLength; q++) {
            EValue* formal = &parameters[q];
            if (description->signature[q] != 'X' || formal->kind != EValueKind::Text) continue;
            if (formal->text[0] == '%') {
              HoScriptVariable* variable = context->getVariable(formal->text);
              if (variable) formal->setPointer(EValueKind::Variable, variable);
            } else {
              context->reportErrorf(nullptr, 0, "Formal function parameters must start with %% - %s", formal->text);
            }
          }
        }
      }
      block->compile(context);
      // The inner compile leaves currentCommand null, so it is set back to this command before the
      // remaining parameters are compiled.
      context->currentCommand = this;
      state->currentBlock = savedBlock;
      continue;
    }
    if (slot->kind != EValueKind::Name) continue;
    const char* word = slot->text;
    context->compileValue(letter, word, slot);
    // Scene and inventory words that found nothing are listed in unresolvedWords with their
    // command, position and word.
    if ((slot->kind == EValueKind::Scene || slot->kind == EValueKind::InventoryItem) && !slot->pointer && word && *word)
      context->unresolvedWords.push_back({this, p, word});
  }
  // A description's specialise may replace the handler once the parameters are compiled; a null
  // result keeps the current handler.
  if (description->specialise)
    if (HoScriptHandler picked = description->specialise(this)) handler = picked;
}

void HoScriptBlock::declare(HoScriptContext* context, HoScriptTask* parentTask) {
  // Commands are declared with the parent task as the current task, so "#@" and "#$" name it while
  // they declare.
  context->setCurrentTask(parentTask);
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* command = commands[i];
    context->currentCommand = command;
    switch (command->description->kind) {
      case kCommandFunction: context->declareFunction(command, parentTask); break;
      // Tasks are declared only at the top level; task commands inside a task are passed over
      // here.
      case kCommandTask:
        if (!parentTask) context->declareTask(command);
        break;
      case kCommandElementEvent:
        // Element events need a parent task, and plain commands cannot stand at the top level.
        if (!parentTask) context->reportErrorf(nullptr, 0, "%s outside of task/action block", command->description->name);
        break;
      case kCommandPlain:
        context->reportErrorf(nullptr, 0, "%s cannot be used as root command", command->description->name);
        break;
      default: break;
    }
  }
  context->currentCommand = nullptr;
  context->setCurrentTask(nullptr);
}

void HoScriptContext::bindFunction(HoScriptFunction* function, HoScriptCommand* command, HoScriptTask* task) {
  function->definingCommand = command;
  function->task = task;
  // isDefined holds 1 once a definition is bound; records made only by getFunction keep whatever
  // value they had.
  function->isDefined.setNumber(1.0f);
}

void HoScriptContext::declareFunction(HoScriptCommand* command, HoScriptTask* parentTask) {
  EValue* first = &command->parameters[0];
  // A plain first parameter must resolve to a function. A None one declares nothing, and anything
  // else is reported.
  if (first->kind != EValueKind::Property) {
    EValue* resolved = resolveValue(first, false);
    if (!resolved || resolved->isNone()) return;
    if (resolved->kind == EValueKind::Function && resolved->pointer)
      bindFunction(resolved->asFunction(), command, parentTask);
    else
      reportError("Invalid function declaration", nullptr, 0);
    return;
  }
  // A property names a task function "@task.member" or an item function "^item.member"; inside a
  // task, the object part must be empty (".member").
  EValueProperty* property = static_cast<EValueProperty*>(first->pointer);
  const char* member = property->member;
  if (!member || member[0] == '\0') {
    reportError("Invalid property of task-function", nullptr, 0);
    return;
  }
  HoScriptTask* task = parentTask;
  if (task) {
    if (!property->object.isNone()) {
      reportError("Task-function inside task should be named .function-name", nullptr, 0);
      return;
    }
  } else {
    EValue* object = resolveValue(&property->object, false);
    if (object && object->kind == EValueKind::InventoryItem) {
      EInventoryItem* item = object->asInventoryItem();
      // An item function needs the member to exist already, and the member receives the function's
      // value.
      EValue* storage = item ? item->getPropertyAddress(member, false) : nullptr;
      if (!storage) return;
      std::string name = std::string("^") + (item->getName() ? item->getName() : "") + "." + member;
      // Function names are cut at 127 characters.
      HoScriptFunction* function = getFunction(name.substr(0, 127).c_str());
      bindFunction(function, command, nullptr);
      *storage = function->ownValue;
      return;
    }
    if (!object || object->kind != EValueKind::Task || !object->pointer) {
      reportError("Invalid task of task-function", nullptr, 0);
      return;
    }
    task = object->asTask();
  }
  std::string name = std::string("@") + (task->name ? task->name : "") + "." + member;
  HoScriptFunction* function = getFunction(name.substr(0, 127).c_str());
  bindFunction(function, command, task);
  // The task's member takes the function's value.
  task->setProperty(member, function->ownValue);
}

void HoScriptContext::declareTask(HoScriptCommand* command) {
  EValue* first = &command->parameters[0];
  HoScriptTask* task = nullptr;
  // The first parameter is either a task or text naming one; in the text case the task is created
  // and the parameter rebound to it.
  if (first->kind == EValueKind::Task) {
    task = first->asTask();
  } else if (first->kind == EValueKind::Text && first->text) {
    task = getTask(first->text);
    first->setPointer(EValueKind::Task, task);
  }
  if (!task) return;
  // Only the "task" command sets isTask; other task-kind commands leave it as it is.
  if (command->description->name == HoBuiltinNames::task) task->isTask = 1;
  // A second declaration of the same task is reported, and its body is not declared.
  if (task->declaringCommand) {
    reportErrorf(nullptr, 0, "Duplicate task declaration: %s:%s", sceneName(), task->name);
    return;
  }
  task->declaringCommand = command;
  task->state = kTaskDisabled;

  HoScriptBlock* body = command->parameters[2].asBlock();
  EValue* second = &command->parameters[1];
  // Without a bound variable, the body is declared once for the task itself.
  if (second->kind != EValueKind::Variable) {
    if (body) body->declare(this, task);
    return;
  }
  EValue* bound = resolveValue(second, false);
  if (!bound) return;
  // A variable holding an element binds the task to that element.
  if (bound->kind == EValueKind::Element) {
    task->setElement(bound->asElement());
    if (body) body->declare(this, task);
    return;
  }
  // A variable holding an array makes one sub-task per element, named "task_element" and cut at
  // 259 characters. Elements of arrays one level down count too, and entries of other kinds are
  // passed over. Each sub-task has an empty record name, keeps its name in nameValue, copies
  // isTask, and has the body declared with itself as parent.
  EValueArray* elements = bound->getArray();
  if (!elements) return;
  auto makeSubTask = [&](ESceneElement* element) {
    if (!element) return;
    const char* elementName = element->getName();
    std::string name = std::string(task->name ? task->name : "") + "_" + (elementName ? elementName : "");
    HoScriptTask* sub = taskPool.allocate();
    sub->init(this, scriptIntern(""));
    sub->nameValue.setText(scriptIntern(name.substr(0, 259).c_str()));
    sub->parent = task;
    sub->isTask = task->isTask;
    sub->setElement(element);
    sub->state = kTaskDisabled;
    task->subTasks.add(sub);
    if (body) body->declare(this, sub);
  };
  for (int i = 0; i < elements->count; i++) {
    EValue* entry = (*elements)[i];
    if (!entry) continue;
    if (entry->kind == EValueKind::Element) {
      makeSubTask(entry->asElement());
    } else if (EValueArray* inner = entry->getArray()) {
      for (int j = 0; j < inner->count; j++)
        if ((*inner)[j] && (*inner)[j]->kind == EValueKind::Element) makeSubTask((*inner)[j]->asElement());
    }
  }
}

// ---- sounds held by scripts ---------------------------------------------------------------------

bool HoScriptContext::deferredSoundLoading() {
  // Loading is deferred when the game says so or when "#runtime_loading" is 1; the variable is
  // only looked up, never created.
  if (HoGameInfo::isRuntimeSoundLoading()) return true;
  HoScriptVariable* runtime = findVariable(scriptLookup("#runtime_loading"));
  return runtime && isNumberOne(runtime->value);
}

void HoScriptContext::acquireSound(HoSound* sound) {
  HoResourceManager* manager = currentResourceManager();
  if (!sound || !manager) return;
  // In deferred mode, a sound already held by scripts and in use is neither acquired nor listed
  // again.
  if (deferredSoundLoading()) {
    if (sound->isHeldByScripts() && sound->useCount > 0) return;
    manager->acquire(sound);
    sound->setHeldByScripts(true);
  } else {
    // Otherwise every acquisition is listed, so each one gets its own release.
    manager->acquire(sound);
  }
  acquiredSounds.add(sound);
}

void HoScriptContext::releaseSound(HoSound* sound) {
  HoResourceManager* manager = currentResourceManager();
  // Only a sound found in the list is released, and only while it has users.
  if (!sound || !manager || !acquiredSounds.removeValue(sound)) return;
  if (sound->useCount > 0) manager->release(sound);
}

void HoScriptContext::releaseSounds() {
  HoResourceManager* manager = currentResourceManager();
  bool deferred = deferredSoundLoading();
  // Every listed acquisition is released and, in deferred mode, its held mark is dropped; the list
  // is then freed.
  for (int i = 0; i < acquiredSounds.count; i++) {
    HoSound* sound = acquiredSounds[i];
    if (manager && sound->useCount > 0) manager->release(sound);
    if (deferred) sound->setHeldByScripts(false);
  }
  acquiredSounds.freeStorage();
}

void HoScriptBlock::preloadSounds(HoScriptContext* context) {
  // Nothing is preloaded in deferred mode; otherwise every sound parameter of the block and its
  // nested blocks is acquired.
  if (context->deferredSoundLoading()) return;
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* command = commands[i];
    for (int p = 0; p < command->parameterCount(); p++) {
      EValue* slot = &command->parameters[p];
      if (HoSound* sound = slot->asSound()) context->acquireSound(sound);
      if (HoScriptBlock* inner = slot->asBlock()) inner->preloadSounds(context);
    }
  }
}

// ---- function references across scene trees -----------------------------------------------------

void HoScriptContext::detachFunctionReferences(HoScriptBlock* block, HoScene* unloaded) {
  // Function cells that point into the scene tree being unloaded (the same root scene) are
  // detached. Each one gets a link in this scene's list holding the cell, the function's scene and
  // its name, and the cell holds the link's index as a number until it is rebound.
  if (!block || !unloaded || !scene) return;
  EArray<HoScene::ReferenceLink*, 0>* links = scene->getReferenceLinks();
  HoScene* root = unloaded->getRootScene();
  for (int i = 0; i < block->commands.count; i++) {
    HoScriptCommand* command = block->commands[i];
    for (int p = 0; p < command->parameterCount(); p++) {
      EValue* slot = &command->parameters[p];
      if (HoScriptBlock* inner = slot->asBlock()) {
        detachFunctionReferences(inner, unloaded);
        continue;
      }
      HoScriptFunction* function = slot->asFunction();
      if (!function || !links) continue;
      HoScene* functionScene = function->owner ? function->owner->scene : nullptr;
      if (!functionScene || functionScene->getRootScene() != root) continue;
      links->add(new HoScene::ReferenceLink{slot, functionScene, function->name});
      // The third link added, for example, makes the cell read 2.
      slot->setNumber(static_cast<float>(links->count - 1));
    }
  }
}

// Links in any loaded scene that refer to this context's scene have their cell pointed at this
// context's function of that name, which is created when absent. The link is then removed and
// freed.
void HoScriptContext::rebindFunctionReferences() {
  EArray<HoScene*, 0>* loaded =
      owner && scene ? owner->getLoadedScenes() : nullptr;
  if (!loaded) return;
  for (int i = 0; i < loaded->count; i++) {
    EArray<HoScene::ReferenceLink*, 0>* links = (*loaded)[i] ? (*loaded)[i]->getReferenceLinks() : nullptr;
    if (!links) continue;
    // Walking backwards keeps removeAt from skipping the entry after a removed one.
    for (int j = links->count - 1; j >= 0; j--) {
      HoScene::ReferenceLink* link = (*links)[j];
      if (!link || link->scene != scene) continue;
      link->slot->setPointer(EValueKind::Function, getFunction(link->name));
      links->removeAt(j);
      delete link;
    }
  }
}
