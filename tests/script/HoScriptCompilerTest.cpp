/*
 * Checks the script compiler through HoScriptContext. compile, compileText and loadScriptFile turn
 * script text into commands of the top-level block, and those commands' parameters hold nested
 * blocks, variables, tasks, functions or plain text. Reports go to the state's errorCallback with
 * errorUserData, which here is the errors vector; without a callback they set errorFlag and reach
 * the log. A test that builds a fresh context hooks the callback again before it compiles. File
 * tests write under dataPath()/data and remove what they wrote, and a live HoScriptFileReuse makes
 * each script file be read only once across contexts.
 */
#include "support/HoScriptTestSupport.h"

#include <unistd.h>

#include <optional>

#include "platform/KSystem.h"

namespace {

class CompilerTest : public ScriptTest {
 protected:
  // The index-th command of the top-level block, as compiled.
  HoScriptCommand* command(int index) { return context->topLevelBlock->commands[index]; }
  const char* nameOf(HoScriptCommand* c) { return c->description->name; }

  // Writes a file under a fresh data folder made the current folder.
  void writeFile(const std::string& path, const std::string& text) {
    // std::ofstream truncates, so writing a path twice replaces its text.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }
};

TEST_F(CompilerTest, ErrorsCarryTheirLines) {
  struct Case {
    const char* script;
    std::vector<std::string> expected;
  } cases[] = {
      {"task t x {\n  frobnicate\n}\n", {"Error in script test, line 2: Unknown command - frobnicate"}},
      {"task a b c d\n", {"Error in script test, line 1: Too many parameters"}},
      {"task a $x {\n}\n}\n", {"Error in script test, line 3: Found } without matching {"}},
      {"task a $x {\n}\n}\ntask b $y {\n}\n",
       {"Error in script test, line 3: Found } without matching {", "Error in script <console>, line 4: Parsing stopped!"}},
      {"task a $x {\n  on_click 1 {\n", {"Error in script test, line 2: Expected } (the block opened at line 2)",
        "Error in script test, line 2: Expected } (the block opened at line 1)"}},
      {"task a $x {\n  on_click 1 {\n  }\n", {"Error in script test, line 3: Expected } (the block opened at line 1)"}},
      {"task t x {\n on_move $e 1 2 { } { }\n}\n", {"Error in script test, line 2: Block is not expected here"}},
      {"? anything { set $a 1 }\non_completed { set $b 2 }\n", {}},
      {"; comment\n\ntask a $x { ; also a comment\n}\n", {}},
  };
  for (const Case& c : cases) {
    errors.clear();
    // A fresh context per case, with the callback hooked again, so no block, task or error carries
    // over from an earlier case.
    context = std::make_unique<HoScriptContext>(nullptr, nullptr);
    context->state()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    context->state()->errorUserData = &errors;
    // false appends to the block; true would prepend it. "test" is the name the reports show.
    context->compileText(c.script, context->topLevelBlock, "test", false);
    EXPECT_EQ(errors, c.expected) << c.script;
  }
}

TEST_F(CompilerTest, BlocksGoToTheirPositions) {
  // The if's parameters are the variable (0), the operator "=" (1), the then block (3), the word
  // "else" (4) and the else block (5); init's own block is parameter 0 of init.
  compile("init {\n if $a = 1 {\n  set $b 2\n } else {\n  set $b 3\n }\n}\n");
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(context->topLevelBlock->commands.count, 1);
  HoScriptBlock* init = command(0)->parameters[0].asBlock();
  ASSERT_NE(init, nullptr);
  ASSERT_NE(init->frame, nullptr);  // 'B' position
  HoScriptCommand* ifCommand = init->commands[0];
  EXPECT_EQ(nameOf(ifCommand), std::string("if"));
  HoScriptBlock* thenBlock = ifCommand->parameters[3].asBlock();
  HoScriptBlock* elseBlock = ifCommand->parameters[5].asBlock();
  ASSERT_NE(thenBlock, nullptr);
  ASSERT_NE(elseBlock, nullptr);
  // The then block has no frame of its own, unlike init's.
  EXPECT_EQ(thenBlock->frame, nullptr);
  EXPECT_EQ(ifCommand->parameters[4].kind, EValueKind::Text);
  EXPECT_STREQ(ifCommand->parameters[4].text, "else");
  EXPECT_EQ(ifCommand->parameters[1].kind, EValueKind::Text);
  EXPECT_STREQ(ifCommand->parameters[1].text, "=");
  EXPECT_EQ(ifCommand->parameters[0].kind, EValueKind::Variable);
  EXPECT_NEAR(elseBlock->commands[0]->parameters[1].number, 3.0f, 1e-6f);
}

TEST_F(CompilerTest, ABraceOnTheNextLineIsAnUnknownCommand) {
  compile("init\n{\n}\n");
  std::vector<std::string> expected = {"Error in script test, line 2: Unknown command - {",
                                       "Error in script test, line 3: Found } without matching {"};
  EXPECT_EQ(errors, expected);
}

TEST_F(CompilerTest, LocalsLiveInTheirBlockFrame) {
  // %i goes into init's frame. The do block has a frame of its own, where %j and a second %i are
  // made, and neither name reaches the context's global variables.
  compile("init {\n set %i 1\n do {\n  set %j %i\n }\n}\n");
  EXPECT_TRUE(errors.empty());
  HoScriptBlock* init = command(0)->parameters[0].asBlock();
  HoScriptVariable* i = init->commands[0]->parameters[0].asVariable();
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(init->frame->find(i->name), i);
  HoScriptBlock* inner = init->commands[1]->parameters[0].asBlock();
  EXPECT_NE(inner->frame->find(HoApplication::intern("%j")), nullptr);
  // A 'B' block has a frame of its own: %i inside it is another variable.
  HoScriptVariable* innerI = inner->frame->find(HoApplication::intern("%i"));
  ASSERT_NE(innerI, nullptr);
  EXPECT_NE(innerI, i);
  EXPECT_EQ(context->variables.find(HoApplication::intern("%i")), nullptr);
}

TEST_F(CompilerTest, PlainBlocksUseTheEnclosingFrame) {
  // %k, set inside the then block, is found in init's frame because the then block has none.
  compile("init {\n if 1 = 1 {\n  set %k 1\n }\n}\n");
  EXPECT_TRUE(errors.empty());
  HoScriptBlock* init = command(0)->parameters[0].asBlock();
  HoScriptBlock* then = init->commands[0]->parameters[3].asBlock();
  EXPECT_EQ(then->frame, nullptr);
  EXPECT_EQ(then->commands[0]->parameters[0].asVariable(), init->frame->find(HoApplication::intern("%k")));
}

TEST_F(CompilerTest, TaskNamesAreScopedToTheirContext) {
  compile("task open ? {\n}\n");
  // The second context shares the first one's state but makes its own task "open", which is
  // disabled after compileScripts.
  HoScriptContext other(nullptr, nullptr, context->state());
  other.compileText("task open ? {\n}\n", other.topLevelBlock, "other", false);
  other.compileScripts();
  EXPECT_TRUE(errors.empty());
  EXPECT_NE(other.getTask("open"), context->getTask("open"));
  EXPECT_EQ(other.getTask("open")->state, kTaskDisabled);
}

TEST_F(CompilerTest, FunctionsAreDeclared) {
  // greet's formal parameters are variables in its body's frame, and the body is parameter 9 of
  // the declaring command; uses inside the body resolve to the same variable.
  compile("fun greet %who %times {\n print %who\n}\nfun show {\n}\nfun bad x {\n}\n");
  HoScriptFunction* greet = context->getFunction("greet");
  EXPECT_EQ(greet->definingCommand, command(0));
  EXPECT_NEAR(greet->isDefined.number, 1.0f, 1e-6f);
  HoScriptBlock* body = command(0)->parameters[9].asBlock();
  HoScriptVariable* who = command(0)->parameters[1].asVariable();
  ASSERT_NE(who, nullptr);
  EXPECT_EQ(body->frame->find(who->name), who);
  EXPECT_EQ(body->commands[0]->parameters[0].asVariable(), who);
  // "show" is a command word: reported, still declared.
  EXPECT_NEAR(context->getFunction("show")->isDefined.number, 1.0f, 1e-6f);
  // "bad x" is still declared, but x stays Text and is reported because it lacks %.
  EXPECT_EQ(command(2)->parameters[1].kind, EValueKind::Text);
  std::vector<std::string> expected = {"Error: Command name used as name of function - :show",
                                       "Error: Formal function parameters must start with % - x"};
  EXPECT_EQ(errors, expected);
}

// Scene and inventory-item words that name nothing the content has are kept with their command, parameter and
// word as written (the check names them); words that name something, and other kinds, are not.
TEST_F(CompilerTest, WordsNamingNoSceneOrItemAreKept) {
  // Only goto's scene word and pick's item word are kept, in the order met, each with its command
  // and the index of its parameter. set's variable and print's ~ word are not kept.
  compile("init {\n  goto c'attic\n  pick ^cion\n  set $x 1\n  print ~c'attic\n}\n");
  ASSERT_EQ(context->unresolvedWords.size(), 2u);
  const HoScriptContext::UnresolvedWord& scene = context->unresolvedWords[0];
  EXPECT_STREQ(scene.word, "c'attic");
  EXPECT_STREQ(scene.command->description->name, "goto");
  EXPECT_EQ(scene.command->line, 2);
  EXPECT_EQ(scene.command->parameters[scene.parameter].kind, EValueKind::Scene);
  const HoScriptContext::UnresolvedWord& item = context->unresolvedWords[1];
  EXPECT_STREQ(item.word, "^cion");
  EXPECT_STREQ(item.command->description->name, "pick");
  EXPECT_EQ(item.command->line, 3);
  EXPECT_EQ(item.command->parameters[item.parameter].kind, EValueKind::InventoryItem);
}

TEST_F(CompilerTest, TasksAndActionsAreDeclaredOnce) {
  // The second "task open_box" is reported as a duplicate, and everything refers to the first one.
  compile("task open_box ? {\n fun .done {\n }\n on_click 1 {\n }\n}\naction look $lamp {\n}\ntask open_box $x {\n}\n");
  HoScriptTask* task = context->getTask("open_box");
  EXPECT_EQ(task->isTask, 1);
  EXPECT_EQ(task->state, kTaskDisabled);
  EXPECT_EQ(task->declaringCommand, command(0));
  EXPECT_EQ(command(0)->parameters[0].asTask(), task);
  // An action is a task entry with isTask 0, and it also starts disabled.
  HoScriptTask* action = context->getTask("look");
  EXPECT_EQ(action->isTask, 0);
  EXPECT_EQ(action->state, kTaskDisabled);
  // fun .done inside the task is stored as "@open_box.done", tied to the task and readable as the
  // task's property "done".
  HoScriptFunction* done = context->getFunction("@open_box.done");
  EXPECT_EQ(done->task, task);
  EXPECT_NEAR(done->isDefined.number, 1.0f, 1e-6f);
  EValue* member = task->getPropertyAddress(HoApplication::intern("done"));
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->asFunction(), done);
  std::vector<std::string> expected = {"Error: Duplicate task declaration: :open_box"};
  EXPECT_EQ(errors, expected);
}

TEST_F(CompilerTest, TaskFunctionsWrittenFromOutside) {
  // Reports follow source order: ".x" names no task, "5.y" is no valid declaration, and "@t." has
  // an empty property.
  compile("task t $e {\n}\nfun @t.finish {\n}\nfun .x {\n}\nfun 5.y {\n}\nfun @t. {\n}\n");
  HoScriptFunction* finish = context->getFunction("@t.finish");
  EXPECT_EQ(finish->task, context->getTask("t"));
  // 5.y is a number token, not a property.
  std::vector<std::string> expected = {"Error: Invalid task of task-function", "Error: Invalid function declaration",
                                       "Error: Invalid property of task-function"};
  EXPECT_EQ(errors, expected);
}

TEST_F(CompilerTest, NestedTaskFunctionNeedsAnEmptyObject) {
  // Inside a task a function name takes a leading dot only, so "other.x" is refused.
  compile("task t ? {\n fun other.x {\n }\n}\n");
  std::vector<std::string> expected = {"Error: Task-function inside task should be named .function-name"};
  EXPECT_EQ(errors, expected);
}

TEST_F(CompilerTest, RootCommandsAndEventsOutsideTasks) {
  // "set" is refused both at the top and directly in a task body, and on_click is refused outside
  // any task.
  compile("set $a 1\non_click 1 {\n}\ntask t ? {\n set $b 2\n}\n");
  std::vector<std::string> expected = {"Error: set cannot be used as root command",
                                       "Error: on_click outside of task/action block",
                                       "Error: set cannot be used as root command"};
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(context->topLevelBlock->commands.count, 3);  // the plain command stays
}

TEST_F(CompilerTest, PrependedTextGoesFirstInReverse) {
  compile("init {\n}\n");
  // With true the text goes before what the block already holds, and its commands come out last to
  // first: b, then a, then init.
  context->compileText("task a $x {\n}\ntask b $y {\n}\n", context->topLevelBlock, "inline", true);
  ASSERT_EQ(context->topLevelBlock->commands.count, 3);
  EXPECT_STREQ(command(0)->parameters[0].text, "b");
  EXPECT_STREQ(command(1)->parameters[0].text, "a");
  EXPECT_EQ(nameOf(command(2)), std::string("init"));
}

TEST_F(CompilerTest, IncludesReadFilesAtTheirPlace) {
  // Files under the data folder: data/scripts/NAME.script, data/FOLDER/FILE and FILE beside the includer.
  std::string unique = "scripttest_" + std::to_string(getpid());
  // Files are written under dataPath()/data, while the scripts name them relative to it as
  // "data/...".
  std::filesystem::path data = std::filesystem::path(dataPath()) / "data";
  writeFile((data / "scripts" / (unique + ".script")).string(), "task portal ? {\n}\n");
  writeFile((data / unique / "sub/part.script").string(), "task sub ? {\n}\n");
  writeFile((data / unique / "zz/room/part.inc").string(), "task inc ? {\n}\nfrobnicate\n");
  std::string room = "data/" + unique + "/zz/room/room.script";
  writeFile((data / unique / "zz/room/room.script").string(),
            "init {\n}\ninclude " + unique + "\ninclude " + unique + "/sub/part.script\ninclude part.inc\ntask last ? {\n}\n");
  context->loadScriptFile(room.c_str(), context->topLevelBlock, "room");
  // After compileScripts each included task sits where its include was: init, portal, sub, inc,
  // last.
  context->compileScripts();
  // The files are removed before the asserts, so a failed ASSERT leaves nothing behind.
  std::filesystem::remove_all(data / unique);
  std::filesystem::remove(data / "scripts" / (unique + ".script"));
  ASSERT_EQ(context->topLevelBlock->commands.count, 5);
  EXPECT_STREQ(command(1)->parameters[0].asTask()->name, "portal");
  EXPECT_STREQ(command(2)->parameters[0].asTask()->name, "sub");
  EXPECT_STREQ(command(3)->parameters[0].asTask()->name, "inc");
  EXPECT_STREQ(command(4)->parameters[0].asTask()->name, "last");
  // A report from an included file names that file and its path, not the includer.
  std::vector<std::string> expected = {"Error in script part.inc, line 3: Unknown command - frobnicate (data/" +
                                       unique + "/zz/room/part.inc)"};
  EXPECT_EQ(errors, expected);
  // The include folder stack is empty again once loading ends.
  EXPECT_EQ(context->includeFolders.count, 0);
}

TEST_F(CompilerTest, CommonScriptsFrameTheSceneScript) {
  std::filesystem::path scripts = std::filesystem::path(dataPath()) / "data" / "scripts";
  writeFile((scripts / "common_pre.script").string(), "task first ? {\n}\n");
  writeFile((scripts / "common_post.script").string(), "task last ? {\n}\nfrobnicate\n");
  // loadScripts reads common_pre before the scene's script and common_post after it; with only
  // these two on disk the block holds their tasks in that order.
  context->loadScripts();
  std::filesystem::remove(scripts / "common_pre.script");
  std::filesystem::remove(scripts / "common_post.script");
  ASSERT_EQ(context->topLevelBlock->commands.count, 2);
  EXPECT_STREQ(command(0)->parameters[0].text, "first");
  EXPECT_STREQ(command(1)->parameters[0].text, "last");
  std::vector<std::string> expected = {
      "Error in script common_post, line 3: Unknown command - frobnicate (data/scripts/common_post.script)"};
  EXPECT_EQ(errors, expected);
}

TEST_F(CompilerTest, GroupAndSoundArgumentsNeedTheirKind) {
  compile("init {\n sound 1 2\n group_add $e $g\n}\n");
  HoScriptBlock* init = command(0)->parameters[0].asBlock();
  HoScriptCommand* sound = init->commands[0];
  HoScriptCommand* groupAdd = init->commands[1];
  // Parameter 0 holds the number 1, not a sound, so argSound returns null; index 3 is an argument
  // left out and index 7 lies past the signature.
  EXPECT_EQ(sound->argSound(context.get(), 0), nullptr);
  EXPECT_EQ(sound->argSound(context.get(), 3), nullptr);  // left out
  EXPECT_EQ(sound->argSound(context.get(), 7), nullptr);  // beyond the signature
  // $g is a plain variable, not a group, and -1 is no parameter, so both give null.
  EXPECT_EQ(groupAdd->argGroup(context.get(), 1), nullptr);
  EXPECT_EQ(groupAdd->argGroup(context.get(), -1), nullptr);
}

TEST_F(CompilerTest, MissingFilesAreSkipped) {
  // A missing file is neither reported nor flagged, and the block stays empty.
  context->loadScriptFile("/nonexistent/none.script", context->topLevelBlock, "none");
  EXPECT_EQ(context->topLevelBlock->commands.count, 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(context->state()->errorFlag);
}

TEST_F(CompilerTest, ErrorFlagIsSetWithoutACallback) {
  context->state()->errorCallback = nullptr;
  // With no callback, the unknown command only sets errorFlag.
  compile("frobnicate\n");
  EXPECT_TRUE(context->state()->errorFlag);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompilerTest, AcceptedCommandsParseByTheirSignature) {
  // zqj_ads takes two parameters. The line with three is reported, and the accepted one is given
  // cmdNothing as its handler.
  compile("init {\n zqj_ads 1 2\n zqj_ads 1 2 3\n}\n");
  std::vector<std::string> expected = {"Error in script test, line 3: Too many parameters"};
  EXPECT_EQ(errors, expected);
  HoScriptCommand* ads = command(0)->parameters[0].asBlock()->commands[0];
  EXPECT_EQ(ads->description->handler, &cmdNothing);
}

}  // namespace

// Includes of files being read, and includes past the depth, count and size limits, are refused with the
// includer's file and line; the rest of the file is read.
TEST_F(CompilerTest, IncludeCyclesAndLimits) {
  // The trailing underscore keeps these names apart from other tests' files and gives Cleanup its
  // prefix.
  const std::string unique = "limits_" + std::to_string(getpid()) + "_";
  const std::filesystem::path scripts = std::filesystem::path(dataPath()) / "data" / "scripts";
  const auto put = [&](const std::string& name, const std::string& text) {
    writeFile((scripts / (unique + name + ".script")).string(), text);
  };
  const auto pathOf = [&](const std::string& name) { return "data/scripts/" + unique + name + ".script"; };
  // Its destructor removes every file in the scripts folder whose name starts with the prefix,
  // even when an ASSERT ends the test early.
  struct Cleanup {
    std::filesystem::path folder;
    std::string prefix;
    ~Cleanup() {
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(entry.path());
    }
  } cleanup{scripts, unique};
  // "self" includes itself between tasks a and b; the include is refused and both tasks stay,
  // giving 2 commands.
  put("self", "task a ? {\n}\ninclude " + unique + "self\ntask b ? {\n}\n");
  // a includes b, which includes a while a is still being read; that include is refused, leaving
  // a's and b's tasks.
  put("a", "task a ? {\n}\ninclude " + unique + "b\n");
  put("b", "task b ? {\n}\ninclude " + unique + "a\n");
  // Twenty files each include the next, and once 16 are on the stack the include of c17 is
  // refused.
  for (int i = 1; i <= 20; i++)
    put("c" + std::to_string(i), "task c ? {\n}\ninclude " + unique + "c" + std::to_string(i + 1) + "\n");
  std::string many;
  // 300 includes of one file: 256 are read and 300 - 256 = 44 are reported.
  for (int i = 0; i < 300; i++) many += "include " + unique + "part\n";
  put("many", many);
  put("part", "task p ? {\n}\n");
  // Each big file holds one task and semicolons padding it to about 300000 bytes. bigs includes it
  // ten times, six fit under 2097152 bytes in all, and 10 - 6 = 4 are refused.
  put("big", "task b ? {\n}\n" + std::string(300000 - 14, ';'));
  std::string bigs;
  for (int i = 0; i < 10; i++) bigs += "include " + unique + "big\n";
  put("bigs", bigs);

  struct Case {
    std::string file;
    int commands;
    std::string firstError;
    size_t errors;
  } cases[] = {
      // Each report ends with the file being read.
      {"self", 2,
       "Error in script " + unique + "self, line 3: Include of a file being read: " + pathOf("self") + " (" +
           pathOf("self") + ")",
       1},
      {"a", 2,
       "Error in script " + unique + "b, line 3: Include of a file being read: " + pathOf("a") + " (" + pathOf("b") +
           ")",
       1},
      // Sixteen files on the stack at most: c1 to c16 are read.
      {"c1", 16,
       "Error in script " + unique + "c16, line 3: Includes nested too deeply: " + pathOf("c17") + " (" +
           pathOf("c16") + ")",
       1},
      // 256 includes of one file: the 257th and the 43 after it are refused.
      {"many", 256,
       "Error in script " + unique + "many, line 257: Too much included: " + pathOf("part") + " (" + pathOf("many") +
           ")",
       44},
      // 2097152 bytes in all: six files of 300000 bytes, the seventh would pass the limit.
      {"bigs", 6,
       "Error in script " + unique + "bigs, line 7: Too much included: " + pathOf("big") + " (" + pathOf("bigs") + ")",
       4},
  };
  // The same with the files read once each and kept, as in a content's load.
  for (bool reuse : {false, true}) {
    // kept lives for one pass over the cases. On the second pass each file is read once and reused
    // by every case's fresh context, and the expected counts must still hold.
    std::optional<HoScriptFileReuse> kept;
    if (reuse) kept.emplace();
    for (const Case& c : cases) {
      context = std::make_unique<HoScriptContext>(nullptr, nullptr);
      context->state()->errorCallback = [](const char* text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(text);
      };
      context->state()->errorUserData = &errors;
      errors.clear();
      context->loadScriptFile(pathOf(c.file).c_str(), context->topLevelBlock, (unique + c.file).c_str());
      EXPECT_EQ(context->topLevelBlock->commands.count, c.commands) << c.file << (reuse ? " kept" : "");
      ASSERT_EQ(errors.size(), c.errors) << c.file << (reuse ? " kept" : "");
      EXPECT_EQ(errors[0], c.firstError) << c.file;
      // After each load, whatever stopped it, includeFiles is empty again.
      EXPECT_EQ(context->includeFiles.count, 0);
    }
  }
}

// While a HoScriptFileReuse lives, each script file is read once, found or not: a later change to it is seen
// only after the guard ends. A guard made inside another adds nothing.
TEST_F(CompilerTest, AReuseGuardReadsEachScriptFileOnce) {
  const std::string unique = "reuse_" + std::to_string(getpid());
  const std::filesystem::path scripts = std::filesystem::path(dataPath()) / "data" / "scripts";
  const std::string file = (scripts / (unique + ".script")).string();
  const std::string late = (scripts / (unique + "_late.script")).string();
  const std::string includes = "include " + unique + "\ninclude " + unique + "_late\n";
  // The tasks that the two includes give, compiled in a context of their own.
  const auto tasks = [&] {
    context = std::make_unique<HoScriptContext>(nullptr, nullptr);
    compile(includes.c_str());
    std::string names;
    for (int i = 0; i < context->topLevelBlock->commands.count; i++)
      names += std::string(command(i)->parameters[0].asTask()->name) + " ";
    return names;
  };
  writeFile(file, "task first ? {\n}\n");
  {
    HoScriptFileReuse reuse;
    // The guard reads the file now; "_late" does not exist yet and is remembered as not found.
    EXPECT_EQ(tasks(), "first ");
    writeFile(file, "task second ? {\n}\n");
    writeFile(late, "task late ? {\n}\n");
    {
      HoScriptFileReuse inner;
      // An inner guard reads nothing anew: the first text again, with "_late" still not found.
      EXPECT_EQ(tasks(), "first ");
    }
    EXPECT_EQ(tasks(), "first ");
  }
  // Once the outer guard ends, both files are read again and give the new tasks.
  EXPECT_EQ(tasks(), "second late ");
  std::filesystem::remove(file);
  std::filesystem::remove(late);
}

// Blocks nest 100 deep at most: the block opened deeper is skipped whole with one error at its line, and the
// braces after it still match.
TEST_F(CompilerTest, NestingDepthIsBounded) {
  std::string text = "init {\n";
  for (int i = 0; i < 30000; i++) text += "? {\n";
  for (int i = 0; i < 30001; i++) text += "}\n";
  text += "task after ? {\n}\n";
  compile(text.c_str());
  const std::vector<std::string> expected = {"Error in script test, line 101: Blocks nested too deeply"};
  EXPECT_EQ(errors, expected);
  // The 30001 closing braces all match, so "task after" is still read at the top, after init.
  ASSERT_EQ(context->topLevelBlock->commands.count, 2);
  EXPECT_STREQ(nameOf(command(1)), "task");

  errors.clear();
  // A fresh context and callback for the second text, which nests to the limit itself.
  context = std::make_unique<HoScriptContext>(nullptr, nullptr);
  context->state()->errorCallback = [](const char* msg, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(msg);
  };
  context->state()->errorUserData = &errors;
  std::string deepest = "init {\n";
  // Init plus 99 blocks is exactly 100 deep, so there is no report.
  for (int i = 0; i < 99; i++) deepest += "? {\n";
  for (int i = 0; i < 100; i++) deepest += "}\n";
  compile(deepest.c_str());
  EXPECT_TRUE(errors.empty());
}

// Without an error hook the reports still reach the log, with the file being read; an include that finds no
// file is skipped with a warning naming it and the including script's line.
TEST_F(CompilerTest, ReportsReachTheLogWithTheirFile) {
  const std::string unique = "logged_" + std::to_string(getpid());
  const std::filesystem::path data = std::filesystem::path(dataPath()) / "data";
  writeFile((data / unique / "room.script").string(), "init {\n}\nfrobnicate\ninclude " + unique + "_none\n");
  context->state()->errorCallback = nullptr;
  // Cleared so the log holds only this load's lines.
  clearLogBuffer();
  const std::string path = "data/" + unique + "/room.script";
  context->loadScriptFile(path.c_str(), context->topLevelBlock, "room");
  context->compileScripts();
  std::filesystem::remove_all(data / unique);
  char log[8192];
  logBufferText(log, sizeof log);
  const std::string text = log;
  // Each log report follows ": " and ends in "\n". The error names the script's path; the warning
  // names the file looked for and the including line.
  EXPECT_NE(text.find(": Error in script room, line 3: Unknown command - frobnicate (" + path + ")\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(": Warning: script room, line 4: include finds no file data/scripts/" + unique + "_none.script\n"),
            std::string::npos)
      << text;
  // The error sets errorFlag even though no callback received it.
  EXPECT_TRUE(context->state()->errorFlag);
}

// An include is looked for where it is read from: in the data folder, whatever the current folder is.
TEST_F(CompilerTest, AnIncludeIsFoundInTheDataFolderNotTheCurrentOne) {
  const std::string saved = dataPath();
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("ho_include_data_" + std::to_string(getpid()));
  std::filesystem::remove_all(data);
  writeFile((data / "data" / "scripts" / "far_part.script").string(), "task far ? {\n}\n");
  // The file must not exist relative to the current folder, so finding it shows the data folder
  // was searched.
  ASSERT_FALSE(std::filesystem::exists("data/scripts/far_part.script"));
  setDataPath(data.c_str());
  compile("include far_part\n");
  // The data path is restored before any assert can end the test.
  setDataPath(saved.c_str());
  std::filesystem::remove_all(data);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(context->topLevelBlock->commands.count, 1);
  EXPECT_EQ(nameOf(command(0)), std::string("task"));
}
