// Control flow and arithmetic: do, if..if4, while, for, for_each, call, the number commands, math, the
// text and number conversions and the array shuffles.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "game/HoContent.h"
#include "host/system/HostClock.h"
#include "host/system/HostRandom.h"
#include "platform/KGame.h"
#include "script/HoScriptBudget.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptNames.h"

namespace {

// A single-precision pi, used only for the degree conversions of sin, cos and atan.
constexpr float kPi = 3.14159265f;

void markSceneChanged(HoScriptContext* context) {
  if (context->scene) context->scene->markChanged();
}

// x above 0 becomes the integer part of x + 0.5, any other x the integer part of x - 0.5.
float roundHalfAway(float x) { return x > 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f); }

// A whole number as an integer, clamped to the 32-bit range (not-a-number gives 0).
int64_t clampedInteger(float whole) {
  // Keeping the result in int64_t lets cmdFor add a step past INT32_MAX without wrapping. For
  // example, 3e9 clamps to INT32_MAX.
  if (std::isnan(whole)) return 0;
  if (whole < -2147483648.0f) return INT32_MIN;
  if (whole > 2147483647.0f) return INT32_MAX;
  return static_cast<int64_t>(whole);
}

// The result variable, the operand x (parameter 2) and y (parameter 3) of a number command.
template <class Op>
void numberCommand(HoScriptContext* context, HoScriptCommand* command, bool markScene, Op op) {
  // The op also receives the result's current value, so add, sub and mul fold into it. The third
  // slot is read only when the command has one.
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  EValue* y = command->parameterCount() > 2 ? readParameter(context, command, 2) : nullptr;
  result->setNumber(op(result, readParameter(context, command, 1), y));
  if (markScene) markSceneChanged(context);
}

// The comparisons of if2..if4 joined by their logic operands; runs the then- or the else-block.
void combineConditions(HoScriptContext* context, HoScriptCommand* command, int n) {
  // Condition k takes slots 4k..4k+2, and its logic word sits in slot 4k-1. For example, with n 2
  // the comparisons use 0..2 and 4..6, the logic word is slot 3, the then-block is 7 and the
  // else-block is 9.
  bool result = compareValues(context, command, 0);
  for (int k = 1; k < n; k++) {
    // Conditions are joined left to right with no precedence. Each comparison is evaluated before
    // its logic word is checked.
    bool next = compareValues(context, command, 4 * k);
    EValue* logic = readParameter(context, command, 4 * k - 1);
    const char* word = logic ? logic->asText() : nullptr;
    if (!word) {
      // A missing logic word runs neither block. An unknown word only reports an error and leaves
      // the result as it was.
      context->reportError("Missing logic operand", nullptr, 0);
      return;
    }
    if (word[0] == '&') {
      result = result && next;
    } else if (word[0] == '|') {
      // Once the running result is true, "|" ends the chain, and no later comparison is evaluated.
      if (result) break;
      result = next;
    } else {
      context->reportErrorf(command->displayName, command->line, "Unknown logic operand \"%s\"", word);
    }
  }
  command->runBlockArg(context, result ? 4 * n - 1 : 4 * n + 1, false);
}

void seedFromClock() {
  // Wall-clock seconds are XORed with the millisecond clock.
  runtimeSeedRand(static_cast<uint32_t>(hostWallClockSeconds()) ^ static_cast<uint32_t>(hostClockMs()));
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------------------------

// ---- comparisons --------------------------------------------------------------------------------

namespace {

// a OP b for numbers: equal within 0.0001.
[[gnu::always_inline]] inline bool compareNumbers(float a, const char* word, float b) {
  // The words recognized are =, <, <=, <> and >, >=. Only the first character of "=" is checked,
  // so "==" also means equal. For example, 1.00005 = 1 holds; any unknown word gives false.
  bool equal = std::fabs(a - b) <= 0.0001f;
  switch (word[0]) {
    case '=': return equal;
    case '<':
      if (word[1] == '\0') return !equal && a < b;
      if (word[1] == '=') return equal || a < b;
      if (word[1] == '>') return !equal;
      return false;
    case '>':
      if (word[1] == '\0') return !equal && a > b;
      if (word[1] == '=') return equal || a > b;
      return false;
    default: return false;
  }
}

}  // namespace

bool compareOperands(const EValue* left, const EValue* op, const EValue* right) {
  const char* word = op ? op->asText() : nullptr;
  if (!word) return false;
  const bool leftNumber = left && left->kind == EValueKind::Number;
  const bool rightNumber = right && right->kind == EValueKind::Number;
  // When either side is a number, the other side counts as 0. For example, a text compared "="
  // with 0 holds.
  if (leftNumber || rightNumber)
    return compareNumbers(leftNumber ? left->number : 0.0f, word, rightNumber ? right->number : 0.0f);
  const bool leftText = left && left->kind == EValueKind::Text;
  const bool rightText = right && right->kind == EValueKind::Text;
  // Texts compare only for equality. A missing or non-text side counts as "", and any word not
  // starting with "=" means "not equal".
  if (leftText || rightText) {
    const char* a = leftText && left->text ? left->text : "";
    const char* b = rightText && right->text ? right->text : "";
    bool same = std::strcmp(a, b) == 0;
    return word[0] == '=' ? same : !same;
  }
  const bool leftNone = !left || left->isNone();
  const bool rightNone = !right || right->isNone();
  // A null pointer counts as none. Only "<>" and "=" are decided here; other words fall through to
  // the time comparison.
  if (leftNone || rightNone) {
    if (word[0] == '<' && word[1] == '>') return !(leftNone && rightNone);
    if (word[0] == '=') return leftNone && rightNone;
  }
  // Values that are none of the above are compared by their time fields.
  bool same = (left ? left->time : 0) == (right ? right->time : 0);
  return word[0] == '=' ? same : !same;
}

bool compareValues(HoScriptContext* context, HoScriptCommand* command, int first) {
  const EValue* left = readParameter(context, command, first);
  const EValue* op = readParameter(context, command, first + 1);
  const EValue* right = readParameter(context, command, first + 2);
  // Two numbers and an operator word, the loops' and tests' common case, without the call.
  if (left && right && op && left->kind == EValueKind::Number && right->kind == EValueKind::Number &&
      op->kind == EValueKind::Text && op->text)
    return compareNumbers(left->number, op->text, right->number);
  return compareOperands(left, op, right);
}

// ---- control flow -------------------------------------------------------------------------------

void cmdDo(HoScriptContext* context, HoScriptCommand* command) { command->runBlockArg(context, 0, true); }

namespace {

// An if's branches and a while's body are 'b' blocks: a block constant runs at once in the current block;
// anything else takes the general path. Holds decides the comparison of parameters 0 to 2.
template <bool (*Holds)(HoScriptContext*, HoScriptCommand*)>
void ifCommand(HoScriptContext* context, HoScriptCommand* command) {
  // The then-block is slot 3 and the else-block slot 5.
  const int p = Holds(context, command) ? 3 : 5;
  if (HoScriptBlock* block = command->parameters[p].asBlock())
    block->run(context);
  else
    command->runBlockArg(context, p, false);
}

template <bool (*Holds)(HoScriptContext*, HoScriptCommand*)>
void whileCommand(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptBlock* body = command->parameters[3].asBlock();
  // The condition is evaluated again before every round, and scriptStepRefused can end the loop
  // even while it holds.
  while (Holds(context, command) && !scriptStepRefused(context, command)) {
    if (body)
      body->run(context);
    else
      command->runBlockArg(context, 3, false);
  }
}

bool firstComparison(HoScriptContext* context, HoScriptCommand* command) { return compareValues(context, command, 0); }

}  // namespace

void cmdIf(HoScriptContext* context, HoScriptCommand* command) { ifCommand<firstComparison>(context, command); }

void cmdIf2(HoScriptContext* context, HoScriptCommand* command) { combineConditions(context, command, 2); }
void cmdIf3(HoScriptContext* context, HoScriptCommand* command) { combineConditions(context, command, 3); }
void cmdIf4(HoScriptContext* context, HoScriptCommand* command) { combineConditions(context, command, 4); }

void cmdWhile(HoScriptContext* context, HoScriptCommand* command) { whileCommand<firstComparison>(context, command); }

void cmdFor(HoScriptContext* context, HoScriptCommand* command) {
  EValue* variable = writeParameter(context, command, 0);
  if (!variable) return;
  const EValue saved = *variable;
  // Missing bounds give first 1 and last 0, so no iteration happens; bounds are rounded half away,
  // so 2.5 becomes 3.
  const int64_t first = clampedInteger(roundHalfAway(numberOr(readParameter(context, command, 1), 1.0f)));
  const int64_t last = clampedInteger(roundHalfAway(numberOr(readParameter(context, command, 2), 0.0f)));
  const int64_t step = clampedInteger(roundHalfAway(numberOr(readParameter(context, command, 3), 1.0f)));
  // A step of 0 runs nothing. For example, 1..3 with step 1 sets the variable to 1, 2 and 3.
  if (step > 0) {
    for (int64_t i = first; i <= last; i += step) {
      if (scriptStepRefused(context, command)) break;
      variable->setNumber(static_cast<float>(i));
      command->runBlockArg(context, 4, false);
    }
  } else if (step < 0) {
    for (int64_t i = first; i >= last; i += step) {
      if (scriptStepRefused(context, command)) break;
      variable->setNumber(static_cast<float>(i));
      command->runBlockArg(context, 4, false);
    }
  }
  *variable = saved;
}

void cmdForEach(HoScriptContext* context, HoScriptCommand* command) {
  EValue* variable = writeParameter(context, command, 0);
  if (!variable) return;
  const EValue saved = *variable;
  if (ESceneGroup* group = command->argGroup(context, 1)) {
    for (int i = 0;; i++) {
      // Members are fetched again on every round, so changes made by the body to the group take
      // effect at once.
      EArray<ESceneElement*, 0>* members = group->getMembers();
      if (!members || i >= members->count) break;
      if (scriptStepRefused(context, command)) break;
      variable->setPointer(EValueKind::Element, (*members)[i]);
      command->runBlockArg(context, 2, false);
    }
  } else if (EValue* source = readParameter(context, command, 1); EValueArray* array = source ? source->getArray() : nullptr) {
    // The count is read again each round. A null item clears the variable instead of copying.
    for (int i = 0; i < array->count; i++) {
      if (scriptStepRefused(context, command)) break;
      if (EValue* item = (*array)[i])
        *variable = *item;
      else
        variable->clear();
      command->runBlockArg(context, 2, false);
    }
  }
  *variable = saved;
}

void cmdCall(HoScriptContext* context, HoScriptCommand* command) {
  EValue* target = readParameter(context, command, 0);
  HoScriptFunction* function = target ? target->asFunction() : nullptr;
  HoContent* content = HoContent::of(context->owner);
  const bool lazy = content && content->lazyLoad > 0;
  if (!function) {
    // A reference detached from an unloaded scene tree: load that tree, which binds it again.
    if (!lazy || command->parameters[0].kind != EValueKind::Number || !context->scene) return;
    HoScene* holder = nullptr;
    EArray<HoScene::ReferenceLink*, 0>* links = context->scene->getReferenceLinks();
    // The scene's reference links are searched for the one whose slot is this command's parameter
    // 0.
    for (int i = 0; i < links->count && !holder; i++)
      if ((*links)[i] && (*links)[i]->slot == &command->parameters[0]) holder = (*links)[i]->scene;
    if (!holder) return;
    holder->ensureLoaded();
    target = readParameter(context, command, 0);
    function = target ? target->asFunction() : nullptr;
    if (!function) return;
  }
  HoScene* functionScene = function->owner ? function->owner->scene : nullptr;
  // A function living in another lazy scene that is not loaded yet gets its root scene loaded
  // before the call.
  if (lazy && functionScene && functionScene != context->scene && functionScene->lazy && !functionScene->loaded) {
    HoScene* root = functionScene->getRootScene();
    if (root) root->ensureLoaded();
  }
  if (function->nativeBody) {
    // A native body receives the command and reads its own arguments.
    function->call(false, command);
    return;
  }
  HoScriptCommand* declaration = function->definingCommand;
  if (!declaration) return;

  // Arguments past the last one written are none and bind nothing. Every argument is read before any
  // formal is bound (an argument may name a formal of the same function). Only the slots of the given
  // arguments are written: a call is the inner loop of many scripts.
  int given = 8;
  while (given > 0 && command->parameters[given].isNone()) given--;
  struct Binding {
    HoScriptVariable* formal;
    EValue value;  // the argument, then the formal's value before the call
  };
  // Room for the at most eight bindings; each one is built in place with placement new.
  alignas(Binding) unsigned char storage[8 * sizeof(Binding)];
  Binding* bindings = reinterpret_cast<Binding*>(storage);
  int bound = 0;
  for (int i = 0; i < given; i++) {
    EValue* argument = readParameter(context, command, 1 + i);
    if (!argument || argument->isNone()) continue;
    // Only declaration slots that name a variable take an argument.
    HoScriptVariable* formal = declaration->parameters[1 + i].asVariable();
    if (!formal) continue;
    new (&bindings[bound++]) Binding{formal, *argument};
  }
  // The body's locals are cleared before the formals are bound, so the bound values stay in place.
  if (HoScriptBlock* body = declaration->parameters[9].asBlock()) body->clearLocals();
  // Each formal swaps its old value into the binding. For example, a formal holding 5, called with
  // 9, holds 9 during the call and 5 again afterwards.
  for (int i = 0; i < bound; i++) {
    const EValue argument = bindings[i].value;
    bindings[i].value = *bindings[i].formal->value;
    *bindings[i].formal->value = argument;
  }
  function->call(false, nullptr);
  // Formals are restored after the call, so a recursive call leaves its caller's formals as they
  // were.
  for (int i = 0; i < bound; i++) *bindings[i].formal->value = bindings[i].value;
}

// ---- numbers ------------------------------------------------------------------------------------

void cmdSet(HoScriptContext* context, HoScriptCommand* command) {
  // The whole value is copied whatever its kind; a missing source clears the result.
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  if (EValue* source = readParameter(context, command, 1))
    *result = *source;
  else
    result->clear();
  markSceneChanged(context);
}

void cmdAdd(HoScriptContext* context, HoScriptCommand* command) {
  // Operands that are not numbers count as 0.
  numberCommand(context, command, true,
                [](const EValue* v, const EValue* x, const EValue*) { return numberOr(v, 0) + numberOr(x, 0); });
}

void cmdSub(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true,
                [](const EValue* v, const EValue* x, const EValue*) { return numberOr(v, 0) - numberOr(x, 0); });
}

void cmdMul(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true,
                [](const EValue* v, const EValue* x, const EValue*) { return numberOr(v, 0) * numberOr(x, 0); });
}

// set, add, sub and mul on a variable with a plain operand (a variable or a constant), picked when the
// command is compiled: the slots are read without the general resolution. A slot found of another kind
// (bound again after compiling) takes the row's handler.
namespace {

[[gnu::always_inline]] inline EValue* variableCell(const EValue& slot) {
  // Only a Variable slot with a pointer yields a cell; anything else gives null and sends the
  // command to its general handler.
  return slot.kind == EValueKind::Variable && slot.pointer ? static_cast<HoScriptVariable*>(slot.pointer)->value
                                                           : nullptr;
}

// The operand as resolveValue reads it: a constant is its own value.
[[gnu::always_inline]] inline const EValue* plainOperand(const EValue& slot) {
  // Kinds ordered below Variable are constants held in the slot itself.
  return static_cast<int32_t>(slot.kind) < static_cast<int32_t>(EValueKind::Variable) ? &slot : variableCell(slot);
}

void cmdSetPlain(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = variableCell(command->parameters[0]);
  const EValue* source = plainOperand(command->parameters[1]);
  // A slot that cannot be read plainly sends the command to cmdSet.
  if (!result || !source) return cmdSet(context, command);
  *result = *source;
  markSceneChanged(context);
}

template <HoScriptHandler General, class Op>
void numberOnPlain(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = variableCell(command->parameters[0]);
  const EValue* x = plainOperand(command->parameters[1]);
  if (!result || !x) return General(context, command);
  // numberOf reads both sides and the operator comes from the template, with no parameter
  // resolution involved.
  result->setNumber(Op()(numberOf(*result), numberOf(*x)));
  markSceneChanged(context);
}

}  // namespace

HoScriptHandler specialiseNumberCommand(const HoScriptCommand* command) {
  // A null result keeps the row's handler. The operand must be a constant or a variable.
  if (command->parameterCount() < 2 || command->parameters[0].kind != EValueKind::Variable) return nullptr;
  const EValueKind operand = command->parameters[1].kind;
  if (static_cast<int32_t>(operand) > static_cast<int32_t>(EValueKind::Variable)) return nullptr;
  const HoScriptHandler general = command->description->handler;
  if (general == cmdSet) return cmdSetPlain;
  if (general == cmdAdd) return numberOnPlain<cmdAdd, std::plus<float>>;
  if (general == cmdSub) return numberOnPlain<cmdSub, std::minus<float>>;
  if (general == cmdMul) return numberOnPlain<cmdMul, std::multiplies<float>>;
  return nullptr;
}

// if and while comparing plain operands (variables or constants) by an operator word, picked when the
// command is compiled: two numbers found in the slots compare at once; any other kinds, or a slot bound
// again after compiling, take compareValues, so the result is always the row handler's.
namespace {

[[gnu::always_inline]] inline bool plainComparison(HoScriptContext* context, HoScriptCommand* command) {
  const EValue* left = plainOperand(command->parameters[0]);
  const EValue& op = command->parameters[1];
  const EValue* right = plainOperand(command->parameters[2]);
  if (left && right && left->kind == EValueKind::Number && right->kind == EValueKind::Number &&
      op.kind == EValueKind::Text && op.text)
    return compareNumbers(left->number, op.text, right->number);
  return compareValues(context, command, 0);
}

}  // namespace

HoScriptHandler specialiseComparisonCommand(const HoScriptCommand* command) {
  // A specialised handler needs at least four slots, plain operands in slots 0 and 2, and a
  // literal operator word in slot 1.
  if (command->parameterCount() < 4) return nullptr;
  const HoScriptParameter* slots = command->parameters;
  for (int p : {0, 2})
    if (static_cast<int32_t>(slots[p].kind) > static_cast<int32_t>(EValueKind::Variable)) return nullptr;
  if (slots[1].kind != EValueKind::Text || !slots[1].text) return nullptr;
  const HoScriptHandler general = command->description->handler;
  if (general == cmdIf) return ifCommand<plainComparison>;
  if (general == cmdWhile) return whileCommand<plainComparison>;
  return nullptr;
}

void cmdDiv(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue* v, const EValue* x, const EValue*) {
    // A missing divisor counts as 1, and a zero divisor gives 0.
    float divisor = numberOr(x, 1);
    return divisor == 0.0f ? 0.0f : numberOr(v, 0) / divisor;
  });
}

// A divisor whose integer part is 0 gives 0, as div does.
void cmdModulo(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, false, [](const EValue* v, const EValue* x, const EValue*) {
    // Both sides are truncated first; for example, 7.9 and 2.5 give 7 % 2 = 1. Unlike the others,
    // this command does not mark the scene changed.
    double dividend = std::trunc(static_cast<double>(numberOr(v, 0)));
    double divisor = std::trunc(static_cast<double>(numberOr(x, 0)));
    return divisor == 0.0 ? 0.0f : static_cast<float>(std::fmod(dividend, divisor));
  });
}

void cmdAbs(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true,
                [](const EValue*, const EValue* x, const EValue*) { return std::fabs(numberOr(x, 0)); });
}

void cmdSqrt(HoScriptContext* context, HoScriptCommand* command) {
  // A negative operand gives not-a-number.
  numberCommand(context, command, true,
                [](const EValue*, const EValue* x, const EValue*) { return std::sqrt(numberOr(x, 0)); });
}

void cmdPow(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue*, const EValue* x, const EValue* y) {
    return std::pow(numberOr(x, 0), numberOr(y, 0));
  });
}

void cmdSin(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue*, const EValue* x, const EValue*) {
    // The angle is in degrees; 90 gives 1.
    return std::sin(numberOr(x, 0) * (1.0f / 180.0f) * kPi);
  });
}

void cmdCos(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue*, const EValue* x, const EValue*) {
    // A missing operand counts as 1 degree.
    return std::cos(numberOr(x, 1) * (1.0f / 180.0f) * kPi);
  });
}

void cmdAtan(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue*, const EValue* x, const EValue* y) {
    // Returns degrees; a missing y counts as 1.
    return std::atan2(numberOr(x, 0), numberOr(y, 1)) * (1.0f / kPi) * 180.0f;
  });
}

void cmdFloor(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true,
                [](const EValue*, const EValue* x, const EValue*) { return std::floor(numberOr(x, 1)); });
}

void cmdSetInt(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true,
                [](const EValue*, const EValue* x, const EValue*) { return roundHalfAway(numberOr(x, 0)); });
}

// lo + u x ((hi - lo) + 0.95) with u uniform in [0, 1), rounded down, so that negative ranges stay
// inside lo..hi too.
void cmdSetRandom(HoScriptContext* context, HoScriptCommand* command) {
  numberCommand(context, command, true, [](const EValue*, const EValue* x, const EValue* y) {
    float lo = roundHalfAway(numberOr(x, 0));
    float hi = roundHalfAway(numberOr(y, 0));
    float u = static_cast<float>(static_cast<uint32_t>(randomNumber()) * (1.0 / 4294967296.0));
    // For example, lo 1 and hi 3 give 1 + u * 2.95, which lies in [1, 3.95), so the floor is 1, 2
    // or 3.
    return std::floor(lo + u * ((hi - lo) + 0.95f));
  });
}

void cmdMath(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  float operands[10];
  char operators[9];
  int operandCount = 0, operatorCount = 0;
  // Operands and operator words alternate from slot 1, up to ten operands. Reading stops at the
  // first operand that is not a number or the first missing word.
  for (int p = 1; p < command->parameterCount() && operandCount < 10; p += 2) {
    EValue* operand = readParameter(context, command, p);
    if (!operand || operand->kind != EValueKind::Number) break;
    operands[operandCount++] = operand->number;
    if (operandCount == 10) break;
    EValue* op = readParameter(context, command, p + 1);
    const char* word = op ? op->asText() : nullptr;
    if (!word) break;
    operators[operatorCount++] = word[0];
  }
  // The result is left untouched unless exactly one more operand than operators was read; only the
  // first character of each word counts.
  if (operatorCount == 0 || operandCount != operatorCount + 1) return;
  // '*', '/' and '%' first: the product moves into the right operand and the pair becomes a sum.
  char sign = '+';
  for (int i = 0; i < operatorCount; i++) {
    switch (operators[i]) {
      case '+':
      case '-': sign = operators[i]; break;
      case '*':
      case '/':
      case '%': {
        // For 2 - 3 * 4, the product 12 replaces 4, 3 becomes 0 and the "*" takes the "-", so the
        // sum below gives 2 - 0 - 12 = -10.
        float left = operands[i], right = operands[i + 1];
        operands[i + 1] = operators[i] == '*' ? left * right : operators[i] == '/' ? left / right : std::fmod(left, right);
        operands[i] = 0.0f;
        operators[i] = sign;
        break;
      }
      // An unknown operator reports an error and leaves the result as it was.
      default: context->reportErrorf(nullptr, 0, "Invalid math operand \"%c\"", operators[i]); return;
    }
  }
  float value = operands[0];
  for (int i = 0; i < operatorCount; i++) value = operators[i] == '+' ? value + operands[i + 1] : value - operands[i + 1];
  result->setNumber(value);
}

// ---- conversions --------------------------------------------------------------------------------

void cmdTextToNumber(HoScriptContext* context, HoScriptCommand* command) {
  EValue* source = readParameter(context, command, 0);
  // When parameter 0 is not text, the result is left as it was.
  const char* text = source ? source->asText() : nullptr;
  if (!text) return;
  EValue* result = writeParameter(context, command, 1);
  if (result) result->setNumber(static_cast<float>(readDecimal(text)));
}

void cmdGetLocalNumber(HoScriptContext* context, HoScriptCommand* command) {
  float x = numberOr(readParameter(context, command, 0), 0.0f);
  EValue* result = writeParameter(context, command, 1);
  if (!result) {
    context->reportError("Parameter 2 has to exist.", nullptr, 0);
    return;
  }
  char text[64];
  // Whole numbers print without decimals and others with two; for example, 3 gives "3" and 2.5
  // gives "2.50".
  std::snprintf(text, sizeof text, x == std::floor(x) ? "%.0f" : "%.2f", static_cast<double>(x));
  result->setText(scriptIntern(text));
}

// ---- arrays -------------------------------------------------------------------------------------

void cmdShuffleArray(HoScriptContext* context, HoScriptCommand* command) {
  EValue* holder = readParameter(context, command, 0);
  EValueArray* array = holder ? holder->getArray() : nullptr;
  if (!array || array->count < 2) return;
  const int n = array->count;
  for (int i = 0; i < n - 1; i++) {
    // j lies in i..n-1: the divisor is one more than RUNTIME_RAND_MAX / (n - i), so the quotient
    // stays below n - i.
    int j = i + runtimeRand() / (RUNTIME_RAND_MAX / (n - i) + 1);
    std::swap((*array)[i], (*array)[j]);
  }
}

// Positions are drawn only inside from..min(to, count) - 1; a seeded call is repeatable, and the
// generator is seeded from the clock again afterwards.
void cmdShuffleArrayA(HoScriptContext* context, HoScriptCommand* command) {
  auto seedOf = [&](int p) {
    EValue* value = readParameter(context, command, p);
    // A missing seed reads as 0 and a non-number one as -1. The call is seeded unless both seeds
    // are -1.
    return !value ? 0.0f : value->kind == EValueKind::Number ? value->number : -1.0f;
  };
  auto boundOf = [&](int p) -> int64_t {
    EValue* value = readParameter(context, command, p);
    return !value ? 0 : value->kind == EValueKind::Number ? clampedInteger(std::trunc(value->number)) : -1;
  };
  const float seed1 = seedOf(1), seed2 = seedOf(2);
  const bool seeded = seed1 != -1.0f || seed2 != -1.0f;
  if (seeded) {
    // For example, seed1 7 and seed2 3 give the seed 300007.
    float seed = seed2 * 100000.0f + seed1;
    runtimeSeedRand(static_cast<uint32_t>(static_cast<int32_t>(clampedInteger(std::trunc(seed)))));
  }
  int64_t from = boundOf(3), to = boundOf(4);
  EValue* holder = readParameter(context, command, 0);
  EValueArray* array = holder ? holder->getArray() : nullptr;
  if (array && array->count > 0) {
    // A non-number bound means the array's own edge. A missing bound reads as 0, so a missing "to"
    // leaves the array unshuffled.
    if (from == -1) from = 0;
    if (to == -1 || to > array->count) to = array->count;
    if (from < 0) from = 0;
    const int64_t span = to - from;
    if (span > 0) {
      const int64_t step = RUNTIME_RAND_MAX / span > 0 ? RUNTIME_RAND_MAX / span : 1;
      auto inside = [&](int64_t position) { return position < from ? from : position > to - 1 ? to - 1 : position; };
      // span + 1 random swaps are made, with both positions clamped into from..to-1. For example,
      // from 2 and to 5 on ten items touch only positions 2 to 4.
      for (int64_t k = 0; k <= span; k++) {
        int64_t i = inside(from + runtimeRand() / step);
        int64_t j = inside(from + 1 + runtimeRand() / step);
        if (i != j) std::swap((*array)[static_cast<int>(i)], (*array)[static_cast<int>(j)]);
      }
    }
  }
  // Reseeding from the clock keeps a seeded shuffle from fixing the random numbers drawn after it.
  if (seeded) seedFromClock();
}
