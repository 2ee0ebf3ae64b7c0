// The script host of one scene: compiled scripts, named variables, functions, tasks, signals and
// objects, and the pools they come from. The global script scene's context holds the global names.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "core/ENamedIndex.h"
#include "core/EProducer.h"
#include "core/EValue.h"
#include "core/HoScriptVariable.h"
#include "script/EValueIndexing.h"
#include "script/EValueProperty.h"
#include "script/EValueSceneObject.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptObject.h"
#include "script/HoScriptSignal.h"
#include "script/HoScriptState.h"
#include "script/HoScriptTask.h"

class EContent;
class HoScriptClosure;
class EBlockTokenizer;

// True when the text begins with a digit, or with '-' followed by a digit.
bool isNumberToken(const char* text);
// The number of a numeric token: digits, '.', '-' anywhere, 'f' (x 0.1) and 't' (x 0.01) anywhere.
float parseNumberToken(const char* text);

// While one lives, the script files that compiles on this thread read are each read once and kept, found
// or not: a content's load includes the same files in many generated tasks. A guard made while another
// lives on the same thread adds nothing.
class HoScriptFileReuse {
 public:
  HoScriptFileReuse();
  ~HoScriptFileReuse();
  HoScriptFileReuse(const HoScriptFileReuse&) = delete;
  HoScriptFileReuse& operator=(const HoScriptFileReuse&) = delete;

 private:
  bool owner;
};

class HoScriptContext {
 public:
  // `state` is the content's shared script state; a context without a content keeps its own and is its
  // own global context.
  HoScriptContext(EContent* owner, HoScene* scene, HoScriptState* state = nullptr);
  ~HoScriptContext();
  HoScriptContext(const HoScriptContext&) = delete;
  HoScriptContext& operator=(const HoScriptContext&) = delete;

  // Named records, found or created.
  HoScriptVariable* getVariable(const char* name, EValue* presetCell = nullptr);
  // The variable of `variables` with that interned name, or null (for a null name too: every variable is
  // named); creates none.
  HoScriptVariable* findVariable(const char* internedName) {
    return internedName ? variableIndex.find(variables, internedName) : nullptr;
  }
  HoScriptFunction* getFunction(const char* name);
  HoScriptTask* getTask(const char* name);
  HoScriptSignal* getSignal(const char* name);
  HoScriptObject* getObject(const char* name);
  HoScriptObject* newAnonymousObject();

  // Parameter words to values, and values to their storage.
  void resolveName(char letter, const char* token, EValue* out);
  void compileValue(char letter, const char* token, EValue* out);
  EValue* resolveValue(EValue* value, bool forWrite) {
    // Variables and plain constants are the common case of every command.
    if (value && value->kind == EValueKind::Variable) {
      HoScriptVariable* variable = static_cast<HoScriptVariable*>(value->pointer);
      return variable ? variable->value : nullptr;
    }
    if (value && !forWrite && static_cast<int32_t>(value->kind) < static_cast<int32_t>(EValueKind::Variable))
      return value;
    return resolveAccess(value, forWrite);
  }
  void valueToText(const EValue* value, std::string& buffer);

  // Loading and compiling.
  void loadScripts();
  // loadScripts for the scene-tree walk, which reaches contexts through a member pointer.
  void loadScriptsThunk() { loadScripts(); }
  void loadScriptFile(const char* path, HoScriptBlock* block, const char* displayName);
  void compileText(const char* text, HoScriptBlock* block, const char* displayName, bool prepend);
  bool parseBlock(EBlockTokenizer* tokenizer, HoScriptBlock* block, const char* displayName, bool nested,
                  bool prepend, int depth = 0, int openLine = 0);
  void compileScripts();

  // Runtime: after compileScripts, once.
  void runInitBlocks();
  // The passes of one logic tick, in this order over every script in play.
  void updateTimedClosures();
  void updateSignals();
  void runFiredWaits();
  void runEventPass();
  void clearFiredSignals();
  // Runs every timed closure now, smallest countdown first (the scene is left or closed).
  void flushTimedClosures();
  // True while script work is pending: a blocking timed closure, a wait, an awaited signal, or a task
  // with pending closures.
  bool isBusy();

  // Sounds the scripts hold a use of.
  void acquireSound(HoSound* sound);
  void releaseSound(HoSound* sound);
  void releaseSounds();
  bool deferredSoundLoading();

  // Function parameters pointing into a scene tree that unloads become deferred references of this
  // context's scene; they are bound again when the tree's scripts are loaded.
  void detachFunctionReferences(HoScriptBlock* block, HoScene* unloadedScene);
  void rebindFunctionReferences();

  // "Error in script %s, line %d: " or "Error: ", then the message, to the error hook; sets the error flag.
  void reportError(const char* message, const char* displayName, int line);
  void reportErrorf(const char* displayName, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // Hands a text to the error hook: the callback gets it, and it is logged, when one is installed and
  // its level is not negative.
  void toErrorHook(const char* text);

  // Shared state of the content.
  HoScriptState* state() { return m_state; }
  HoScriptContext* globalContext() { return m_state->globalContext ? m_state->globalContext : this; }
  void setCurrentTask(HoScriptTask* task);
  const char* sceneName() const;

  // Pools.
  EValue* allocateCells(int n) { return cellPool.allocate(n); }
  EValueArray* newArray() {
    EValueArray* array = arrayPool.allocate();
    return array;
  }
  HoScriptBlock* newBlock(bool withFrame);
  HoScriptCommand* newCommand(HoScriptCommandDescription* description);

  EContent* owner;
  HoScene* scene;
  EValue sceneValue;  // kind 6; the cell of "#scene"
  HoScriptBlock* topLevelBlock = nullptr;
  HoScriptCommand* currentCommand = nullptr;
  EArray<HoScriptClosure*, 0> timedClosures;
  EArray<HoScriptClosure*, 0> waitClosures;
  ENamedArray<HoScriptVariable*> variables;
  // Index of `variables` for the look-ups of getVariable and findVariable (a scene's load makes one or
  // more per element and per name in its script).
  ENamedIndex<HoScriptVariable> variableIndex;
  ENamedArray<HoScriptFunction*> functions;
  ENamedArray<HoScriptTask*> tasks;
  ENamedArray<HoScriptSignal*> signals;
  ENamedArray<HoScriptObject*> objects;
  HoScriptFunction* escapeFunction = nullptr;
  HoScriptFunction* dummyClickFunction = nullptr;
  EArray<HoSound*, 0> acquiredSounds;
  // Scene and inventory-item words of compiled commands that name nothing the content has (the command runs
  // as naming nothing); kept for the check.
  struct UnresolvedWord {
    HoScriptCommand* command;
    int parameter;
    const char* word;  // interned, as written
  };
  std::vector<UnresolvedWord> unresolvedWords;
  EArray<const char*, 0> includeFolders;
  // Paths of the script files being read (outermost first), and what the includes of the outermost file
  // have read so far: an include already on the stack, or beyond the limits, is refused.
  EArray<const char*, 0> includeFiles;
  int includeCount = 0;
  uint64_t includedBytes = 0;
  static constexpr int kMaxIncludeDepth = 16;
  static constexpr int kMaxIncludes = 256;
  static constexpr uint64_t kMaxIncludedBytes = 2u << 20;
  // Blocks nested deeper than this are refused (each level is a recursion of the parser and of every pass).
  static constexpr int kMaxBlockDepth = 100;

  EProducer<HoScriptObject> objectPool;
  EProducer<HoScriptCommand> commandPool;
  EProducer<HoScriptParameter> parameterPool;
  EProducer<HoScriptBlock> blockPool;
  EProducer<ENamedArray<HoScriptVariable*>> framePool;
  EProducer<HoScriptVariable> variablePool;
  EProducer<HoScriptFunction> functionPool;
  EProducer<HoScriptTask> taskPool;
  EProducer<HoScriptSignal> signalPool;
  EProducer<EValueIndexing> indexingPool;
  EProducer<EValueProperty> propertyPool;
  EProducer<EValueSceneObject> sceneObjectPool;
  EProducer<EValueArray> arrayPool;
  EProducer<EValue> cellPool;  // value cells of this context's variables, arrays and indexings

 private:
  EValue* resolveAccess(EValue* value, bool forWrite);
  void compileIndexing(char letter, const char* token, size_t length, EValue* out, bool* handled);
  void compileSceneObject(char letter, const char* token, const char* colons, EValue* out, bool* handled);
  void resolveVariable(const char* name, EValue* out);
  void resolveConfigurationValue(const char* key, EValue* out);
  void resolveProfileVariable(const char* name, EValue* out);
  EValue* resolveIndexing(EValueIndexing* indexing, bool forWrite);
  EValue* resolveProperty(EValueProperty* property, bool forWrite);
  EValue* resolveSceneObject(EValueSceneObject* object, bool forWrite);
  HoScriptContext* contextOfScene(const char* sceneName);
  bool includeAllowed(const char* path, const char* displayName, int line);
  void declareTask(HoScriptCommand* command);
  void declareFunction(HoScriptCommand* command, HoScriptTask* parentTask);
  void bindFunction(HoScriptFunction* function, HoScriptCommand* command, HoScriptTask* task);
  // Sets (or with null clears) the content's active, main and root scene and their global variables.
  void setCompilingScenes(HoScene* active);
  void bindTaskInfos();
  // Deletes the closures of the context's lists and detaches other closures from its records.
  void releaseClosures();

  HoScriptState m_ownState;
  HoScriptState* m_state;

  friend class HoScriptBlock;
  friend class HoScriptCommand;
};
