/*
 * Reads and writes the save state as XML, kept as one global document and one document per scene
 * in pugixml trees and stored as files of the current save set. Each serialize method works both
 * ways. With `writing` set, it appends an entry under `currentNode`, or, between beginText and
 * endText, prints the entry straight into a string. Otherwise it reads the entry that
 * `currentNode` already points at. References to elements, scenes, script objects and sounds are
 * stored as names and turned back into pointers through the resolver, but only while `resolving`
 * is set. reset begins a write, save hands every filled document to the content's writer queue (or
 * writes the set at once without a content), and open and sceneDocument begin a read.
 */
#include "SceneObjects/HoSaveDocument.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// The global document's file name inside the save set; save queues it first and open reads it.
constexpr const char kGlobalFile[] = "global.sav";

}  // namespace

// Names stored in the evalue_type attribute; null for any kind outside the list, which makes
// serializeValue close the entry after its numeric kind.
const char* HoSaveDocument::valueKindName(EValueKind kind) {
  switch (kind) {
    case EValueKind::None: return "vtNone";
    case EValueKind::Number: return "vtNumber";
    case EValueKind::Text: return "vtText";
    case EValueKind::Element: return "vtElement";
    case EValueKind::Group: return "vtGroup";
    case EValueKind::Scene: return "vtScene";
    case EValueKind::InventoryItem: return "vtInventoryItem";
    case EValueKind::Sound: return "vtSound";
    case EValueKind::Function: return "vtFunction";
    case EValueKind::Task: return "vtTask";
    case EValueKind::Signal: return "vtSignal";
    case EValueKind::Array: return "vtArray";
    case EValueKind::Time: return "vtTime";
    default: return nullptr;
  }
}

namespace {

// A decimal integer attribute; 0 when missing. Old saves hold times as negative 32-bit numbers.
int64_t integerOf(const pugi::xml_attribute& attribute) {
  const char* text = attribute.value();
  if (!attribute || !*text) return 0;
  // Negative text goes through strtoll and other text through strtoull, so an unsigned 64-bit time
  // above INT64_MAX keeps its bits in the int64_t and serializeTime's cast back restores it.
  if (*text == '-') return std::strtoll(text, nullptr, 10);
  return static_cast<int64_t>(std::strtoull(text, nullptr, 10));
}

}  // namespace

namespace {

// `value` as "%.*g" with `digits` significant digits prints it, from the correctly rounded digits that
// std::to_chars gives: fixed notation for decimal exponents from -4 to digits - 1, else "d.ddde+XX";
// trailing zeros dropped. Length of the text in `out` (at least 32 bytes).
int printG(float value, int digits, char* out) {
  char scientific[32];
  // Scientific notation with digits - 1 fraction digits gives exactly `digits` significant digits;
  // for example, 1234.5f at 6 digits prints "1.23450e+03".
  const std::to_chars_result printed =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, digits - 1);
  const char* p = scientific;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  // The significant digits without the point: "1.23450e+03" gives 123450.
  char mantissa[16];
  int count = 0;
  for (; p < printed.ptr && *p != 'e'; p++)
    if (*p != '.') mantissa[count++] = *p;
  int exponent = 0;
  // from_chars accepts a leading '-' but not '+', so only a '+' after the 'e' is skipped: "e+03"
  // gives 3 and "e-01" gives -1.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), printed.ptr, exponent);
  while (count > 1 && mantissa[count - 1] == '0') count--;
  // Scientific form, as printf's %g chooses it: 1e10 at 6 digits has mantissa 1 and exponent 10
  // and prints "1e+10".
  if (exponent < -4 || exponent >= digits) {
    *o++ = mantissa[0];
    if (count > 1) {
      *o++ = '.';
      for (int i = 1; i < count; i++) *o++ = mantissa[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent gets at least two digits, as printf prints it.
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, out + 31, magnitude).ptr;
  } else if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    // For exponents -1 to -4, -exponent - 1 zeros follow "0."; for example, 0.001f (exponent -3)
    // gives two zeros and then 1, "0.001".
    for (int i = -1; i > exponent; i--) *o++ = '0';
    for (int i = 0; i < count; i++) *o++ = mantissa[i];
  } else {
    // The whole part has exponent + 1 digits, padded with zeros past the significant ones: 12345
    // with exponent 3 gives 1234 and then ".5", and 1e5 gives "100000".
    for (int i = 0; i <= exponent; i++) *o++ = i < count ? mantissa[i] : '0';
    if (count > exponent + 1) {
      *o++ = '.';
      for (int i = exponent + 1; i < count; i++) *o++ = mantissa[i];
    }
  }
  *o = 0;
  return static_cast<int>(o - out);
}

}  // namespace

// Picks the shortest text from 6 to 9 significant digits that reads back as the same float; 9
// digits always suffice for a float, so the loop ends on an exact text. For example, 0.1f already
// matches at 6 digits as "0.1".
int HoSaveDocument::floatText(float value, char* out) {
  // Infinities and NaNs keep the C library's spelling.
  if (!std::isfinite(value)) {
    int length = 0;
    // A NaN never compares equal to itself, so it ends at 9 digits, while an infinity matches at
    // the first try.
    for (int digits = 6; digits <= 9; digits++) {
      length = std::snprintf(out, 32, "%.*g", digits, static_cast<double>(value));
      if (std::strtof(out, nullptr) == value) break;
    }
    return length;
  }
  int length = 0;
  for (int digits = 6; digits <= 9; digits++) {
    length = printG(value, digits, out);
    float back = 0;
    // from_chars reads the general format without regard to locale, the same way to_chars wrote
    // it.
    std::from_chars(out, out + length, back);
    if (back == value) break;
  }
  return length;
}

// Gives the same text as a std::string; 32 bytes hold any text printG or snprintf writes here.
std::string HoSaveDocument::floatText(float value) {
  char text[32];
  return std::string(text, static_cast<size_t>(floatText(value, text)));
}

// The current node starts at the global document's root, where top-level entries go.
HoSaveDocument::HoSaveDocument(EContent* owner) : content(owner) { currentNode = global; }

HoSaveDocument::~HoSaveDocument() {
  sceneDocuments.clear();
  global.reset();
}

// The resolver is handed this document's content on every call, before any lookup uses it.
HoSaveResolver& HoSaveDocument::names() {
  resolver.content = content;
  return resolver;
}

// Records a scene for the resolver once; the linear search keeps duplicates out of the list.
void HoSaveDocument::addKnownScene(HoScene* scene) {
  for (HoScene* known : resolver.knownScenes)
    if (known == scene) return;
  resolver.knownScenes.push_back(scene);
}

// Begins a write: references are not resolved, the global tree is emptied and entries go under its
// root. Scene documents already filled stay until save empties them.
void HoSaveDocument::reset(const char* saveFolder) {
  folder = saveFolder ? saveFolder : "";
  writing = 1;
  resolving = 0;
  global.reset();
  currentNode = global;
  forgetKeys();
}

namespace {

struct TextWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

// Prints with tab indentation, without the XML declaration, as UTF-8; save uses it when it writes
// the files itself.
std::string HoSaveDocument::printDocument(const pugi::xml_document& document) {
  TextWriter out;
  document.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(out.text);
}

// Only a clean read gives true. A damaged file is also copied to the same path with the extension
// ".bck".
bool HoSaveDocument::readSavFile(pugi::xml_document* document, const char* path) {
  const HoSaveArchiveRead read = hoReadSaveDocument(path, document);
  if (read == HoSaveArchiveRead::Read) return true;
  if (read == HoSaveArchiveRead::Damaged) hoKeepDamagedFile(path, hoReplaceExtension(path, ".bck").c_str());
  return false;
}

// Reads one file of the current save set in `folder`, with the same results as readSavFile.
bool HoSaveDocument::readSetFile(pugi::xml_document* document, const std::string& name) {
  const HoSaveArchiveRead read = hoReadSaveSetDocument(folder, name.c_str(), document);
  if (read == HoSaveArchiveRead::Read) return true;
  // A damaged file is copied beside the sets, where the next set does not remove it.
  if (read == HoSaveArchiveRead::Damaged)
    hoKeepDamagedFile((hoCurrentSaveSet(folder) + "/" + name).c_str(), hoReplaceExtension(folder + "/" + name, ".bck").c_str());
  return false;
}

// Begins a read: global.sav goes into `global` and, when asked, each loaded scene's document is
// filled. The results of the reads are not checked, so the method returns true whatever the files
// held.
bool HoSaveDocument::open(const char* saveFolder, bool withScenes) {
  folder = saveFolder ? saveFolder : "";
  readSetFile(&global, kGlobalFile);
  if (withScenes && content)
    if (EArray<HoScene*, 0>* scenes = content->getLoadedScenes())
      for (int i = 0; i < scenes->count; i++)
        if (HoScene* scene = scenes->data[i]) sceneDocument(scene->fullName);
  // These are set after the sceneDocument calls, which also switch to reading, so the mode, node
  // and key cursor end the same either way.
  writing = 0;
  resolving = 1;
  currentNode = global;
  forgetKeys();
  return true;
}

// Returns the document of a scene; it is made empty on first use, with a null name keyed as the
// empty name. It is filled from "<scene>.sav" of the set only when the name passes
// hoIsSafeFileName. It switches to reading and drops the key cursor but leaves currentNode where
// it was.
pugi::xml_document* HoSaveDocument::sceneDocument(const char* sceneName) {
  forgetKeys();
  writing = 0;
  resolving = 1;
  pugi::xml_document* document = &sceneDocuments[sceneName ? sceneName : ""];
  if (sceneName && hoIsSafeFileName(sceneName, "scene")) readSetFile(document, std::string(sceneName) + ".sav");
  return document;
}

// Hands the global document and each non-empty scene document or text to the writer. Every
// document and text is emptied afterwards, written or not, and the global root becomes the current
// node again.
bool HoSaveDocument::save() {
  const std::string fullFolder = hoSaveFilePath(folder.c_str());
  // Without a content (a tool) the files are printed here and written at once, as one set.
  std::vector<std::pair<std::string, std::string>> printed;
  // The document or text is moved into the job, so the job carries the data and the caller's copy
  // is not printed here.
  auto add = [&](const std::string& name, HoScene* scene, pugi::xml_document* document, std::string* text) {
    if (content) {
      // The writer thread prints a document: the main thread's share of a save is building it.
      ZipData* job = new ZipData();
      job->set = fullFolder;
      job->path = fullFolder + "/" + name;
      if (document) job->document = std::move(*document);
      if (text) job->text = std::move(*text);
      job->scene = scene;
      content->queueZipData(job);
    } else {
      printed.emplace_back(name, text ? std::move(*text) : printDocument(*document));
    }
  };
  // global.sav is queued before any scene file; resetting then puts currentNode and the key cursor
  // on the fresh, empty tree.
  add(kGlobalFile, nullptr, &global, nullptr);
  global.reset();
  currentNode = global;
  forgetKeys();
  for (auto& [sceneName, document] : sceneDocuments) {
    // A scene document is written only when it has at least one child and its name passes
    // hoIsSafeFileName.
    if (document.first_child() && hoIsSafeFileName(sceneName.c_str(), "scene")) {
      // With a content only the documents of its loaded scenes are written, and not those of a lazy scene
      // whose tree is not loaded; a tool without a content writes every document it filled.
      HoScene* scene = names().scene(sceneName.c_str());
      const bool wanted = content ? scene && !(scene->lazy && !scene->loaded) : true;
      if (wanted) add(sceneName + ".sav", scene, &document, nullptr);
    }
    document.reset();
  }
  // Texts printed through beginText/endText are stored the same way as the trees, under
  // "<scene>.sav".
  for (auto& [sceneName, text] : sceneTexts) {
    if (!text.empty() && hoIsSafeFileName(sceneName.c_str(), "scene")) {
      HoScene* scene = names().scene(sceneName.c_str());
      const bool wanted = content ? scene && !(scene->lazy && !scene->loaded) : true;
      if (wanted) add(sceneName + ".sav", scene, nullptr, &text);
    }
    text.clear();
  }
  // With a content, the set is closed once all its jobs are queued, and true reports only that.
  if (content) {
    content->closeSaveSet(fullFolder);
    return true;
  }
  // Each HoSaveSetFile points at a string in `printed`, which lives until hoWriteSaveSet returns.
  std::vector<HoSaveSetFile> files;
  for (const auto& [name, text] : printed) files.push_back(HoSaveSetFile{name, &text});
  return hoWriteSaveSet(fullFolder, files);
}

// Finds the next child named `name` of the current node after the one found last, wrapping round
// to the first child, so repeated entries of one name are met in order. With children a, b, a, the
// calls give the first a, the second a, then the first a again. When nothing is found, the cursor
// stays where it was.
pugi::xml_node HoSaveDocument::childAfterLastKey(const char* name) {
  pugi::xml_node found;
  // A cursor left from another parent does not apply here, so moving currentNode restarts the
  // search from the first child.
  if (keyParent != currentNode) forgetKeys();
  if (currentNode && lastKey) {
    for (pugi::xml_node child = lastKey.next_sibling(); child && !found; child = child.next_sibling())
      if (std::strcmp(child.name(), name) == 0) found = child;
    // The wrap-around runs from the first child up to and including the last key, so a single
    // matching child is found again on every call.
    for (pugi::xml_node child = currentNode.first_child(); child && !found; child = child.next_sibling()) {
      if (std::strcmp(child.name(), name) == 0) found = child;
      if (child == lastKey) break;
    }
  } else {
    found = currentNode.child(name);
  }
  keyParent = currentNode;
  if (found) lastKey = found;
  return found;
}

void HoSaveDocument::forgetKeys() {
  keyParent = pugi::xml_node();
  lastKey = pugi::xml_node();
}

// ---- writing: elements appended under the current node, or their text appended -------------------------

namespace {

// An attribute's value as it is printed: '&', '<' and '"' as entities, control characters as "&#NN;".
void appendEscaped(std::string& out, const char* value) {
  const char* run = value;
  for (const char* p = value;; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Printable bytes, including every byte from 128 up, '>' and the apostrophe, are copied
    // unchanged in runs.
    if (c >= 32 && c != '&' && c != '<' && c != '"') continue;
    out.append(run, static_cast<size_t>(p - run));
    // The terminator flushes the last run and ends the loop.
    if (c == 0) return;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: {
        // Control characters are below 32, so two decimal digits always suffice: a tab (9) becomes
        // "&#09;" and a newline "&#10;".
        const char entity[6] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';', 0};
        out += entity;
      }
    }
    run = p + 1;
  }
}

}  // namespace

// Switches writing to text mode: until endText, each entry is printed into *out instead of
// appended to the tree, and elements still open from an earlier text are forgotten.
void HoSaveDocument::beginText(std::string* out) {
  text = out;
  openElements.clear();
  writing = 1;
}

// Closes every element still open, innermost first, so the text is well formed, then goes back to
// writing into the tree.
void HoSaveDocument::endText() {
  while (!openElements.empty()) endElement();
  text = nullptr;
}

bool HoSaveDocument::beginElement(const char* name) {
  // In tree mode the new child becomes the current node; with no current node, nothing is added
  // and false tells the caller.
  if (!text) {
    if (!currentNode) return false;
    currentNode = currentNode.append_child(name);
    return true;
  }
  // The parent's start tag was still open for attributes; its first child closes it with ">".
  if (!openElements.empty() && !openElements.back().hasChildren) {
    openElements.back().hasChildren = true;
    *text += ">\n";
  }
  // One tab per enclosing element, the same indentation printDocument uses.
  text->append(openElements.size(), '\t');
  *text += '<';
  *text += name;
  // The start tag stays open for attributes until a child or endElement closes it.
  openElements.push_back(OpenElement{name, false});
  return true;
}

void HoSaveDocument::endElement() {
  if (!text) {
    // In tree mode this goes up to the parent, undoing the step down of beginElement.
    currentNode = currentNode.parent();
    return;
  }
  // An extra call with nothing open is ignored in text mode.
  if (openElements.empty()) return;
  const OpenElement closed = openElements.back();
  openElements.pop_back();
  // A childless element's open start tag becomes self-closing, as in <value type="int" value="3"
  // />.
  if (!closed.hasChildren) {
    *text += " />\n";
    return;
  }
  text->append(openElements.size(), '\t');
  *text += "</";
  *text += closed.name;
  *text += ">\n";
}

void HoSaveDocument::addAttribute(const char* name, const char* value) {
  // A null value is written as an empty one.
  if (!value) value = "";
  if (!text) {
    currentNode.append_attribute(name) = value;
    return;
  }
  // Attributes come before children: a start tag already closed takes none.
  if (openElements.empty() || openElements.back().hasChildren) return;
  *text += ' ';
  *text += name;
  *text += "=\"";
  appendEscaped(*text, value);
  *text += '"';
}

void HoSaveDocument::addAttribute(const char* name, int64_t value) {
  char digits[24];
  *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = 0;
  addAttribute(name, digits);
}

// Writes one childless entry, <element type=... attribute=value [second=value] />; when
// beginElement fails, nothing is written.
void HoSaveDocument::writeEntry(const char* element, const char* type, const char* attribute, const char* value,
                                const char* secondAttribute, const char* secondValue) {
  if (!beginElement(element)) return;
  addAttribute("type", type);
  addAttribute(attribute, value);
  if (secondAttribute) addAttribute(secondAttribute, secondValue);
  endElement();
}

// Writes when `writing` is set; otherwise reads the value attribute of currentNode itself, which
// the caller has already moved onto the entry. A null field returns false, and without a current
// node a read leaves the field alone.
bool HoSaveDocument::serializeChar(uint8_t* field, const char* name) {
  if (!field) return false;
  if (writing) {
    char digits[8];
    *std::to_chars(digits, digits + sizeof digits - 1, static_cast<int>(static_cast<int8_t>(*field))).ptr = 0;
    writeEntry(name ? name : "value", "char", "value", digits);
  } else if (currentNode) {
    *field = static_cast<uint8_t>(integerOf(currentNode.attribute("value")));
  }
  return true;
}

// A read keeps the low 32 bits of what integerOf returns.
bool HoSaveDocument::serializeInt(int32_t* field, const char* name) {
  if (!field) return false;
  if (writing) {
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, *field).ptr = 0;
    writeEntry(name ? name : "value", "int", "value", digits);
  } else if (currentNode) {
    *field = static_cast<int32_t>(integerOf(currentNode.attribute("value")));
  }
  return true;
}

bool HoSaveDocument::serializeFloat(float* field, const char* name) {
  if (!field) return false;
  if (writing) {
    char text[32];
    // The shortest text that reads back as the same float, so a save and a load keep the value
    // exactly.
    floatText(*field, text);
    writeEntry(name ? name : "value", "float", "value", text);
  } else if (currentNode) {
    // A missing value attribute reads as 0.
    const pugi::xml_attribute value = currentNode.attribute("value");
    *field = value ? std::strtof(value.value(), nullptr) : 0.0f;
  }
  return true;
}

bool HoSaveDocument::serializeBool(uint8_t* field, const char* name) {
  if (!field) return false;
  if (writing) {
    writeEntry(name ? name : "value", "bool", "value", *field ? "true" : "false");
  } else if (currentNode) {
    // Only a first character of 1, t, T, y or Y reads as true; "false", "0" and a missing
    // attribute (read as an empty value) give false.
    const char c = currentNode.attribute("value").value()[0];
    *field = c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
  }
  return true;
}

bool HoSaveDocument::serializeString(const char** field, const char* name) {
  if (!field) return false;
  if (writing) {
    // A null string writes no entry. A read interns the text and leaves the field unchanged when
    // the attribute is missing.
    if (*field) writeEntry(name ? name : "value", "string", "value", *field);
  } else if (currentNode) {
    const pugi::xml_attribute value = currentNode.attribute("value");
    if (value) *field = HoApplication::intern(value.value());
  }
  return true;
}

bool HoSaveDocument::serializeTime(uint64_t* field, const char*) {
  if (!field) return false;
  if (writing) {
    char text[24];
    // Printed unsigned; a value above INT64_MAX reads back through integerOf's strtoull path.
    std::snprintf(text, sizeof text, "%" PRIu64, *field);
    // The entry is always named "item", whatever name is passed.
    writeEntry("item", "time", "value", text);
  } else if (currentNode) {
    *field = static_cast<uint64_t>(integerOf(currentNode.attribute("value")));
  }
  return true;
}

template <class T, class Names, class Find>
bool HoSaveDocument::reference(T** field, const char* name, const char* defaultName, const char* type,
                               const char* firstAttribute, const char* secondAttribute, Names names, Find find) {
  // Shared by the reference kinds: `names` gives the stored name (and scene) of the object, and
  // `find` looks them up again. Writing a null pointer writes no entry.
  if (!field) return false;
  if (writing) {
    if (!*field) return true;
    const char* first = nullptr;
    const char* second = nullptr;
    names(*field, &first, &second);
    writeEntry(name ? name : defaultName, type, firstAttribute, first ? first : "", secondAttribute,
               second ? second : "");
    return true;
  }
  *field = nullptr;
  // A read always clears the pointer first. It stays null unless references are being resolved and
  // every named attribute is present.
  if (!currentNode || !resolving) return true;
  const pugi::xml_attribute first = currentNode.attribute(firstAttribute);
  const pugi::xml_attribute second = secondAttribute ? currentNode.attribute(secondAttribute) : pugi::xml_attribute();
  if (first && (!secondAttribute || second)) *field = find(first.value(), second ? second.value() : nullptr);
  return true;
}

// Stored as an element_ref entry with name and scene attributes; the lookup takes the scene name
// first.
bool HoSaveDocument::serializeElementRef(ESceneElement** field, const char* name) {
  HoSaveResolver& r = names();
  return reference(
      field, name, "element_ref", "element_ref", "name", "scene",
      [](ESceneElement* e, const char** a, const char** b) { *a = e->name, *b = HoSaveResolver::sceneOfElement(e); },
      [&](const char* element, const char* scene) { return r.element(scene, element); });
}

// Groups are always stored under "item" with value and scene attributes.
bool HoSaveDocument::serializeGroupRef(ESceneGroup** field, const char*) {
  HoSaveResolver& r = names();
  return reference(
      field, nullptr, "item", "group", "value", "scene",
      [](ESceneGroup* g, const char** a, const char** b) { *a = g->name, *b = HoSaveResolver::sceneOfGroup(g); },
      [&](const char* group, const char* scene) { return r.group(scene, group); });
}

// A scene needs only its name, so there is no second attribute.
bool HoSaveDocument::serializeSceneRef(HoScene** field, const char* name) {
  HoSaveResolver& r = names();
  return reference(
      field, name, "SceneRef", "scene_ref", "value", nullptr,
      [](HoScene* s, const char** a, const char**) { *a = HoSaveResolver::sceneName(s); },
      [&](const char* scene, const char*) { return r.scene(scene); });
}

bool HoSaveDocument::serializeInventoryItemRef(EInventoryItem** field, const char*) {
  HoSaveResolver& r = names();
  // An item without a name writes nothing and still returns true, so it reads back as null.
  if (writing && field && *field && !HoSaveResolver::inventoryItemName(*field)) return true;
  return reference(
      field, nullptr, "item", "inventoryItem_ref", "value", nullptr,
      [](EInventoryItem* i, const char** a, const char**) { *a = HoSaveResolver::inventoryItemName(i); },
      [&](const char* item, const char*) { return r.inventoryItem(item); });
}

bool HoSaveDocument::serializeSound(HoSound** field, const char* name) {
  HoSaveResolver& r = names();
  return reference(
      field, name, "item", "sound", "value", nullptr,
      [](HoSound* s, const char** a, const char**) { *a = HoSaveResolver::soundName(s); },
      [&](const char* sound, const char*) { return r.sound(sound); });
}

bool HoSaveDocument::serializeFunctionRef(HoScriptFunction** field, const char*) {
  HoSaveResolver& r = names();
  // A function's scene comes from its own scene when set, otherwise from its owner's context.
  return reference(
      field, nullptr, "item", "function", "value", "scene",
      [](HoScriptFunction* f, const char** a, const char** b) {
        *a = f->name, *b = f->scene ? HoSaveResolver::sceneName(f->scene) : HoSaveResolver::sceneOfContext(f->owner);
      },
      [&](const char* function, const char* scene) { return r.function(scene, function); });
}

bool HoSaveDocument::serializeTaskRef(HoScriptTask** field, const char*) {
  HoSaveResolver& r = names();
  return reference(
      field, nullptr, "item", "task_ref", "value", "scene",
      [](HoScriptTask* t, const char** a, const char** b) {
        *a = t->name, *b = HoSaveResolver::sceneOfContext(t->owner);
      },
      [&](const char* task, const char* scene) { return r.task(scene, task); });
}

bool HoSaveDocument::serializeSignalRef(HoScriptSignal** field, const char*) {
  HoSaveResolver& r = names();
  return reference(
      field, nullptr, "item", "signal", "value", "scene",
      [](HoScriptSignal* s, const char** a, const char** b) {
        *a = s->name, *b = HoSaveResolver::sceneOfContext(s->owner);
      },
      [&](const char* signal, const char* scene) { return r.signal(scene, signal); });
}

// A value entry holds its kind twice, evalue_type2 as a number and evalue_type as a name, with the
// payload as one nested entry. For example, a number is written as a value element with
// evalue_type "vtNumber" around a float entry.
bool HoSaveDocument::serializeValue(EValue* value, const char* name) {
  // Writing needs canWrite() and reading needs a current node; otherwise the method returns false
  // and touches nothing.
  if (!value || !(writing ? canWrite() : static_cast<bool>(currentNode))) return false;
  if (writing) {
    // currentNode is restored after endElement, so a write always returns to the node it started
    // on.
    const pugi::xml_node kept = currentNode;
    beginElement(name ? name : "value");
    // Attributes come before the payload: in text mode the payload's beginElement closes the start
    // tag, and later attributes would be dropped.
    addAttribute("evalue_type2", static_cast<int64_t>(static_cast<unsigned>(value->kind)));
    addAttribute("type", "evalue");
    const char* kind = valueKindName(value->kind);
    // A kind with no name is stored with its number only and no payload.
    if (!kind) {
      endElement();
      currentNode = kept;
      return true;
    }
    addAttribute("evalue_type", kind);
    EValueArray* array = value->getArray();
    if (value->kind == EValueKind::Array) addAttribute("array_lenght", static_cast<int64_t>(array ? array->count : 0));
    bool ok = true;
    switch (value->kind) {
      case EValueKind::Number: ok = serializeFloat(&value->number); break;
      case EValueKind::Text: ok = serializeString(&value->text); break;
      case EValueKind::Element: ok = serializeElementRef(reinterpret_cast<ESceneElement**>(&value->pointer)); break;
      case EValueKind::Group: ok = serializeGroupRef(reinterpret_cast<ESceneGroup**>(&value->pointer)); break;
      case EValueKind::Scene: ok = serializeSceneRef(reinterpret_cast<HoScene**>(&value->pointer)); break;
      case EValueKind::InventoryItem:
        ok = serializeInventoryItemRef(reinterpret_cast<EInventoryItem**>(&value->pointer));
        break;
      case EValueKind::Sound: ok = serializeSound(reinterpret_cast<HoSound**>(&value->pointer)); break;
      case EValueKind::Function:
        ok = serializeFunctionRef(reinterpret_cast<HoScriptFunction**>(&value->pointer));
        break;
      case EValueKind::Task: ok = serializeTaskRef(reinterpret_cast<HoScriptTask**>(&value->pointer)); break;
      case EValueKind::Signal: ok = serializeSignalRef(reinterpret_cast<HoScriptSignal**>(&value->pointer)); break;
      case EValueKind::Time: ok = serializeTime(&value->time); break;
      case EValueKind::Array:
        // Nesting of kMaxDepth or more fails the write, but the entry is still closed.
        if (valueDepth >= kMaxDepth) {
          ok = false;
          break;
        }
        valueDepth++;
        // Each slot goes through serializeValuePtr, so a null slot is written as a placeholder and
        // positions are kept.
        for (int i = 0; array && i < array->count && ok; i++) ok = serializeValuePtr(&array->data[i]);
        valueDepth--;
        break;
      default: break;
    }
    endElement();
    currentNode = kept;
    return ok;
  }

  // Only the numeric kind is read; a missing or non-numeric evalue_type2 parses to 0, kind None.
  const pugi::xml_attribute kindAttribute = currentNode.attribute("evalue_type2");
  const EValueKind kind = static_cast<EValueKind>(
      kindAttribute ? static_cast<int32_t>(std::strtoul(kindAttribute.value(), nullptr, 10)) : 0);
  // The declared array length, clamped to 0 from below and to INT32_MAX from above before use.
  const int64_t declared = integerOf(currentNode.attribute("array_lenght"));
  // A payload of another kind is never reinterpreted: a field the read leaves alone must not become a
  // pointer.
  if (value->kind != kind) value->clear();
  value->kind = kind;
  pugi::xml_node kept = currentNode;
  // The payload is the first element child; text and comment nodes are skipped.
  currentNode = currentNode.first_child();
  while (currentNode && currentNode.type() != pugi::node_element) currentNode = currentNode.next_sibling();
  bool ok = true;
  switch (kind) {
    case EValueKind::Number: serializeFloat(&value->number); break;
    case EValueKind::Text: serializeString(&value->text); break;
    case EValueKind::Element: serializeElementRef(reinterpret_cast<ESceneElement**>(&value->pointer)); break;
    case EValueKind::Group: serializeGroupRef(reinterpret_cast<ESceneGroup**>(&value->pointer)); break;
    case EValueKind::Scene: serializeSceneRef(reinterpret_cast<HoScene**>(&value->pointer)); break;
    case EValueKind::InventoryItem:
      serializeInventoryItemRef(reinterpret_cast<EInventoryItem**>(&value->pointer));
      break;
    case EValueKind::Sound: serializeSound(reinterpret_cast<HoSound**>(&value->pointer)); break;
    case EValueKind::Function: serializeFunctionRef(reinterpret_cast<HoScriptFunction**>(&value->pointer)); break;
    case EValueKind::Task: serializeTaskRef(reinterpret_cast<HoScriptTask**>(&value->pointer)); break;
    case EValueKind::Signal: serializeSignalRef(reinterpret_cast<HoScriptSignal**>(&value->pointer)); break;
    case EValueKind::Time: serializeTime(&value->time); break;
    case EValueKind::Array: {
      if (valueDepth >= kMaxDepth) {
        ok = false;
        break;
      }
      EValueArray* array = value->getArray();
      // An array value without storage gets a new array from the resolver.
      if (!array) {
        array = HoSaveResolver::newArray();
        value->pointer = array;
      }
      // Array entries are the children of the value element itself, not of its first child.
      currentNode = kept;
      valueDepth++;
      ok = serializeValueArray(array, declared < 0 ? 0 : declared > INT32_MAX ? INT32_MAX : static_cast<int>(declared));
      valueDepth--;
      break;
    }
    default: break;
  }
  // Back on the value element, so the caller can move on to its siblings.
  currentNode = kept;
  return ok;
}

// A null pointer is written as a placeholder whose evalue_type2 is "vtNone", which parses to 0 on
// reading, so the slot keeps its place and is skipped.
bool HoSaveDocument::serializeValuePtr(EValue** field, const char* name) {
  if (!field || !(writing ? canWrite() : static_cast<bool>(currentNode))) return false;
  if (writing) {
    if (*field) return serializeValue(*field, name);
    const pugi::xml_node kept = currentNode;
    beginElement(name ? name : "value");
    addAttribute("type", "evalue");
    addAttribute("evalue_type2", "vtNone");
    endElement();
    currentNode = kept;
    return true;
  }
  // A read into a null pointer first gets a new value from the resolver, and fails if none is
  // given.
  if (!*field) *field = names().newValue();
  return *field && serializeValue(*field, name);
}

bool HoSaveDocument::serializeValueArray(EValueArray* array, int count) {
  if (!array || !(writing ? canWrite() : static_cast<bool>(currentNode))) return false;
  if (writing) {
    bool ok = true;
    // Every slot is written in order, stopping at the first failure.
    for (int i = 0; i < array->count && ok; i++) ok = serializeValuePtr(&array->data[i]);
    return ok;
  }
  // The array grows only as far as the children present: a damaged length cannot ask for more.
  int present = 0;
  // present counts element children, capped at the declared length: declared 3 with 5 children
  // gives 3, and declared 5 with 2 children gives 2.
  for (pugi::xml_node child = currentNode.first_child(); child && present < count; child = child.next_sibling())
    if (child.type() == pugi::node_element) present++;
  // Storing null at index present - 1 makes room for every counted child; a longer array keeps its
  // extra slots.
  if (present > array->count) array->setAt(present - 1, nullptr);
  pugi::xml_node kept = currentNode;
  int index = 0;
  bool ok = true;
  for (pugi::xml_node child = kept.first_child(); child && index < present && ok; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // Children of kind 0 are skipped but still take their index, so for entries of kind 1, vtNone
    // and kind 2, slots 0 and 2 are read and slot 1 is left as it was.
    if (std::strtoul(child.attribute("evalue_type2").value(), nullptr, 10) != 0) {
      currentNode = child;
      ok = serializeValuePtr(&array->data[index]);
    }
    index++;
  }
  currentNode = kept;
  return ok;
}

template <class Op>
bool HoSaveDocument::objectEntry(const char* element, const char* type, const char* objectName, Op op) {
  // A read runs `op` directly on the node the caller chose; a write wraps it in an element that
  // carries the type and name attributes, with a null one left out.
  if (!writing) return op();
  if (!canWrite()) return false;
  const pugi::xml_node kept = currentNode;
  beginElement(element);
  if (type) addAttribute("type", type);
  if (objectName) addAttribute("name", objectName);
  const bool ok = op();
  endElement();
  currentNode = kept;
  return ok;
}

bool HoSaveDocument::serializeScene(HoScene* scene) {
  if (!scene) return false;
  // The scene is recorded for the resolver on reads and writes alike, before its own entries are
  // handled.
  addKnownScene(scene);
  return objectEntry("Scene", "scene", scene->fullName ? scene->fullName : "",
                     [&] { return scene->serializeXml(this); });
}

bool HoSaveDocument::serializeElement(ESceneElement* element) {
  if (!element) return false;
  return objectEntry("Element", "element", element->name ? element->name : "",
                     [&] { return element->serializeXml(this); });
}

bool HoSaveDocument::serializeInventoryItem(EInventoryItem* item) {
  if (!item) return false;
  const char* itemName = HoSaveResolver::inventoryItemName(item);
  return objectEntry("item", "inventoryItem", itemName ? itemName : "", [&] { return item->serializeXml(this); });
}

bool HoSaveDocument::serializeTask(HoScriptTask* task) {
  if (!task) return false;
  return objectEntry("Task", "task", task->name ? task->name : "", [&] { return task->serializeXml(this); });
}

bool HoSaveDocument::serializeVariable(HoScriptVariable* variable, const char* name) {
  // A variable without a value fails and writes nothing.
  if (!variable || !variable->value) return false;
  return objectEntry(name ? name : "var", "var", variable->name ? variable->name : "",
                     [&] { return serializeValue(variable->value); });
}

bool HoSaveDocument::serializeHoItem(HoSceneHOItem* item, const char* entryName) {
  if (!item) return false;
  // An HoItem entry always carries a name attribute, empty when no name is given.
  return objectEntry("HoItem", nullptr, entryName ? entryName : "", [&] { return item->serializeXml(this); });
}

bool HoSaveDocument::serializeHoInfo(HoSceneElementHoInfo* info, const char* entryName) {
  if (!info) return false;
  // An HoInfo entry carries a name attribute only when a name is given.
  return objectEntry("HoInfo", nullptr, entryName, [&] { return info->serializeXml(this); });
}
