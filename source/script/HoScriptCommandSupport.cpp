#include "script/HoScriptCommandsSupportScene.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoScriptVariable.h"
#include "script/HoScriptFunction.h"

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
      if (name && std::strlen(name) > 2 && name[0] == '#' && (name[1] == '#' || name[1] == '&'))
        return context->globalContext();
    }
  }
  return context;
}

bool hasBody(const HoScriptFunction* function) {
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
  return value ? value->number : fallback;
}
