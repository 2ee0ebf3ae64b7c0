// hotool save dump FILE [GAME_DIR]: the entries of a save, one line "PATH KIND VALUE" each. FILE is a save
// document (a save folder, whose current set is read, or one of its ZIP files) or a script-object data store,
// printed in file order; a profiles list; or a content's binary game state, which only its game can read (the
// state of a scene depends on the scene's class): the game in GAME_DIR is loaded, reads the state with its own
// reader and writes it as the save document it would save, which is printed. A damaged file prints nothing and
// exits 1 with the reader's message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "HotoolGame.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "game/HoContent.h"
#include "host/files/HostFileReplace.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

// Name of a value kind for output; kinds the save document does not name print as "kind" plus the
// number, e.g. "kind42".
std::string kindText(int32_t kind) {
  const char* name = HoSaveDocument::valueKindName(static_cast<EValueKind>(kind));
  return name ? name : "kind" + std::to_string(kind);
}

// Null prints as "-" and an empty string as "\"\"", so every output line keeps three fields.
std::string textOrNone(const char* text) {
  if (!text) return "-";
  return *text ? text : "\"\"";
}

// Reads a binary save stream by one of the layouts that hold saves, collecting the lines.
class StreamDump {
 public:
  // Only a reference to `bytes` is kept, so the string must outlive this object and every call on
  // it.
  explicit StreamDump(const std::string& bytes) : m_bytes(bytes) {}

  // The profiles list: the current profile, the slot count, then each slot's name and variables.
  bool profilesList() {
    // Per slot, a version up to 9 stores nothing, a version from 10 to 29 only the name, and
    // version 30 or more the name followed by tagged variables.
    if (!begin()) return false;
    int32_t count = 0;
    if (!integer("ProfileIndex") || !integer("ProfilesCount", &count)) return false;
    // Slots are numbered from 1 and at most ten are read whatever ProfilesCount says; a count of 0
    // or less reads none.
    for (int slot = 1; slot <= std::min(count, 10); slot++) {
      const std::string path = "PROFILES/" + std::to_string(slot);
      if (m_stream.version <= 9) continue;
      if (!names(path + "/Name", "string", 1)) return false;
      if (m_stream.version < 30) continue;
      for (;;) {
        uint8_t tag = 0;
        // Running out of bytes inside the variables is accepted only at a clean end of the stream,
        // i.e. the last slot's variables need no closing 'X'.
        if (!m_stream.serializeByte(&tag)) return m_stream.atEnd() && !m_stream.isDamaged();
        if (tag == 'X') break;
        // 'X' closes the slot's variables, 'V' introduces a named value, and any other byte is
        // skipped.
        if (tag != 'V') continue;
        const char* name = nullptr;
        if (!m_stream.serializeString(&name) || !value(path + "/PROFILES_VARS/" + textOrNone(name))) return false;
      }
    }
    // Bytes left over after the last slot make the whole file fail as a profiles list, so dumpFile
    // then goes on to treat it as a game state.
    return m_stream.atEnd() || failAt("data after the last profile");
  }

  // The collected "PATH KIND VALUE" lines; begin clears them, so they belong to the last read
  // only.
  const std::vector<std::string>& lines() const { return m_lines; }
  size_t reached() const { return m_stream.tell(); }
  // The stream's own error wins; otherwise the message set by failAt, which records the byte
  // position where reading stopped.
  std::string error() const { return m_stream.error().empty() ? m_error : m_stream.error(); }

 private:
  // openReadBytes reads the stream header; the first line printed is always the version it found.
  bool begin() {
    m_lines.clear();
    if (!m_stream.openReadBytes(m_bytes.data(), m_bytes.size())) return false;
    // The header values are drawn anew for each save; the version tells which items exist.
    m_lines.push_back("version int " + std::to_string(m_stream.version));
    m_stream.resolving = 0;
    return true;
  }

  bool failAt(const char* message) {
    m_error = std::string(message) + " at byte " + std::to_string(m_stream.tell());
    return false;
  }

  void line(const std::string& path, const std::string& kind, const std::string& text) {
    m_lines.push_back(path + " " + kind + " " + text);
  }

  // Reads one int, prints it under `path` and optionally hands it back through `out`.
  bool integer(const std::string& path, int32_t* out = nullptr) {
    int32_t v = 0;
    if (!m_stream.serializeInt(&v)) return false;
    if (out) *out = v;
    line(path, "int", std::to_string(v));
    return true;
  }

  // One or two names; two print as "first:second".
  bool names(const std::string& path, const char* kind, int count) {
    const char* first = nullptr;
    const char* second = nullptr;
    // With count 2 both strings are read before anything is printed, so a failure on the second
    // prints no line.
    if (!m_stream.serializeString(&first) || (count == 2 && !m_stream.serializeString(&second))) return false;
    // Two null names print as a single "-" rather than "-:-"; one null name prints as "-" on its
    // side, e.g. "-:door".
    if (count == 2 && (first || second))
      line(path, kind, textOrNone(first) + ":" + textOrNone(second));
    else
      line(path, kind, textOrNone(first));
    return true;
  }

  // Reads a kind number and then its payload; the switch must match the layout the kind was
  // written with, since every following value is read from where this one stops.
  bool value(const std::string& path, int depth = 0) {
    int32_t kind = 0;
    if (!m_stream.serializeInt(&kind)) return false;
    const std::string kindName = kindText(kind);
    switch (static_cast<EValueKind>(kind)) {
      case EValueKind::Number: {
        float v = 0;
        if (!m_stream.serializeFloat(&v)) return false;
        line(path, kindName, HoSaveDocument::floatText(v));
        return true;
      }
      case EValueKind::Text: {
        const char* text = nullptr;
        if (!m_stream.serializeString(&text)) return false;
        line(path, kindName, textOrNone(text));
        return true;
      }
      case EValueKind::Element:
      case EValueKind::Group:
      case EValueKind::Function:
      case EValueKind::Task:
      case EValueKind::Signal: return names(path, kindName.c_str(), 2);
      case EValueKind::Scene:
      case EValueKind::InventoryItem:
      case EValueKind::Sound: return names(path, kindName.c_str(), 1);
      case EValueKind::Time: {
        uint64_t v = 0;
        if (!m_stream.serializeTime(&v)) return false;
        line(path, kindName, std::to_string(v));
        return true;
      }
      case EValueKind::Array: {
        int32_t count = 0;
        // Nesting deeper than HoSaveStream::kMaxDepth stops the read instead of recursing further.
        if (depth >= HoSaveStream::kMaxDepth || !m_stream.serializeInt(&count)) return false;
        // A negative count, or one whose double exceeds the bytes left, is rejected before the
        // loop; e.g. with 10 bytes left a count of 6 (12 > 10) fails.
        if (count < 0 || static_cast<uint64_t>(count) * 2 > m_stream.bytesLeft())
          return failAt("an impossible array length");
        line(path, kindName, std::to_string(count));
        for (int32_t i = 0; i < count; i++) {
          uint8_t present = 0;
          // Each element starts with a presence byte; a zero byte prints an "absent" line and no
          // payload follows it.
          if (!m_stream.serializeByte(&present)) return false;
          const std::string element = path + "[" + std::to_string(i) + "]";
          if (!present)
            line(element, "absent", "-");
          else if (!value(element, depth + 1))
            return false;
        }
        return true;
      }
      // Kinds with no payload print "-" and consume nothing more.
      default: line(path, kindName, "-"); return true;
    }
  }

  const std::string& m_bytes;
  HoSaveStream m_stream{nullptr};
  std::vector<std::string> m_lines;
  std::string m_error;
};

// The entries of an XML save document or data store, element by element.
class XmlDump {
 public:
  // Only the children of `top` are walked; `top` itself adds nothing to the path.
  void document(const std::string& prefix, const pugi::xml_node& top) {
    for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) walk(prefix, child);
  }

  // A data store: each key's text "KIND|TEXT" printed as its value kind and text.
  void store(const std::string& prefix, const pugi::xml_node& node) {
    for (pugi::xml_node key = node.first_child(); key; key = key.next_sibling()) {
      if (key.type() != pugi::node_element) continue;
      const std::string path = prefix + "/" + key.name();
      // A key typed "store" is a nested store and recurses with its name appended to the path.
      if (!std::strcmp(key.attribute("type").value(), "store")) {
        store(path, key);
        continue;
      }
      const std::string data = key.attribute("data").value();
      const size_t bar = data.find('|');
      char* end = nullptr;
      // The kind counts only when the digits end exactly at the bar: "3|hello" gives kind 3 and
      // text "hello", while "x|hello" or data with no bar prints whole under kind "data".
      const long kind = bar == std::string::npos ? 0 : std::strtol(data.c_str(), &end, 10);
      if (bar != std::string::npos && end == data.c_str() + bar)
        add(path, kindText(static_cast<int32_t>(kind)), data.substr(bar + 1));
      else
        add(path, "data", data);
    }
  }

  std::vector<std::string> lines;

 private:
  void add(const std::string& path, const std::string& kind, const std::string& text) {
    // Empty texts print as "\"\"" so the line still has three fields.
    lines.push_back(path + " " + kind + " " + (text.empty() ? "\"\"" : text));
  }

  // Path component: the tag, plus "[name]" from a name or Name attribute, e.g. scene[Hall]; just
  // the tag without either attribute.
  static std::string component(const pugi::xml_node& node) {
    const char* name = node.attribute("name").value();
    if (!*name) name = node.attribute("Name").value();
    return *name ? std::string(node.name()) + "[" + name + "]" : std::string(node.name());
  }

  // Prints `second` before `first`, e.g. scene="Hall" and name="door" give "Hall:door".
  static std::string refText(const pugi::xml_node& node, const char* first, const char* second) {
    std::string text = node.attribute(second).value();
    return text + ":" + node.attribute(first).value();
  }

  void value(const std::string& path, const pugi::xml_node& node) {
    const char* kindName = node.attribute("evalue_type").value();
    // A named kind in evalue_type is used as written; otherwise the number in evalue_type2 is
    // mapped to a name, with a missing attribute read as 0.
    const std::string kind =
        *kindName ? kindName
                  : kindText(static_cast<int32_t>(std::strtoul(node.attribute("evalue_type2").value(), nullptr, 10)));
    // The payload is the first element child, skipping text and comment nodes.
    pugi::xml_node payload = node.first_child();
    while (payload && payload.type() != pugi::node_element) payload = payload.next_sibling();
    // An array prints the length attribute, then each element child indexed from 0, e.g. path[0],
    // path[1], each read as a value itself.
    if (kind == "vtArray") {
      add(path, kind, node.attribute("array_lenght").value());
      int index = 0;
      for (pugi::xml_node element = payload; element; element = element.next_sibling())
        if (element.type() == pugi::node_element) value(path + "[" + std::to_string(index++) + "]", element);
      return;
    }
    // A value with no payload element prints "-".
    if (!payload) {
      add(path, kind, "-");
      return;
    }
    const std::string type = payload.attribute("type").value();
    // An element reference prints scene:name; another payload with a scene attribute prints
    // scene:value; otherwise only its value attribute.
    if (type == "element_ref")
      add(path, kind, refText(payload, "name", "scene"));
    else if (payload.attribute("scene"))
      add(path, kind, refText(payload, "value", "scene"));
    else
      add(path, kind, payload.attribute("value").value());
  }

  void walk(const std::string& prefix, const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return;
    // Only containers use this component with its [name]; the leaves below use the bare tag.
    const std::string path = prefix + "/" + component(node);
    const std::string type = node.attribute("type").value();
    if (type == "evalue") {
      value(prefix + "/" + node.name(), node);
      return;
    }
    if (type == "element_ref") {
      add(prefix + "/" + node.name(), type, refText(node, "name", "scene"));
      return;
    }
    // A node whose type is none of the listed container kinds is a leaf, printed as its type and
    // value.
    if (!type.empty() && type != "scene" && type != "element" && type != "inventoryItem" && type != "task" &&
        type != "var") {
      add(prefix + "/" + node.name(), type,
          node.attribute("scene") ? refText(node, "value", "scene") : std::string(node.attribute("value").value()));
      return;
    }
    // Untyped nodes and container types recurse with their component added to the path.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) walk(path, child);
  }
};

// Prints the message to stderr and returns the failing exit status, so callers can `return
// fail(...)`.
int fail(const std::string& message) {
  std::fprintf(stderr, "hotool save: %s\n", message.c_str());
  return 1;
}

void print(const std::vector<std::string>& lines) {
  for (const std::string& text : lines) std::printf("%s\n", text.c_str());
}

// One ZIP file of a save document into `dump`; false with the message when it is damaged.
bool dumpArchive(const std::string& path, const std::string& label, XmlDump* dump, std::string* error) {
  pugi::xml_document document;
  std::string reason;
  // Anything but a complete read counts as damage, and the reader's reason is added when it gave
  // one.
  if (hoReadSaveDocument(path.c_str(), &document, &reason) != HoSaveArchiveRead::Read) {
    *error = "damaged save file " + path + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  // Lines of this file are prefixed by `label`, e.g. "global.sav/...".
  dump->document(label, document);
  return true;
}

int dumpFolder(const std::filesystem::path& saveFolder) {
  // The folder's current set of files.
  std::error_code failure;
  // The folder is made absolute first; hoCurrentSaveSet picks which set of files inside it is
  // current.
  const std::filesystem::path folder = hoCurrentSaveSet(std::filesystem::absolute(saveFolder, failure).string());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".sav")
      files.push_back(entry.path().filename().string());
  // "global.sav" first, then the scenes by name.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    // E.g. b.sav, global.sav and a.sav come out as global.sav, a.sav, b.sav.
    if ((a == "global.sav") != (b == "global.sav")) return a == "global.sav";
    return a < b;
  });
  XmlDump dump;
  std::string error;
  for (const std::string& file : files)
    if (!dumpArchive((folder / file).string(), file, &dump, &error)) return fail(error);
  print(dump.lines);
  return 0;
}

// The problem lines the game logs while it reads a save.
void hearProblem(LogLevel level, const char* text, void* user) {
  // Information messages are dropped and the rest are collected into the vector passed as `user`.
  if (level != LogLevel::Information && text) static_cast<std::vector<std::string>*>(user)->push_back(text);
}

// The content a game-state save belongs to: the content whose name ends the file name
// ("profile_<player>_<content>.sav"), the longest such name when several do.
const EContentInfo* contentOfSave(HoApplication& application, const std::string& fileName) {
  const EContentInfo* best = nullptr;
  for (int i = 0; i < application.contents.count; i++) {
    const EContentInfo* entry = application.contents.data[i];
    // E.g. with contents "hall" and "big_hall", "profile_ann_big_hall.sav" ends with both
    // "_hall.sav" and "_big_hall.sav"; the longer name, big_hall, is chosen.
    const std::string tail = std::string("_") + (entry->name ? entry->name : "") + ".sav";
    const bool ends =
        fileName.size() > tail.size() && fileName.compare(fileName.size() - tail.size(), tail.size(), tail) == 0;
    if (ends && (!best || std::strlen(entry->name) > std::strlen(best->name))) best = entry;
  }
  return best;
}

int dumpGameState(const std::string& path, const std::string& bytes, const std::string& gameDir) {
  std::string reason;
  // The game folder is entered before anything is set up, and its reason is printed if that fails.
  if (!enterGameFolder(gameDir, &reason)) return fail(reason);
  std::vector<std::string> problems;
  // The listener is installed before the game starts, so problems logged during the read can be
  // added to the damage message.
  setLogListener(&hearProblem, &problems);
  prepareHeadlessGame();
  int status = 0;
  {
    HoApplication application(nullptr);
    application.initialize();
    const EContentInfo* entry = contentOfSave(application, std::filesystem::path(path).filename().string());
    EContent* made = nullptr;
    EContent* content = nullptr;
    if (!entry) {
      status = fail(path + " names no content of the game in " + gameDir + " (profile_<player>_<content>.sav)");
    } else if (application.currentContent && application.currentContent->name == entry->name) {
      content = application.currentContent;
    } else {
      made = HoApplication::contentMaker(&application, entry->path, entry->name);
      content = made;
    }
    if (content) {
      HoContent* game = HoContent::of(content);
      HoSaveStream stream(content);
      // The stream is opened with the content so the game's own binary reader can rebuild its
      // scene states.
      if (!stream.openReadBytes(bytes.data(), bytes.size()) || !game->saves.serializeBinary(&stream)) {
        std::string why = stream.error();
        for (const std::string& problem : problems) why += (why.empty() ? "" : "; ") + problem;
        status = fail("damaged save stream " + path + (why.empty() ? "" : ": " + why));
      } else {
        // What was read, written by the game as its save document: the scene the save goes to is the main one.
        if (game->targetScene) game->mainScene = game->targetScene;
        // Every scene the stream reached is flagged as changed before the document is written.
        for (HoScene* scene : stream.knownScenes()) scene->changed = 1;
        HoSaveDocument document(content);
        // The document is reset before the game serializes into it.
        document.reset("");
        game->saves.serializeXml(&document);
        XmlDump dump;
        // The version line comes first, as in a profiles dump, then global.sav and each scene's
        // document.
        dump.lines.push_back("version int " + std::to_string(stream.version));
        dump.document("global.sav", document.global);
        for (const auto& [scene, text] : document.sceneTexts) {
          // Empty scene texts, and texts that do not parse, are left out of the output.
          if (text.empty()) continue;
          pugi::xml_document sceneDocument;
          if (!sceneDocument.load_buffer(text.data(), text.size())) continue;
          dump.document(scene + ".sav", sceneDocument);
        }
        print(dump.lines);
      }
    }
    delete made;
  }
  // The listener is removed only after the application is gone, so its destruction is still
  // collected.
  setLogListener(nullptr, nullptr);
  shutdownArchives();
  return status;
}

int dumpFile(const std::string& path, const std::string& gameDir) {
  std::string bytes;
  // Reading is capped at 2^31 bytes.
  if (!hostReadFile(path.c_str(), &bytes, 1ull << 31)) return fail("cannot read " + path);
  // Checks run in order: a ZIP document ("PK"), then XML, then a profiles list, then a game state
  // read by its game.
  if (bytes.compare(0, 2, "PK") == 0) {
    XmlDump dump;
    std::string error;
    if (!dumpArchive(path, std::filesystem::path(path).filename().string(), &dump, &error)) return fail(error);
    print(dump.lines);
    return 0;
  }
  // A UTF-8 byte order mark is skipped only when looking for '<'; the whole buffer, mark included,
  // goes to the parser.
  const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.size() > start && bytes[start] == '<') {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
    if (!result)
      return fail("damaged store " + path + ": " + result.description() + " at byte " + std::to_string(result.offset));
    // A document that parses can still be rejected by hoSaveNestingDamage, which returns the
    // reason or an empty string.
    const std::string nesting = hoSaveNestingDamage(document);
    if (!nesting.empty()) return fail("damaged store " + path + ": " + nesting);
    XmlDump dump;
    // A store has a top "value" element and its paths start with "value"; any other document
    // prints with an empty prefix, so its paths start with "/".
    if (pugi::xml_node root = document.child("value"))
      dump.store("value", root);
    else
      dump.document("", document);
    print(dump.lines);
    return 0;
  }
  StreamDump profiles(bytes);
  // A file that fails as a profiles list is not reported as damaged here; it is handed to the game
  // state reader instead.
  if (profiles.profilesList()) {
    print(profiles.lines());
    return 0;
  }
  if (gameDir.empty())
    return fail(path + " is not a profiles list; a game state is read by its game: hotool save dump " + path +
                " GAME_DIR");
  return dumpGameState(path, bytes, gameDir);
}

int runSave(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || args[0] != "dump") {
    std::fprintf(stderr, "usage: hotool save dump FILE [GAME_DIR]\n");
    return 2;
  }
  std::error_code error;
  // A folder is dumped as a save set and GAME_DIR is ignored; a file path is made absolute first.
  if (std::filesystem::is_directory(args[1], error)) return dumpFolder(args[1]);
  const std::string file = std::filesystem::absolute(args[1], error).string();
  return dumpFile(file, args.size() == 3 ? args[2] : std::string());
}

}  // namespace

HOTOOL_COMMAND("save", "save dump FILE", runSave);
