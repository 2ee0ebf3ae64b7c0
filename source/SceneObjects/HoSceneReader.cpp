// HoScene::readSceneFile: builds elements and groups from the record stream of a scene file.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/EWanderMotion.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/ENamedIndex.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

constexpr int kMaxHotspots = 100;
constexpr int kMaxWarpCells = 10;
// Limits of one load (a scene file with its includes), so that a small file cannot make the reader run
// without end or take much memory: includes nested deeper than this, a file already being read (an
// include cycle), includes past a count or past a total size, and elements past a count (each costs about
// 2 KB) are refused with a log line.
constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxIncludes = 256;
constexpr uint64_t kMaxIncludedBytes = 2u << 20;
constexpr int kMaxElements = 32768;

// What one load has read: the files on the include path and the includes so far.
struct SceneLoad {
  std::vector<std::string> reading;
  int includes = 0;
  uint64_t includedBytes = 0;
  bool elementsCut = false;
  // The scene's elements by name, for the group member records.
  ENamedIndex<ESceneElement> elements;
};

// True when `text` is longer than `longerThan` characters and ends with `suffix`; a null `text`
// counts as empty and gives false. Callers pass the suffix's own length, so at least one character
// must come before it: "a.ogv" (5 > 4) matches, ".ogv" (4) does not. That bound also keeps `text +
// length - suffixLength` inside the string.
bool endsWith(const char* text, const char* suffix, size_t longerThan) {
  const size_t length = text ? std::strlen(text) : 0, suffixLength = std::strlen(suffix);
  return length > longerThan && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Cells of a sprite sheet from a cell's fraction of the picture: 1 to 255 (not a number, or not above 0: 1).
uint8_t sheetCells(float fraction) {
  // The negated test also sends NaN to 1, along with zero and negatives.
  if (!(fraction > 0)) return 1;
  // The reciprocal is rounded and then clamped: 0.25 gives 4 cells, 0.3 gives 3.33 and so 3, 0.001
  // gives 1000 and so 255.
  return static_cast<uint8_t>(std::clamp(roundToInt(1.0f / fraction), 1, 255));
}

// What the reader remembers between records of one file.
struct ReaderState {
  HoScene* scene;
  // Folder of the file being read; images, videos and includes named without a folder are looked
  // up under it.
  const char* folder;
  SceneLoad* load = nullptr;
  // The open file's loader, which keysAhead reads ahead in and then rewinds.
  ESceneLoader* loader = nullptr;
  int depth = 0;
  // Target of the per-element records. It is null before the first 'O' record and after the
  // element limit is hit, and applyRecord then drops those records.
  ESceneElement* element = nullptr;
  // Sprite-sheet image of the current element, the target of the 'w', 'h', 'f', 'd' and 's'
  // records. It is null when the element has no image or has an ".anim" one, and then those
  // records are ignored.
  HoSceneImage* image = nullptr;
  // Target of the 'c' member records; a new element does not clear it, so a group's members may
  // come after later elements.
  ESceneGroup* group = nullptr;
  // Cursor over the current element's hotspots: polygonIndex is the next slot a 'Q' record fills,
  // polygon is the one being filled, and pointIndex is its next point, advanced only by 'v'.
  int polygonIndex = 0;
  ESceneElementHotspot* polygon = nullptr;
  int pointIndex = 0;
  // Channel state set by startChannel: the value the keys write, the factor each key is multiplied
  // by, whether the first key has set the value yet, and the track that collects keys (null for a
  // channel of fewer than two keys).
  EValue* channel = nullptr;
  float channelScale = 1;
  bool channelValueSet = false;
  ESceneElementProperty* track = nullptr;
};

// Maps a channel record code to the element value its keys drive. Codes outside the eleven listed
// give null.
EValue* channelTarget(ESceneElement* e, char code) {
  switch (code) {
    case 'X': return &e->x;
    case 'Y': return &e->y;
    case 'Z': return &e->z;
    case 'R': return &e->sx;
    case 'S': return &e->sy;
    case 'A': return &e->angle;
    case 'B': return &e->a;
    case 'E': return &e->emission;
    case 'r': return &e->r;
    case 'g': return &e->g;
    case 'b': return &e->b;
    default: return nullptr;
  }
}

// Handles an 'O' record. It clears every per-element cursor so that image, hotspot and channel
// records cannot reach the previous element. Once the scene holds kMaxElements elements, `element`
// becomes null and each following record is dropped until the next 'O'.
void readElement(ReaderState& s, const char* attachText) {
  HoScene* scene = s.scene;
  if (scene->elements.count >= kMaxElements) {
    // The records up to the next element change nothing.
    if (!s.load->elementsCut) logError("ERROR: scene holds more than %d elements, the rest are left out", kMaxElements);
    s.load->elementsCut = true;
    s.element = nullptr;
    s.channel = nullptr;
    s.track = nullptr;
    return;
  }
  ESceneElement* e = scene->elementPool.allocate();
  scene->elements.add(e);
  e->attach(scene, attachText);
  s.element = e;
  s.image = nullptr;
  s.polygon = nullptr;
  s.polygonIndex = 0;
  s.pointIndex = 0;
  s.channel = nullptr;
  s.track = nullptr;

  // A script variable named "$" plus the element name, cut to 62 characters, is pointed at the
  // element's own value and marked not saved.
  if (HoScriptContext* context = scene->scriptContext) {
    std::string variableName = std::string("$") + (e->name ? e->name : "");
    if (variableName.size() > 62) variableName.resize(62);
    if (HoScriptVariable* variable = context->getVariable(variableName.c_str())) {
      if (variable->value) *variable->value = e->selfValue;
      variable->saved = false;
    }
  }
  // A name ending in '_' and two digits sets the element's index. For example, "door_07" gives
  // 0*10+7 = 7, while "door_7" sets nothing.
  const size_t length = e->name ? std::strlen(e->name) : 0;
  if (length > 3 && e->name[length - 3] == '_' && e->name[length - 2] >= '0' && e->name[length - 2] <= '9' &&
      e->name[length - 1] >= '0' && e->name[length - 1] <= '9')
    e->index.setNumber(static_cast<float>((e->name[length - 2] - '0') * 10 + (e->name[length - 1] - '0')));

  // For a video, the path under the file's folder is tried first; when that is missing or empty,
  // "data/movies/" plus the resource name is used. The element is made active even when there is
  // no resource manager to load the video.
  if (endsWith(e->resourceName, ".ogv", 4)) {
    std::string path = std::string(s.folder ? s.folder : "") + "/" + e->resourceName;
    KResourceInfo info;
    if (!queryResource(path.c_str(), &info) || info.size == 0) path = std::string("data/movies/") + e->resourceName;
    HoResourceManager* manager = HoResourceManager::current();
    if (manager) e->video = manager->getVideo(path.c_str());
    e->active.setNumber(1);
  }
  if (endsWith(e->resourceName, ".spine", 7)) {
    // Files named after the element, less its "_NN" suffix when that gives a non-zero index.
    std::string skeletonName = e->name ? e->name : "";
    // The three characters cut are the "_NN" checked above. For example, "hero_02" (index 2) loads
    // "hero", but "hero_00" (index 0) keeps its whole name.
    if (e->index.kind == EValueKind::Number && e->index.number != 0) skeletonName.resize(skeletonName.size() - 3);
    // A repeated element record replaces any skeleton or shader already held.
    delete e->spine;
    e->spine = makeSpineAnimation(skeletonName.c_str(), scene->getName());
  }
  if (endsWith(e->resourceName, ".shader", 8)) {
    delete e->shader;
    e->shader = loadElementShader(e->name, e);
  }
}

// Handles an 'I' record. An element whose resource ends in ".anim" gets an animated image loaded
// from the resource name, not from `path`, and `s.image` is left null. Any other image uses
// `path`, and a path with no '/' is put under the file's folder.
void readImage(ReaderState& s, const char* path) {
  ESceneElement* e = s.element;
  HoScene* scene = s.scene;
  if (endsWith(e->resourceName, ".anim", 5)) {
    HoAnimatedImage* animated = scene->animatedImagePool.allocate();
    animated->folder = HoApplication::intern(s.folder);
    animated->fileName = e->resourceName;
    animated->load(s.folder, e->resourceName);
    e->renderable = animated;
    return;
  }
  std::string full = path;
  if (!std::strchr(path, '/')) full = std::string(s.folder ? s.folder : "") + "/" + path;
  HoSceneImage* image = scene->sceneImagePool.allocate();
  image->load(full.c_str());
  e->renderable = image;
  s.image = image;
}

// Handles a 'q' record. The count is clamped to 0..100. Zero, or a failed allocation, leaves no
// hotspots, so every following 'Q' is ignored. The polygon cursor restarts at the first slot.
void readHotspots(ReaderState& s, int count) {
  ESceneElement* e = s.element;
  count = std::clamp(count, 0, kMaxHotspots);
  e->hit.hotspots = count ? s.scene->hotspotPool.allocate(count) : nullptr;
  e->hit.hotspotCount = e->hit.hotspots ? count : 0;
  s.polygonIndex = 0;
  s.polygon = nullptr;
}

void readPolygon(ReaderState& s, int count) {
  ESceneElement* e = s.element;
  // 'Q' records beyond the declared hotspot count are dropped.
  if (s.polygonIndex >= e->hit.hotspotCount) return;
  ESceneElementHotspot* polygon = &e->hit.hotspots[s.polygonIndex++];
  count = std::clamp(count, 0, kMaxHotspots);
  // The point count is clamped like the hotspot count. One point more is allocated than `count`,
  // but 'u' and 'v' fill only `count`.
  polygon->points = s.scene->vectorPool.allocate(count + 1);
  polygon->count = count;
  s.polygon = polygon;
  s.pointIndex = 0;
}

void readGroup(ReaderState& s, const ESceneRecord& r) {
  ESceneGroup* group = s.scene->groupPool.allocate();
  group->init(s.scene, HoApplication::intern(r.fields[0].s));
  // Only variant 0 carries the two integer fields; other variants set the name alone.
  if (r.variant == 0) {
    group->first = r.fields[1].i;
    group->second = r.fields[2].i;
  }
  s.scene->groups.add(group);
  s.group = group;
}

void readTextStyle(ESceneElement* e, const ESceneRecord& r) {
  const ESceneRecord::Field* f = r.fields;
  e->fontIndex = f[0].i;
  e->verticalCentring = f[1].i != 0;
  // Colour fields come in 0..255 and are stored as fractions, so 255 becomes 1.0 and 51 becomes
  // 0.2.
  e->textColorR.setNumber(f[2].f / 255.0f);
  e->textColorG.setNumber(f[3].f / 255.0f);
  e->textColorB.setNumber(f[4].f / 255.0f);
  e->rotateWithElement = f[5].i != 0;
  e->boxSuppressed = f[6].i != 0;
  e->boxLayout = f[7].f;
  e->lineMode = f[8].i != 0;
  e->outlineThickness = f[9].i;
  // These two flags are set only by exactly 1, while the flags above take any non-zero value.
  e->boxAlignment = f[10].i == 1;
  e->scaleWithElement = f[11].i == 1;
}

void readWarpGrid(ESceneElement* e, const ESceneRecord& r) {
  const ESceneRecord::Field* f = r.fields;
  // Columns and rows are capped at kMaxWarpCells but are given no lower bound.
  e->warp.columns = std::min(f[0].i, kMaxWarpCells);
  e->warp.speedX = f[1].f;
  e->warp.amplitudeX = f[2].f;
  e->warp.rows = std::min(f[3].i, kMaxWarpCells);
  e->warp.speedY = f[4].f;
  e->warp.amplitudeY = f[5].f;
  e->warp.shading = static_cast<uint8_t>(f[6].i);
  e->warp.shadingColour = f[7].i;
}

void readKey(ReaderState& s, const ESceneRecord& r) {
  // Variant 0 holds a time and a value; any other variant holds only a value, keyed at time 0. For
  // example, with a colour channel, a value of 128 is stored as 128/255, about 0.502.
  const int32_t time = r.variant == 0 ? r.fields[0].i : 0;
  const float value = (r.variant == 0 ? r.fields[1].f : r.fields[0].f) * s.channelScale;
  ESceneElement* e = s.element;
  e->lastKeyTime = std::max(e->lastKeyTime, time);
  // Only the channel's first key writes the element value directly; the rest go only to the track,
  // if one exists.
  if (!s.channelValueSet) {
    s.channel->setNumber(value);
    s.channelValueSet = true;
  }
  if (s.track) s.track->addKey(time, value);
}

// The same eleven codes that channelTarget maps and that applyRecord sends to startChannel.
bool isChannelCode(char code) { return std::strchr("XYZRSABErgb", code) != nullptr; }

// The key records that follow a channel record before the next element or channel: the most a track can hold.
int keysAhead(ESceneLoader* loader) {
  // The position is saved and restored so the look-ahead consumes nothing. Counting stops at the
  // end of the file, the next 'O', or the next channel code.
  const uint32_t start = loader->position;
  ESceneRecord record;
  bool damaged = false;
  int keys = 0;
  while (loader->readRecord(&record, &damaged) && record.code != 'O' && !isChannelCode(record.code))
    if (record.code == 'K') keys++;
  loader->position = start;
  return keys;
}

void startChannel(ReaderState& s, char code, int count) {
  ESceneElement* e = s.element;
  s.channel = channelTarget(e, code);
  // Colour channels are read in 0..255 and scaled to 0..1.
  s.channelScale = (code == 'r' || code == 'g' || code == 'b') ? 1.0f / 255.0f : 1.0f;
  s.channelValueSet = false;
  s.track = nullptr;
  // A declared count below 2 sets a plain value with no track. A count above the keys that follow
  // is cut to them: a record that declares 10 keys but is followed by 6 logs a warning and builds
  // a 6-key track.
  if (count >= 2) {
    const int keys = keysAhead(s.loader);
    if (count > keys) {
      logWarning("Warning: scene track of %d keys holds %d", count, keys);
      count = keys;
    }
    ESceneElementProperty* track = s.scene->trackPool.allocate();
    track->init(e, count, s.channel);
    s.scene->tracks.add(track);
    s.track = track;
  }
}

// Declared ahead so that applyRecord's 'L' record can read an include into the same scene.
void readFile(HoScene* scene, const char* folder, const char* name, SceneLoad* load, int depth);

void applyRecord(ReaderState& s, const ESceneRecord& r) {
  ESceneElement* e = s.element;
  const ESceneRecord::Field* f = r.fields;
  // 'O', 'C', 'c' and 'L' are handled even when there is no current element; every other record
  // needs one.
  switch (r.code) {
    case 'O': readElement(s, f[0].s); return;
    case 'C': readGroup(s, r); return;
    case 'c':
      if (s.group)
        if (const char* name = HoStringTable::active()->lookup(f[0].s))
          if (ESceneElement* member = s.load->elements.find(s.scene->elements, name)) s.group->members.add(member);
      return;
    case 'L':
      if (s.depth >= kMaxIncludeDepth) {
        logError("ERROR: scene includes nested too deeply at %s", f[0].s);
        return;
      }
      // The include reads into the same scene and load, one level deeper. This file's reader state
      // is untouched, so its records after the 'L' still apply to the element that was current
      // before it.
      readFile(s.scene, s.folder, f[0].s, s.load, s.depth + 1);
      return;
    default: break;
  }
  if (!e) return;
  switch (r.code) {
    case 'P': e->parentName = HoApplication::intern(f[0].s); break;
    case 'I': readImage(s, f[0].s); break;
    case 'm':
      if (e->renderable) e->renderable->blendKind = static_cast<uint8_t>(f[0].i);
      break;
    case 'w':
      if (s.image) s.image->columns = sheetCells(f[0].f);
      break;
    case 'h':
      if (s.image) s.image->rows = sheetCells(f[0].f);
      break;
    case 'f':
      if (s.image) s.image->frameRate = f[0].f;
      break;
    case 'd':
      // The field is multiplied by 100, rounded, and clamped to int16. For example, 0.25 gives 25,
      // and 400 gives 40000, which is clamped to 32767.
      if (s.image) s.image->delay = static_cast<int16_t>(std::clamp(roundToInt(f[0].f * 100.0f), -32768, 32767));
      break;
    case 's':
      if (s.image) s.image->startFrame = static_cast<uint8_t>(f[0].i);
      break;
    case 'W': e->baseWidth = f[0].f; break;
    case 'H': e->baseHeight = f[0].f; break;
    case 'U': e->transform.pivotX.setNumber(f[0].f); break;
    case 'V': e->transform.pivotY.setNumber(f[0].f); break;
    case 'X': case 'Y': case 'Z': case 'R': case 'S': case 'A': case 'B': case 'E': case 'r': case 'g': case 'b':
      startChannel(s, r.code, f[0].i);
      break;
    case 'K':
      if (s.channel) readKey(s, r);
      break;
    case 'q': readHotspots(s, f[0].i); break;
    case 'Q': readPolygon(s, f[0].i); break;
    case 'u':
      if (s.polygon && s.pointIndex < s.polygon->count) s.polygon->points[s.pointIndex].x = f[0].f;
      break;
    case 'v':
      // 'v' negates y and moves to the next point, so each point expects 'u' then 'v'; a second
      // 'u' with no 'v' between overwrites the same x.
      if (s.polygon && s.pointIndex < s.polygon->count) s.polygon->points[s.pointIndex++].y = -f[0].f;
      break;
    case 'F':
      // One character per flag: '1' sets a flag, any other character clears it, and reading stops
      // at the string's end or at PARENT_FLAG_COUNT. The PARENT_DEPTH entry is cleared in every
      // case.
      for (int i = 0; i < PARENT_FLAG_COUNT && f[0].s[i]; i++) e->parentFlags[i] = f[0].s[i] == '1';
      e->parentFlags[PARENT_DEPTH] = 0;
      break;
    case 't': e->textKey.setText(HoApplication::intern(f[0].s)); break;
    case 'G': readTextStyle(e, r); break;
    case 'T': readWarpGrid(e, r); break;
    case 'p':
      e->parallax.strength = f[0].f;
      e->parallax.switchX = f[1].i;
      e->parallax.switchY = f[2].i;
      e->parallax.smoothing = f[3].f;
      break;
    case 'D':
      // The wander motion is created on the first 'D' record; later ones only reset its
      // parameters.
      if (!e->wander) e->wander = new EWanderMotion(e);
      e->wander->setParameters(f[0].i, f[1].f, f[2].f, f[3].i, f[4].f, f[5].f, f[6].f, f[7].i, f[8].i, f[9].f, f[10].f,
                               f[11].f, f[12].i, f[13].i, f[14].f, f[15].f, f[16].i);
      break;
    default: break;
  }
}

// The text files a scene named `name` of `folder` reads, in order: its own, then the template of that name.
// The loader tries each one's compiled form ("...b") first.
std::array<std::string, 2> sceneFilePaths(const char* folder, const char* name) {
  return {std::string(folder ? folder : "") + "/" + (name ? name : "") + ".scene",
          std::string("data/templates/") + (name ? name : "") + ".scene"};
}

// The first path that opens wins: the scene's own folder first, then the template.
bool openSceneFile(ESceneLoader* loader, const char* folder, const char* name) {
  for (const std::string& path : sceneFilePaths(folder, name))
    if (loader->open(path.c_str())) return true;
  return false;
}

void readFile(HoScene* scene, const char* folder, const char* name, SceneLoad* load, int depth) {
  if (!name) return;
  // A name with a '/' is joined with the folder by joinPath, then split at the last '/' into a new
  // folder and a name with its extension dropped. For example, a result of "x/rooms/hall.scene"
  // reads folder "x/rooms" and name "hall".
  if (std::strchr(name, '/')) {
    std::string joined = joinPath(name, folder ? folder : "");
    const size_t slash = joined.rfind('/');
    std::string newFolder = slash == std::string::npos ? std::string() : joined.substr(0, slash);
    std::string newName = slash == std::string::npos ? joined : joined.substr(slash + 1);
    const size_t dot = newName.rfind('.');
    if (dot != std::string::npos) newName.resize(dot);
    folder = HoApplication::intern(newFolder.c_str());
    name = HoApplication::intern(newName.c_str());
  }
  const std::string label = std::string(folder ? folder : "") + "/" + name;
  // A label already on the reading path means the file is including itself, directly or through
  // other files.
  if (std::find(load->reading.begin(), load->reading.end(), label) != load->reading.end()) {
    logError("ERROR: scene file %s includes itself", label.c_str());
    return;
  }
  // The include count and byte limits apply only to includes; the top-level file is not counted.
  if (depth > 0 && load->includes >= kMaxIncludes) {
    logError("ERROR: more than %d scene includes, %s left out", kMaxIncludes, label.c_str());
    return;
  }
  ESceneLoader loader;
  if (!openSceneFile(&loader, folder, name)) {
    // A missing scene of the list is reported with the list; an include is reported here.
    if (depth > 0)
      logError("ERROR: scene include %s.scene finds no file (in %s)", label.c_str(), load->reading.back().c_str());
    return;
  }
  if (depth > 0) {
    // An include is counted once it opens, so one refused for size below still counts toward
    // kMaxIncludes.
    load->includes++;
    load->includedBytes += loader.size;
    if (load->includedBytes > kMaxIncludedBytes) {
      logError("ERROR: scene includes larger than %u bytes in all, %s left out",
                 static_cast<unsigned>(kMaxIncludedBytes), label.c_str());
      return;
    }
  }
  if (!loader.validate(label.c_str())) return;
  // Aggregate order: scene, folder, load, loader, depth; every cursor starts empty.
  ReaderState state{scene, folder, load, &loader, depth};
  // The label stays on the path while this file's records run, so that includes reached from them
  // can detect a cycle.
  load->reading.push_back(label);
  ESceneRecord record;
  bool damaged = false;
  while (loader.readRecord(&record, &damaged))
    if (record.known) applyRecord(state, record);
  load->reading.pop_back();
}

}  // namespace

void HoScene::readSceneFile(const char* sceneFolder, const char* name) {
  SceneLoad load;
  // Each call starts a fresh SceneLoad, so the include limits, the cycle path and the
  // element-limit log apply to this one load.
  readFile(this, sceneFolder, name, &load, 0);
}

bool sceneFileExists(const char* folder, const char* name) {
  if (!name) return false;
  for (const std::string& text : sceneFilePaths(folder, name))
    for (const std::string& path : {text + "b", text}) {
      char full[260];
      KResourceInfo info;
      if (queryResource(makeDataPath(path.c_str(), full), &info) && !info.isFolder) return true;
    }
  return false;
}

// Opens and validates the file as readFile would, but applies no records. A null name or a file
// that does not open is reported as missing; otherwise the loader's own error is passed on.
bool checkSceneFile(const char* folder, const char* name, std::string* error) {
  ESceneLoader loader;
  const std::string label = std::string(folder ? folder : "") + "/" + (name ? name : "");
  if (!name || !openSceneFile(&loader, folder, name)) {
    *error = "ERROR: no scene file " + label;
    return false;
  }
  if (loader.validate(label.c_str())) return true;
  *error = loader.error;
  return false;
}
