// Profile variables: numbered names that are also array elements, and the record in both save forms.
#include <gtest/gtest.h>

#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoApplication.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"

namespace {

// Interns text through HoApplication; every name passed to variables.find and every text passed to
// setText here goes through it.
const char* I(const char* text) { return HoApplication::intern(text); }

// Gives a profile one of each case the save code handles differently: a name, a number, a numbered
// name, a variable with saved false, and one holding the script's function "__hash__17".
void fill(HoProfileVariables* profile, HoScriptContext* script) {
  profile->profileName->setText(I("Anna"));
  profile->findOrCreate("music")->value->setNumber(0.5f);
  profile->findOrCreate("level_03")->value->setText(I("done"));
  profile->findOrCreate("hidden")->saved = false;
  profile->findOrCreate("hook")->value->setPointer(EValueKind::Function, script->getFunction("__hash__17"));
}

}  // namespace

TEST(ProfileVariables, NumberedNamesAreArrayElements) {
  HoProfileVariables profile;
  // "level_03" makes a variable of its own and also the array "level", whose element 3 is the same
  // value; asking again returns the first variable.
  HoScriptVariable* third = profile.findOrCreate("level_03");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(profile.findOrCreate("level_03"), third);
  HoScriptVariable* base = profile.variables.find(I("level"));
  ASSERT_NE(base, nullptr);
  EValueArray* array = base->value->getArray();
  ASSERT_NE(array, nullptr);
  ASSERT_GE(array->count, 4);
  EXPECT_EQ(array->data[3], third->value);  // one value, two names
  // Index 12 grows the same array, rather than making a new one, to 13 elements.
  profile.findOrCreate("level_12");
  EXPECT_EQ(base->value->getArray(), array);
  EXPECT_EQ(array->count, 13);

  // Base names longer than any fixed buffer work the same.
  const std::string longBase(200, 'q');
  // A 200-character base with the suffix _07 lands at element 7 of its own array.
  HoScriptVariable* far = profile.findOrCreate((longBase + "_07").c_str());
  HoScriptVariable* longArray = profile.variables.find(I(longBase.c_str()));
  ASSERT_NE(longArray, nullptr);
  EXPECT_EQ(longArray->value->getArray()->data[7], far->value);

  // Not numbered: "_7", "x_ab", "_12" alone.
  for (const char* name : {"score_7", "x_ab", "_12"}) {
    // Each name adds exactly one variable, so none of them also made an array base.
    const int before = profile.variables.count;
    profile.findOrCreate(name);
    EXPECT_EQ(profile.variables.count, before + 1) << name;
  }
}

TEST(ProfileVariables, ResetEmptiesValuesAndKeepsVariables) {
  HoProfileVariables profile;
  HoScriptContext script(nullptr, nullptr);
  fill(&profile, &script);
  const int count = profile.variables.count;
  // resetValues empties every value and the name but keeps every variable.
  profile.resetValues();
  EXPECT_EQ(profile.variables.count, count);
  EXPECT_TRUE(profile.profileName->isNone());
  for (int i = 0; i < count; i++) EXPECT_TRUE(profile.variables.data[i]->value->isNone());
}

TEST(ProfileVariables, XmlFormRoundTrips) {
  HoScriptContext script(nullptr, nullptr);
  HoProfileVariables written;
  fill(&written, &script);
  HoSaveDocument out(nullptr);
  out.reset("unused");
  // The profile is written inside a PROFIL node, and the printed document is both checked and read
  // back.
  out.node("PROFIL", [&] { written.serializeXml(&out); });
  const std::string text = HoSaveDocument::printDocument(out.globalDocument());
  // The "__hash__" function and the unmarked variable are left out; "level" holds its array.
  EXPECT_EQ(text.find("hook"), std::string::npos);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("<Name type=\"string\" value=\"Anna\" />"), std::string::npos);

  HoProfileVariables read;
  HoSaveDocument in(nullptr);
  ASSERT_TRUE(in.globalDocument().load_string(text.c_str()));
  // Reading needs resolving set, and the current node set to PROFIL, before serializeXml.
  in.resolving = 1;
  in.setCurrent(in.globalDocument().child("PROFIL"));
  EXPECT_TRUE(read.serializeXml(&in));
  EXPECT_STREQ(read.profileName->asText(), "Anna");
  EXPECT_EQ(read.findOrCreate("music")->value->number, 0.5f);
  EXPECT_STREQ(read.findOrCreate("level_03")->value->text, "done");
  EValueArray* level = read.findOrCreate("level")->value->getArray();
  ASSERT_NE(level, nullptr);
  // Reading "level" back rebuilds the shared element: index 3 of the array is the value read for
  // "level_03".
  EXPECT_EQ(level->data[3], read.findOrCreate("level_03")->value);

  // A document without "PROFILES_VARS" leaves the variables as they are.
  HoSaveDocument bare(nullptr);
  ASSERT_TRUE(bare.globalDocument().load_string("<PROFIL><Name type=\"string\" value=\"Bo\"/></PROFIL>"));
  bare.resolving = 1;
  bare.setCurrent(bare.globalDocument().child("PROFIL"));
  // Only the name changes, to "Bo"; music keeps the 0.5 from the read before.
  read.serializeXml(&bare);
  EXPECT_STREQ(read.profileName->asText(), "Bo");
  EXPECT_EQ(read.findOrCreate("music")->value->number, 0.5f);
}

TEST(ProfileVariables, BinaryFormRoundTripsAndItsVersions) {
  HoScriptContext script(nullptr, nullptr);
  HoProfileVariables written;
  fill(&written, &script);
  for (int version : {9, 29, 30, 37}) {
    SCOPED_TRACE(version);
    HoSaveStream out(nullptr);
    out.writing = 1;
    out.memoryMode = 1;
    out.version = version;
    // The stream starts with three ints, 1, 1 and the version, ahead of the profile.
    int32_t header = 1, stored = version;
    ASSERT_TRUE(out.serializeInt(&header) && out.serializeInt(&header) && out.serializeInt(&stored));
    ASSERT_TRUE(written.serializeBinary(&out));

    HoProfileVariables read;
    // The preset 9 shows whether the variables were read, since versions under 30 leave it.
    read.findOrCreate("music")->value->setNumber(9);
    HoSaveStream in(nullptr);
    ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
    ASSERT_TRUE(read.serializeBinary(&in));
    EXPECT_TRUE(in.atEnd());
    // The name is in the stream above version 9 and the variables from version 30 on, and every
    // version reads to the end of the stream.
    EXPECT_STREQ(read.profileName->asText(), version > 9 ? "Anna" : nullptr);
    EXPECT_EQ(read.findOrCreate("music")->value->number, version >= 30 ? 0.5f : 9.0f);
    if (version >= 30) {
      EXPECT_STREQ(read.findOrCreate("level_03")->value->text, "done");
      // "hidden" was not saved, so the fresh profile holds none for it.
      EXPECT_TRUE(read.findOrCreate("hidden")->value->isNone());
    }
  }
}

TEST(ProfileVariables, BinaryEndOfStreamIsNoFailureButDamageIs) {
  HoScriptContext script(nullptr, nullptr);
  HoProfileVariables written;
  fill(&written, &script);
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(written.serializeBinary(&out));
  // Without the end tag's chunk (one byte and its check byte) the list ends with the stream: read.
  std::vector<uint8_t> cut(out.buffer.begin(), out.buffer.end() - 2);
  HoProfileVariables read;
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(cut.data(), cut.size()));
  // Reading stops at the end of the stream, reports success and keeps what came before.
  EXPECT_TRUE(read.serializeBinary(&in));
  EXPECT_EQ(read.findOrCreate("music")->value->number, 0.5f);
  // A damaged end tag is not an end.
  std::vector<uint8_t> damaged = out.buffer;
  // Flipping bit 0x40 of the end tag's byte makes it no longer an end, and the read fails.
  damaged[damaged.size() - 2] ^= 0x40;
  HoProfileVariables again;
  HoSaveStream broken(nullptr);
  ASSERT_TRUE(broken.openReadBytes(damaged.data(), damaged.size()));
  EXPECT_FALSE(again.serializeBinary(&broken));
}

TEST(ProfileVariables, AFailedWriteIsReported) {
  HoScriptContext script(nullptr, nullptr);
  HoProfileVariables profile;
  fill(&profile, &script);
  // A variable whose text cannot be written: a later save must not replace a good one.
  const std::string huge(70000, 'z');
  profile.findOrCreate("essay")->value->setText(I(huge.c_str()));
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // serializeBinary returns false for the 70000-character text.
  EXPECT_FALSE(profile.serializeBinary(&out));
}
