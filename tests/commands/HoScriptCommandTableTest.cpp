/*
 * These tests check the registered script command tables. The main table has 274 rows, each with a
 * kind from 0 to 6, a unique interned name, a signature drawn from a fixed letter set with its
 * length stored, and a handler only for kinds that run. findCommandDescription resolves interned
 * names to rows and gives null for unknown or null names. Tables appended later are searched after
 * the main one, so a name already in the main table resolves to the main row. Appending the same
 * table twice adds it once, and lookups made from another thread during appends are exercised.
 */
#include "support/HoScriptTestSupport.h"

#include <cstring>
#include <set>
#include <thread>

namespace {

using CommandTableTest = ScriptTest;

TEST_F(CommandTableTest, MainTableRows) {
  ASSERT_EQ(mainCommandTableSize(), 274);
  // Indexed by kind, which is why each kind is asserted to lie between 0 and 6 before counting.
  int perKind[7] = {};
  std::set<std::string> seen;
  // A row with an empty name ends the table.
  for (HoScriptCommandDescription* row = g_mainCommandTable; row->name[0]; row++) {
    ASSERT_GE(row->kind, 0);
    ASSERT_LE(row->kind, 6);
    perKind[row->kind]++;
    EXPECT_TRUE(seen.insert(row->name).second) << row->name;
    EXPECT_EQ(row->signatureLength, static_cast<int>(std::strlen(row->signature))) << row->name;
    EXPECT_LE(row->signatureLength, 20) << row->name;
    EXPECT_EQ(std::strspn(row->signature, "*egcisfmtavxXbBo"), std::strlen(row->signature)) << row->name;
    // The row's own text is the interned name.
    EXPECT_EQ(HoApplication::intern(row->name), row->name);
    EXPECT_EQ(findCommandDescription(row->name), row);
    // Only these four kinds carry a handler; the other kinds must have none.
    bool runs = row->kind == kCommandPlain || row->kind == kCommandInclude || row->kind == kCommandSignalHandler ||
                row->kind == kCommandElementEvent;
    EXPECT_EQ(row->handler != nullptr, runs) << row->name;
  }
  // 251 + 1 + 1 + 1 + 2 + 1 + 17 = 274, the whole table.
  EXPECT_EQ(perKind[0], 251);
  EXPECT_EQ(perKind[1], 1);
  EXPECT_EQ(perKind[2], 1);
  EXPECT_EQ(perKind[3], 1);
  EXPECT_EQ(perKind[4], 2);
  EXPECT_EQ(perKind[5], 1);
  EXPECT_EQ(perKind[6], 17);
}

TEST_F(CommandTableTest, SignatureLetters) {
  struct Case {
    const char* name;
    int kind;
    const char* signature;
  } cases[] = {
      {"include", 1, "x"},       {"init", 2, "B"},         {"fun", 3, "fXXXXXXXXB"},
      {"task", 4, "xvb"},        {"action", 4, "xvb"},     {"on", 5, "aB"},
      {"on_click", 6, "*B"},     {"on_slide", 6, "****B"}, {"math", 0, "v*X*X*X*X*X*X*X*X*X*"},
      {"if", 0, "*x*bxb"},       {"sound", 0, "s***"},     {"music", 0, "m**"},
      {"goto", 0, "c**"},        {"use", 0, "i*"},         {"clone_element", 0, "eX"},
      {"zqj_ads", 0, "**"},      {"call_stack", 0, ""},    {"skip_to", 0, "t"},
      {"for_each", 0, "vgb"},    {"wait", 0, "ab"},        {"call", 0, "f********"},
  };
  for (const Case& c : cases) {
    HoScriptCommandDescription* row = findCommandDescription(HoApplication::intern(c.name));
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->kind, c.kind) << c.name;
    EXPECT_STREQ(row->signature, c.signature) << c.name;
  }
  EXPECT_EQ(findCommandDescription(HoApplication::intern("no_such_command")), nullptr);
  // A null name gives null instead of a row.
  EXPECT_EQ(findCommandDescription(nullptr), nullptr);
}

// The table stays registered for the rest of the process, so its names are texts of its own that every test's
// intern table can hold, never texts of one test's table.
char kResetExtra[] = "reset_extra";
// The row ending in an empty name closes the table. Each row's last field starts at 0 and is
// filled in on append.
HoScriptCommandDescription g_extraTable[] = {
    {0, kResetExtra, "*", cmdNothing, 0},
    {0, "show", "e*", cmdNothing, 0},  // shadowed by the main table's own text pointer below
    {0, "", "", nullptr, 0},
};

TEST_F(CommandTableTest, LaterTablesAreSearchedAfterTheMainTable) {
  // With the main table's pointer for "show", the two tables clash, and the earlier table must
  // win.
  g_extraTable[1].name = HoApplication::intern("show");  // the built-in name: a program constant
  names.addString(kResetExtra);
  // Lookups race with the appends that follow, exercising concurrent reads while the table list
  // grows.
  std::thread reader([] {
    for (int i = 0; i < 2000; i++) findCommandDescription(HoApplication::intern("show"));
  });
  appendCommandTable(g_extraTable);
  appendCommandTable(g_extraTable);  // once only
  reader.join();
  // Appending stored the length of the signature "*" as 1.
  EXPECT_EQ(g_extraTable[0].signatureLength, 1);
  EXPECT_EQ(findCommandDescription(HoApplication::intern("reset_extra")), &g_extraTable[0]);
  HoScriptCommandDescription* show = findCommandDescription(HoApplication::intern("show"));
  EXPECT_NE(show, &g_extraTable[1]);
  // The main table's "show" row is the one found, with signature "e".
  EXPECT_STREQ(show->signature, "e");
}

}  // namespace
