// Named frame animations of a scene element, read from an ".anim" file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/EFileBuffer.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "core/TextNumbers.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

void addRenderableQuad(HoTexture* texture, int blendKind, ESceneElement* element, float alpha, const float* source,
                       const float* destination, bool smoothing);

namespace {

// Frames one line may add, and one file in all; a larger count or range is refused as damaged data.
constexpr int kMaxFramesPerLine = 1000;
constexpr int kMaxFramesPerFile = 10000;

// Null without an application instance, so acquire and release then do nothing.
HoResourceManager* manager() {
  HoApplication* application = HoApplication::instance();
  return application ? application->resourceManager : nullptr;
}

void report(const char* text) {
  if (HoApplication* application = HoApplication::instance()) application->reportError(text);
}

// Only the first character after an optional minus is checked: "12abc" counts as a number, "-" and
// "abc" do not.
bool isNumberText(const std::string& text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

HoAnimatedImage::~HoAnimatedImage() { animations.deleteAll(); }

// The old animations and current are dropped first, so a file that fails to load leaves none. An
// absent folder or name joins as an empty string.
void HoAnimatedImage::load(const char* folderName, const char* name) {
  folder = HoApplication::intern(folderName);
  fileName = HoApplication::intern(name);
  animations.deleteAll();
  current = nullptr;
  const std::string path = std::string(folder ? folder : "") + "/" + (fileName ? fileName : "");
  EFileBuffer file;
  if (!file.load(path.c_str())) return;
  readText(file.data, file.size, path.c_str());
}

// A "default" animation always comes first and takes every line before the first Animation key;
// the frame count and its limit span the whole file, across animations.
void HoAnimatedImage::readText(const char* text, uint32_t size, const char* path) {
  animations.deleteAll();
  auto* first = new Animation();
  std::strcpy(first->name, "default");
  animations.add(first);
  current = first;
  HoApplication* application = HoApplication::instance();
  const std::string base = folder ? folder : "";

  int frames = 0;
  bool full = false;
  uint32_t position = 0;
  while (position < size) {
    uint32_t end = position;
    while (end < size && text[end] != '\r' && text[end] != '\n') end++;
    const std::string line(text + position, end - position);
    position = end;
    if (position < size && text[position] == '\r') position++;
    if (position < size && text[position] == '\n') position++;

    size_t keyEnd = 0;
    while (keyEnd < line.size() && line[keyEnd] != '=' && static_cast<unsigned char>(line[keyEnd]) >= 32) keyEnd++;
    const std::string key = line.substr(0, keyEnd);
    if (key.empty()) continue;
    bool hasValue = false;
    std::string value;
    if (keyEnd < line.size() && line[keyEnd] == '=') {
      size_t valueEnd = keyEnd + 1;
      while (valueEnd < line.size() && line[valueEnd] != '=' && static_cast<unsigned char>(line[valueEnd]) >= 32)
        valueEnd++;
      value = line.substr(keyEnd + 1, valueEnd - keyEnd - 1);
      hasValue = !value.empty();
    }

    if (key == "Duration") {
      // Duration is in seconds, 1 when no value is given; Loops is on when absent or exactly 1.
      current->duration = hasValue ? parseFloat(value.c_str()) : 1.0f;
    } else if (key == "Loops") {
      current->loops = !hasValue || parseInt(value.c_str()) == 1;
    } else if (key == "Animation") {
      // "Animation=default" switches nothing: later lines keep adding to whichever animation is
      // current. A longer name is cut to the name buffer.
      if (value == "default") continue;
      auto* animation = new Animation();
      std::snprintf(animation->name, sizeof animation->name, "%s", value.c_str());
      animations.add(animation);
      current = animation;
    } else {
      // Any other key is a frame file relative to the folder; backslashes become slashes across
      // the whole path.
      std::string framePath = base + "/" + key;
      for (char& c : framePath)
        if (c == '\\') c = '/';
      auto addFrame = [&](const std::string& framePathText) {
        // The count rises before the texture lookup, so a frame that is not found still counts,
        // and past the limit every later frame is dropped with no further message.
        if (!application || !application->resourceManager || full) return;
        if (++frames > kMaxFramesPerFile) {
          logError("ERROR: %s: more than %d frames, the rest not added", path, kMaxFramesPerFile);
          full = true;
          return;
        }
        if (HoTexture* texture = application->getTexture(HoApplication::intern(framePathText.c_str()), true))
          current->frames.add(texture);
      };
      if (!hasValue) {
        addFrame(framePath);
      } else if (value[0] == 'x') {
        // "x5" adds the frame five times; zero or a negative count adds none.
        const int repeat = parseInt(value.c_str() + 1);
        if (repeat > kMaxFramesPerLine) {
          logError("ERROR: %s: frame %s repeated %d times, not added", path, key.c_str(), repeat);
          continue;
        }
        for (int i = 0; i < repeat; i++) addFrame(framePath);
      } else {
        const size_t colon = value.find(':');
        const std::string firstText = value.substr(0, colon);
        // A value starting with ':' gives -1 and a negative number stays negative, both adding the
        // plain file once; a non-numeric start counts as 0. "3:5" gives 3 to 5, "7" alone just 7.
        const int from = isNumberText(firstText) ? parseInt(firstText.c_str()) : (firstText.empty() ? -1 : 0);
        const int to = colon == std::string::npos ? from : parseInt(value.c_str() + colon + 1);
        if (from < 0) {
          addFrame(framePath);
          continue;
        }
        // The two x's become the number padded to two digits: "walk_xx.png" with 3:5 gives
        // walk_03.png, walk_04.png and walk_05.png; 100 is written with three digits.
        const size_t marker = framePath.find("xx");
        if (marker == std::string::npos) {
          char message[1024];
          std::snprintf(message, sizeof message,
                        "ERROR FOR AIMATION DEFINITION IN %s: Texture name must have defined xx substring.", path);
          report(message);
          continue;
        }
        // Taken in 64 bits so extreme values cannot overflow; at most 1000 frames per line pass,
        // and a range with to below from adds none.
        if (int64_t(to) - from >= kMaxFramesPerLine) {
          logError("ERROR: %s: frames %d to %d of %s, too many, not added", path, from, to, key.c_str());
          continue;
        }
        for (int64_t i = from; i <= to; i++) {
          char number[24];
          std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(i));
          addFrame(framePath.substr(0, marker) + number + framePath.substr(marker + 2));
        }
      }
    }
  }
  current = animations.data[0];
}

// Text selects by name, and an unknown name changes nothing. A number must be an index in [0,
// count); the negated test also turns NaN away. Old and new animation both restart at frame 0,
// unfinished.
void ESceneElement::setSpriteAnimation(const EValue* which) {
  if (!which || !renderable || renderable->type != HO_RENDERABLE_ANIMATED_IMAGE) return;
  auto* image = static_cast<HoAnimatedImage*>(renderable);
  if (const char* name = which->asText()) {
    image->selectAnimation(name);
    return;
  }
  if (which->kind != EValueKind::Number || !(which->number >= 0) || which->number >= image->animations.count) return;
  HoAnimatedImage::Animation* animation = image->animations.data[static_cast<int>(which->number)];
  if (image->current) {
    image->current->frameIndex = 0;
    image->current->finished = 0;
  }
  animation->frameIndex = 0;
  animation->finished = 0;
  image->current = animation;
}

// The first animation with the name wins; false, with current unchanged, when none matches.
bool HoAnimatedImage::selectAnimation(const char* animationName) {
  if (!animationName) return false;
  for (int i = 0; i < animations.count; i++) {
    Animation* animation = animations.data[i];
    if (std::strcmp(animation->name, animationName) != 0) continue;
    if (current) {
      current->frameIndex = 0;
      current->finished = 0;
    }
    animation->frameIndex = 0;
    animation->finished = 0;
    current = animation;
    return true;
  }
  return false;
}

HoTexture* HoAnimatedImage::currentFrame() {
  if (!current) return nullptr;
  // An animation without frames fails here as well, reporting on every call.
  if (current->frameIndex < 0 || current->frameIndex >= current->frames.count) {
    char message[1024];
    std::snprintf(message, sizeof message, "Error i anim file: %s", fileName ? fileName : "");
    report(message);
    return nullptr;
  }
  return current->frames.data[current->frameIndex];
}

HoTexture* HoAnimatedImage::getTexture() { return currentFrame(); }

KGraphic* HoAnimatedImage::getGraphic() {
  HoTexture* texture = currentFrame();
  return texture ? texture->graphic : nullptr;
}

void HoAnimatedImage::getSourceRect(float time, float* rect) {
  if (!current) return;
  // A non-looping animation stops updating once it has shown its last frame, and stays there.
  if (current->loops || !current->finished) {
    const float duration = current->duration * 100.0f;
    const int64_t length = roundToInt(duration);
    const int count = current->frames.count;
    if (length > 0 && count > 0) {
      // Time is in ticks, a duration of 1 second being 100. The frame is the time within the loop
      // over ticks per frame: 4 frames over 100 ticks at time 260 give 60 / 25 = 2.4, frame 2. A
      // negative time is mirrored by llabs.
      const int64_t t = std::llabs(static_cast<int64_t>(time) % length);
      int index = static_cast<int>(static_cast<float>(t) / (duration / static_cast<float>(count)));
      // Guards the float gap between the rounded length and the exact duration.
      if (index >= count) index = count - 1;
      current->frameIndex = index;
      if (index == count - 1) current->finished = 1;
    } else {
      // A loop that rounds to no time shows the first frame.
      current->frameIndex = 0;
    }
  }
  HoTexture* texture = currentFrame();
  const bool loaded = texture && texture->graphic;
  // The whole frame, or an empty rectangle when the frame is missing or not loaded.
  rect[0] = 0;
  rect[1] = 0;
  rect[2] = loaded ? texture->width : 0;
  rect[3] = loaded ? texture->height : 0;
}

bool HoAnimatedImage::getFrameInfo(float time, int* out) {
  if (!current) return false;
  const int64_t length = roundToInt(current->duration * 100.0f);
  if (length <= 0) return false;
  *out = static_cast<int>(std::llabs(static_cast<int64_t>(time) % length));
  return true;
}

void HoAnimatedImage::acquire() {
  HoResourceManager* resources = manager();
  HoApplication* application = HoApplication::instance();
  if (!resources || !application) return;
  for (int i = 0; i < animations.count; i++) {
    EArray<HoTexture*, 0>& frames = animations.data[i]->frames;
    for (int j = 0; j < frames.count; j++) {
      HoTexture* frame = frames.data[j];
      resources->acquire(frame);
      // Still without a graphic after acquiring, an atlas frame is released and replaced in the
      // list by the plain texture of that name, which is acquired instead; release later releases
      // that replacement, keeping the counts matched.
      if (frame->kind == HO_RESOURCE_ATLAS_TEXTURE && !frame->graphic) {
        // Not in any atlas after all: the file of the same name.
        resources->release(frame);
        HoTexture* file = resources->getTexture(frame->name, 0, true);
        frames.data[j] = file;
        resources->acquire(file);
      }
    }
  }
}

void HoAnimatedImage::release() {
  HoResourceManager* resources = manager();
  if (!resources) return;
  for (int i = 0; i < animations.count; i++) {
    EArray<HoTexture*, 0>& frames = animations.data[i]->frames;
    // Each frame in the list is released once, as acquire acquired it.
    for (int j = 0; j < frames.count; j++) resources->release(frames.data[j]);
  }
}

void HoAnimatedImage::drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) {
  HoTexture* texture = currentFrame();
  if (!texture || !texture->graphic) return;
  addRenderableQuad(texture, blendKind, element, alpha, source, destination, false);
}

void HoAnimatedImage::collectPreloadFiles(EArray<const char*, 0>* list) {
  for (int i = 0; i < animations.count; i++) {
    EArray<HoTexture*, 0>& frames = animations.data[i]->frames;
    for (int j = 0; j < frames.count; j++) {
      const char* frameName = frames.data[j]->name;
      bool listed = false;
      // Compares pointers, not text, so a duplicate is caught only when it is the same interned
      // pointer; the scan grows with the list.
      for (int k = 0; k < list->count && !listed; k++) listed = list->data[k] == frameName;
      if (!listed) list->add(frameName);
    }
  }
}
