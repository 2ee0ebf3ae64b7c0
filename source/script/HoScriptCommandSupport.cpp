/*
 * Helpers shared by command handlers: the file a command came from, used in messages; a warning
 * for a parameter naming no scene element; a reader of the leading number in a text; the context
 * that owns a result variable; and lookups of defined global functions and game configuration
 * numbers.
 */
#include "script/HoScriptCommandsSupportScene.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoScriptVariable.h"
#include "platform/KSystem.h"
#include "script/EValueSceneObject.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptFunction.h"

std::string commandFilePath(HoScriptContext* context, HoScriptCommand* command) {
  const std::string shown = command->displayName ? command->displayName : "";
  HoScene* scene = context->scene;
  // A command from the current scene's own script maps to the scene's folder and file name with
  // ".script".
  if (scene && scene->fullName && shown == scene->fullName)
    return std::string(scene->folder ? scene->folder : "") + "/" + (scene->fileName ? scene->fileName : "") + ".script";
  // A name already ending in ".script" is returned as it is; it needs more than 7 characters, so
  // ".script" alone falls through.
  if (shown.size() > 7 && shown.compare(shown.size() - 7, 7, ".script") == 0) return shown;
  // Example: "inline intro" gives "data/scripts/intro.script".
  if (shown.rfind("inline ", 0) == 0) return "data/scripts/" + shown.substr(7) + ".script";
  if (shown.find('/') != std::string::npos) return "data/" + shown;
  if (shown.empty()) return "<console>";
  return "data/scripts/" + shown + ".script";
}

void reportMissingElement(HoScriptContext* context, HoScriptCommand* command, int p) {
  // A position past the signature reports nothing.
  if (p >= command->parameterCount()) return;
  const EValue& word = command->parameters[p];
  const char* named = nullptr;
  if (word.kind == EValueKind::Variable) {
    const HoScriptVariable* variable = word.asVariable();
    // "$name" of the scene (not "$$group"), as a script names an element.
    if (variable && variable->name && variable->name[0] == '$' && variable->name[1] != '$') named = variable->name;
  } else if (word.kind == EValueKind::SceneObject) {
    const auto* object = static_cast<const EValueSceneObject*>(word.pointer);
    if (object && object->wanted == EValueKind::Element && object->name.kind == EValueKind::Text) named = object->name.text;
  }
  if (!named) return;
  // The flag is set before logging, whenever a name was found.
  command->reportedMissing = true;
  const char* sceneName = context->scene && context->scene->fullName ? context->scene->fullName : "";
  logWarning("Warning: script %s, line %d: %s %s names no element of scene %s (%s)",
             command->displayName ? command->displayName : "<console>", command->line, command->description->name,
             named, sceneName, commandFilePath(context, command).c_str());
}

// Example: "  -3.5e2xyz" keeps "-3.5e2" and gives -350. "5." keeps "5." and gives 5; "1e" drops
// the bare exponent and gives 1; "." or "abc" gives 0. Passing only the copied prefix to strtod
// keeps it from reading more, so "0x10" gives 0 rather than 16.
double readDecimal(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  const char* start = p;
  if (*p == '+' || *p == '-') p++;
  const char* digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p))) p++;
  bool whole = p > digits;
  bool fraction = false;
  if (*p == '.') {
    const char* q = p + 1;
    while (std::isdigit(static_cast<unsigned char>(*q))) q++;
    fraction = q > p + 1;
    if (whole || fraction) p = q;
  }
  if (!whole && !fraction) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') q++;
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      while (std::isdigit(static_cast<unsigned char>(*q))) q++;
      p = q;
    }
  }
  std::string prefix(start, p);
  return std::strtod(prefix.c_str(), nullptr);
}

HoScriptContext* resultPools(HoScriptContext* context, HoScriptCommand* command, int p) {
  if (p < command->parameterCount()) {
    if (HoScriptVariable* variable = command->parameters[p].asVariable()) {
      const char* name = variable->name;
      // Names longer than two characters that start with "##" or "#&" put the result in the global
      // context; every other parameter keeps the caller's.
      if (name && std::strlen(name) > 2 && name[0] == '#' && (name[1] == '#' || name[1] == '&'))
        return context->globalContext();
    }
  }
  return context;
}

bool hasBody(const HoScriptFunction* function) {
  // A function counts as defined only with a defining command or a native body, so a name that is
  // merely declared gives null.
  return function && (function->definingCommand || function->nativeBody);
}

HoScriptFunction* definedGlobalFunction(HoScriptContext* context, const char* name) {
  HoScriptFunction* function = context->globalContext()->functions.find(HoApplication::intern(name));
  return hasBody(function) ? function : nullptr;
}

float gameConfigurationNumber(const char* key, float fallback) {
  HoApplication* application = HoApplication::instance();
  HoConfiguration* configuration = application ? application->gameConfig : nullptr;
  HoConfigurationValue* value = configuration ? configuration->find(key) : nullptr;
  // A missing application, configuration or key gives the fallback.
  return value ? value->number : fallback;
}
