// hotool save dump FILE: the entries of a save, one line "PATH KIND VALUE" each, in file order. FILE is a
// binary save stream (a content's game state or a profiles list), a save document (a save folder, whose
// current set is read, or one of its ZIP files) or a script-object data store. A damaged file prints nothing and exits 1 with the
// reader's message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementState.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "host/files/HostFileReplace.h"

namespace {

std::string kindText(int32_t kind) {
  const char* name = HoSaveDocument::valueKindName(static_cast<EValueKind>(kind));
  return name ? name : "kind" + std::to_string(kind);
}

std::string textOrNone(const char* text) {
  if (!text) return "-";
  return *text ? text : "\"\"";
}

// Reads a binary save stream by one of the layouts that hold saves, collecting the lines.
class StreamDump {
 public:
  explicit StreamDump(const std::string& bytes) : m_bytes(bytes) {}

  // The game state of a content: its head items, then tagged records until the end of the stream.
  bool contentState() {
    if (!begin()) return false;
    const int v = m_stream.version;
    if (v > 9 && !names("MainScene", "scene_ref", 1)) return false;
    if (v >= 12 && !(byte("_ShowingMessageActive", "bool") && integer("_ShowingMessageTotalTime") &&
                     integer("_ShowingMessageTimer")))
      return false;
    if (v > 9 && !(names("Music", "sound", 1) && real("_TargetMusicVolume"))) return false;
    for (;;) {
      uint8_t tag = 0;
      if (!m_stream.serializeByte(&tag)) return m_stream.atEnd() && !m_stream.isDamaged();
      const char* name = nullptr;
      switch (tag) {
        case 'G': {
          if (!m_stream.serializeString(&name)) return false;
          const std::string item = "INVENTORY_ITEMS/" + textOrNone(name);
          if (v <= 9) break;
          for (const char* key : {"_PickedValue", "_UsedValue", "_CountValue", "_MaxCountValue"})
            if (!value(item + "/" + key)) return false;
          for (int i = 0; i < 16; i++)
            if (!byte(item + "/_ComplexItemsPicked" + std::to_string(i), "bool")) return false;
          if (!byte(item + "/_Loaded", "bool")) return false;
          break;
        }
        case 'A':
          if (!names("PICKED_INVENTORY_ITEM", "string", 1)) return false;
          break;
        case 'K':
          if (!names("MINI_SCENE", "scene_element", 2)) return false;
          break;
        case 'S':
          if (!m_stream.serializeString(&name)) return false;
          if (!scene(textOrNone(name))) return false;
          break;
        default: return failAt("Unknown serialization type");
      }
    }
  }

  // The profiles list: the current profile, the slot count, then each slot's name and variables.
  bool profilesList() {
    if (!begin()) return false;
    int32_t count = 0;
    if (!integer("ProfileIndex") || !integer("ProfilesCount", &count)) return false;
    for (int slot = 1; slot <= std::min(count, 10); slot++) {
      const std::string path = "PROFILES/" + std::to_string(slot);
      if (m_stream.version <= 9) continue;
      if (!names(path + "/Name", "string", 1)) return false;
      if (m_stream.version < 30) continue;
      for (;;) {
        uint8_t tag = 0;
        if (!m_stream.serializeByte(&tag)) return m_stream.atEnd() && !m_stream.isDamaged();
        if (tag == 'X') break;
        if (tag != 'V') continue;
        const char* name = nullptr;
        if (!m_stream.serializeString(&name) || !value(path + "/PROFILES_VARS/" + textOrNone(name))) return false;
      }
    }
    return m_stream.atEnd() || failAt("data after the last profile");
  }

  const std::vector<std::string>& lines() const { return m_lines; }
  size_t reached() const { return m_stream.tell(); }
  std::string error() const { return m_stream.error().empty() ? m_error : m_stream.error(); }

 private:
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

  bool integer(const std::string& path, int32_t* out = nullptr) {
    int32_t v = 0;
    if (!m_stream.serializeInt(&v)) return false;
    if (out) *out = v;
    line(path, "int", std::to_string(v));
    return true;
  }

  bool real(const std::string& path) {
    float v = 0;
    if (!m_stream.serializeFloat(&v)) return false;
    line(path, "float", HoSaveDocument::floatText(v));
    return true;
  }

  bool byte(const std::string& path, const char* kind, uint8_t* out = nullptr) {
    uint8_t v = 0;
    if (!m_stream.serializeByte(&v)) return false;
    if (out) *out = v;
    if (!std::strcmp(kind, "bool"))
      line(path, kind, v ? "true" : "false");
    else
      line(path, kind, std::to_string(static_cast<int>(static_cast<int8_t>(v))));
    return true;
  }

  // One or two names; two print as "first:second".
  bool names(const std::string& path, const char* kind, int count) {
    const char* first = nullptr;
    const char* second = nullptr;
    if (!m_stream.serializeString(&first) || (count == 2 && !m_stream.serializeString(&second))) return false;
    if (count == 2 && (first || second))
      line(path, kind, textOrNone(first) + ":" + textOrNone(second));
    else
      line(path, kind, textOrNone(first));
    return true;
  }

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
        if (depth >= HoSaveStream::kMaxDepth || !m_stream.serializeInt(&count)) return false;
        if (count < 0 || static_cast<uint64_t>(count) * 2 > m_stream.bytesLeft())
          return failAt("an impossible array length");
        line(path, kindName, std::to_string(count));
        for (int32_t i = 0; i < count; i++) {
          uint8_t present = 0;
          if (!m_stream.serializeByte(&present)) return false;
          const std::string element = path + "[" + std::to_string(i) + "]";
          if (!present)
            line(element, "absent", "-");
          else if (!value(element, depth + 1))
            return false;
        }
        return true;
      }
      default: line(path, kindName, "-"); return true;
    }
  }

  bool elementState(const std::string& path) {
    const int v = m_stream.version;
    if (v < kElementStateFirstVersion) return true;
    int count = 0;
    const ESceneElementStateRow* rows = elementStateRows(&count);
    bool colour = false;
    for (int i = 0; i < count; i++) {
      const ESceneElementStateRow& r = rows[i];
      if (!elementStateRowInBinary(r, v, colour)) continue;
      const std::string key = path + "/" + r.key;
      bool ok = true;
      switch (r.kind) {
        case EElementStateKind::Int: ok = integer(key); break;
        case EElementStateKind::Float: ok = real(key); break;
        case EElementStateKind::Flag: {
          uint8_t flag = 0;
          ok = byte(key, "bool", &flag);
          if (r.byteField == &ESceneElement::forcedColour) colour = flag != 0;
          break;
        }
        case EElementStateKind::Char: ok = byte(key, "char"); break;
        case EElementStateKind::Value: ok = value(key); break;
        case EElementStateKind::ElementRef: ok = names(key, "element_ref", 2); break;
        case EElementStateKind::Sound: ok = names(key, "sound", 1); break;
        case EElementStateKind::Properties: break;
      }
      if (!ok) return false;
    }
    return true;
  }

  bool taskState(const std::string& path) {
    const int v = m_stream.version;
    if (v < 10) return true;
    if (!integer(path + "/StateValue")) return false;
    if (v >= 18 && !value(path + "/_IsCompletedValue")) return false;
    if (v >= 37 && !value(path + "/_IsEnabledValue")) return false;
    int32_t count = 0;
    if (!integer(path + "/SUB_TASKS", &count)) return false;
    if (count < 0 || static_cast<uint64_t>(count) * 15 > m_stream.bytesLeft())
      return failAt("an impossible sub-task count");
    for (int32_t i = 0; i < count; i++)
      if (!names(path + "/SUB_TASKS/SubTask/Element", "element_ref", 2) || !integer(path + "/SUB_TASKS/SubTask/State"))
        return false;
    return true;
  }

  bool scene(const std::string& sceneName) {
    line("Scene", "scene", sceneName);
    std::string element = sceneName, task = sceneName;
    for (;;) {
      uint8_t tag = 0;
      if (!m_stream.serializeByte(&tag)) return false;
      const char* name = nullptr;
      if (tag == 'X') return true;
      if (std::strchr("ERVTPAG", tag) && tag && !m_stream.serializeString(&name)) return false;
      const std::string named = textOrNone(name);
      switch (tag) {
        case 'E':
          element = sceneName + "/ELEMENTS/" + named;
          if (!elementState(element)) return false;
          break;
        case 'R':
          if (!value(element + "/ELEMENT_PROPERTIES/" + named)) return false;
          break;
        case 'V':
          if (m_stream.version >= 10 && !value(sceneName + "/VARS/" + named)) return false;
          break;
        case 'T':
          task = sceneName + "/TASKS/" + named;
          if (!taskState(task)) return false;
          break;
        case 'P':
          if (!value(task + "/PROPERTIES/" + named)) return false;
          break;
        case 'A':
          if (!integer(sceneName + "/SIGNALS/" + named + "/FireTimeout") ||
              !byte(sceneName + "/SIGNALS/" + named + "/NextIsFired", "bool"))
            return false;
          break;
        case 'G': {
          int32_t count = 0;
          if (!integer(sceneName + "/GROUPS/" + named, &count)) return false;
          if (count < 0 || static_cast<uint64_t>(count) * 5 > m_stream.bytesLeft())
            return failAt("an impossible group size");
          for (int32_t i = 0; i < count; i++)
            if (!names(sceneName + "/GROUPS/" + named + "/element", "string", 1)) return false;
          break;
        }
        default: line(sceneName, "unknown", std::to_string(tag)); break;
      }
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
  void document(const std::string& prefix, const pugi::xml_node& top) {
    for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) walk(prefix, child);
  }

  // A data store: each key's text "KIND|TEXT" printed as its value kind and text.
  void store(const std::string& prefix, const pugi::xml_node& node) {
    for (pugi::xml_node key = node.first_child(); key; key = key.next_sibling()) {
      if (key.type() != pugi::node_element) continue;
      const std::string path = prefix + "/" + key.name();
      if (!std::strcmp(key.attribute("type").value(), "store")) {
        store(path, key);
        continue;
      }
      const std::string data = key.attribute("data").value();
      const size_t bar = data.find('|');
      char* end = nullptr;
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
    lines.push_back(path + " " + kind + " " + (text.empty() ? "\"\"" : text));
  }

  static std::string component(const pugi::xml_node& node) {
    const char* name = node.attribute("name").value();
    if (!*name) name = node.attribute("Name").value();
    return *name ? std::string(node.name()) + "[" + name + "]" : std::string(node.name());
  }

  static std::string refText(const pugi::xml_node& node, const char* first, const char* second) {
    std::string text = node.attribute(second).value();
    return text + ":" + node.attribute(first).value();
  }

  void value(const std::string& path, const pugi::xml_node& node) {
    const char* kindName = node.attribute("evalue_type").value();
    const std::string kind =
        *kindName ? kindName
                  : kindText(static_cast<int32_t>(std::strtoul(node.attribute("evalue_type2").value(), nullptr, 10)));
    pugi::xml_node payload = node.first_child();
    while (payload && payload.type() != pugi::node_element) payload = payload.next_sibling();
    if (kind == "vtArray") {
      add(path, kind, node.attribute("array_lenght").value());
      int index = 0;
      for (pugi::xml_node element = payload; element; element = element.next_sibling())
        if (element.type() == pugi::node_element) value(path + "[" + std::to_string(index++) + "]", element);
      return;
    }
    if (!payload) {
      add(path, kind, "-");
      return;
    }
    const std::string type = payload.attribute("type").value();
    if (type == "element_ref")
      add(path, kind, refText(payload, "name", "scene"));
    else if (payload.attribute("scene"))
      add(path, kind, refText(payload, "value", "scene"));
    else
      add(path, kind, payload.attribute("value").value());
  }

  void walk(const std::string& prefix, const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return;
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
    if (!type.empty() && type != "scene" && type != "element" && type != "inventoryItem" && type != "task" &&
        type != "var") {
      add(prefix + "/" + node.name(), type,
          node.attribute("scene") ? refText(node, "value", "scene") : std::string(node.attribute("value").value()));
      return;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) walk(path, child);
  }
};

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
  if (hoReadSaveDocument(path.c_str(), &document, &reason) != HoSaveArchiveRead::Read) {
    *error = "damaged save file " + path + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  dump->document(label, document);
  return true;
}

int dumpFolder(const std::filesystem::path& saveFolder) {
  // The folder's current set of files.
  std::error_code failure;
  const std::filesystem::path folder = hoCurrentSaveSet(std::filesystem::absolute(saveFolder, failure).string());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".sav")
      files.push_back(entry.path().filename().string());
  // "global.sav" first, then the scenes by name.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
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

int dumpFile(const std::string& path) {
  std::string bytes;
  if (!hostReadFile(path.c_str(), &bytes, 1ull << 31)) return fail("cannot read " + path);
  if (bytes.compare(0, 2, "PK") == 0) {
    XmlDump dump;
    std::string error;
    if (!dumpArchive(path, std::filesystem::path(path).filename().string(), &dump, &error)) return fail(error);
    print(dump.lines);
    return 0;
  }
  const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.size() > start && bytes[start] == '<') {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
    if (!result)
      return fail("damaged store " + path + ": " + result.description() + " at byte " + std::to_string(result.offset));
    const std::string nesting = hoSaveNestingDamage(document);
    if (!nesting.empty()) return fail("damaged store " + path + ": " + nesting);
    XmlDump dump;
    if (pugi::xml_node root = document.child("value"))
      dump.store("value", root);
    else
      dump.document("", document);
    print(dump.lines);
    return 0;
  }
  StreamDump content(bytes);
  if (content.contentState()) {
    print(content.lines());
    return 0;
  }
  StreamDump profiles(bytes);
  if (profiles.profilesList()) {
    print(profiles.lines());
    return 0;
  }
  // The layout that read further names the damage.
  const StreamDump& further = profiles.reached() > content.reached() ? profiles : content;
  return fail("damaged save stream " + path + ": " + further.error());
}

int runSave(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "dump") {
    std::fprintf(stderr, "usage: hotool save dump FILE\n");
    return 2;
  }
  std::error_code error;
  if (std::filesystem::is_directory(args[1], error)) return dumpFolder(args[1]);
  return dumpFile(args[1]);
}

}  // namespace

HOTOOL_COMMAND("save", "save dump FILE", runSave);
