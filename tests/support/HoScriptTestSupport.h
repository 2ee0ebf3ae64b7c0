// A stand-alone script context over a fresh intern table, for the script tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"

class ScriptTest : public ::testing::Test {
 protected:
  void TearDown() override {
    context.reset();
    HoStringTable::setActive(nullptr);  // the table goes with the fixture
    shutdownArchives();
  }

  void SetUp() override {
    initDirectArchive();
    HoStringTable::setActive(&names);
    names.registerNames();
    registerMainCommandTable();
    context = std::make_unique<HoScriptContext>(nullptr, nullptr);
    context->state()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    context->state()->errorUserData = &errors;
  }

  // Compiles a text as the whole script and runs the compile and declaration passes.
  void compile(const char* text, const char* name = "test") {
    context->compileText(text, context->topLevelBlock, name, false);
    context->compileScripts();
  }

  EValue value(char letter, const char* token) {
    EValue out;
    context->compileValue(letter, HoApplication::intern(token), &out);
    return out;
  }

  std::string text(const EValue& v) {
    std::string out;
    context->valueToText(&v, out);
    return out;
  }

  EValue* variable(const char* name) { return context->getVariable(name)->value; }

  HoStringTable names;
  std::unique_ptr<HoScriptContext> context;
  std::vector<std::string> errors;
};
