/*
 * Reads a line-based particle description into a HoParticleSystem, then runs and draws instances
 * of that system and its child systems. A parse fills the system's ranges, timings, image and
 * child list. HoResourceManager::getParticleSystem caches systems by name, so children are shared.
 * An instance is taken from HoParticlePools and started, which builds one child instance per child
 * system. It is then stepped once per tick, each step emitting particles from the shared particle
 * pool and ageing them, and drawn as rotated textured quads. Root instances count the whole tree
 * against the live, instance and pre-emission limits, and a scene element restarts its own looping
 * instance through restartParticles.
 */
#include "SceneObjects/HoParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/ETokenReader.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "core/TextNumbers.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

namespace {

// Values a particle file may hold: beyond them a line is refused and its key keeps its value.
constexpr float kMaxSeconds = 3600.0f;       // times: delays, durations, lives, intervals
constexpr float kMaxMagnitude = 1000000.0f;  // sizes, angles, speeds
constexpr float kMaxPerEmission = 10000.0f;  // particles placed by one emission
constexpr int kMaxChildDepth = 8;            // nesting of child systems an instance runs
// What one instance an element owns may run, its children included: the particles alive at once, the
// instances of child systems, and the particle steps of one pre-emission (a few milliseconds).
constexpr int kMaxLiveParticles = 10000;
// Counted on the root instance's treeInstances, which starts at 1 for the root itself.
constexpr int kMaxTreeInstances = 64;
// preEmit adds the live particle count plus one per round, so an empty tree still uses up one step
// a round.
constexpr int64_t kMaxPreEmitSteps = 2000000;

// t of 0 gives a and 1 gives b; values outside that range extrapolate.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A value between the range's start pair and its end pair: the pair picked by `factor`, then `progress`.
float rangeValue(const float* range, float factor, float progress) {
  // Elements 0 and 1 are the start pair and 2 and 3 the end pair; e.g. {10,20,30,40} with factor
  // 0.5 and progress 0.5 gives lerp(15,35,0.5) = 25.
  return lerp(lerp(range[0], range[1], factor), lerp(range[2], range[3], factor), progress);
}

// 90 degrees gives 16384, and -90 gives -16384, which the mask wraps to 49152, the same index as
// 270 degrees.
int angleIndex(float degrees) { return static_cast<int>(degrees * 182.04445f) & 0xFFFF; }

// NaN and infinity fail on the first test, so the comparison never sees them.
bool finiteWithin(float value, float limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

// Seconds to ticks, rounded half away from zero.
int ticksOf(float seconds) { return roundToInt(seconds * 100.0f); }

// The numbers of a line after its key: up to `count`, how many there were.
int readNumbers(ETokenReader& reader, float* out, int count) {
  // Entries of `out` past the returned count keep whatever the caller put there.
  int read = 0;
  while (read < count && reader.next()) out[read++] = parseFloat(reader.token);
  return read;
}

// With a count of 0 this is true, so a key line with no numbers passes its check.
bool allWithin(const float* values, int count, float limit) {
  for (int i = 0; i < count; i++)
    if (!finiteWithin(values[i], limit)) return false;
  return true;
}

// A range line: read into a copy, kept only when every value is usable.
void readCheckedRange(ETokenReader& reader, float scale, float* range) {
  // If the read is only partial or the values are unusable, the stored range is left as it was.
  float copy[4] = {range[0], range[1], range[2], range[3]};
  reader.readRange(scale, copy);
  // The limit grows with scales above 1: periods read at scale 100 may reach 1e8. Speeds at scale
  // 0.01 keep the 1e6 limit.
  if (allWithin(copy, 4, kMaxMagnitude * std::max(scale, 1.0f))) std::memcpy(range, copy, sizeof copy);
}

// Falls back to the application's manager; with no application the result is null, and parse then
// ignores P lines.
HoResourceManager* managerOf(HoResourceManager* manager) {
  if (manager) return manager;
  HoApplication* application = HoApplication::instance();
  return application ? application->resourceManager : nullptr;
}

HoTexture* textureOf(HoRenderable* image) { return image ? image->getTexture() : nullptr; }

// Without an image no rect is filled, and draw skips the particle.
bool sourceRectOf(HoRenderable* image, float time, float* rect) {
  if (!image) return false;
  image->getSourceRect(time, rect);
  return true;
}

void acquireImage(HoRenderable* image, bool acquire) {
  if (!image) return;
  if (acquire)
    image->acquire();
  else
    image->release();
}

// True when `target` is `from` or one of its descendants; each system is walked once (`seen`).
bool reaches(const HoParticleSystem* from, const HoParticleSystem* target, int depth,
             std::vector<const HoParticleSystem*>& seen) {
  // Tested before the depth and seen checks, so a system that names itself is always caught.
  if (from == target) return true;
  // A chain deeper than 32 levels counts as reaching the target, so parse refuses such a child.
  if (depth > kMaxChildDepth * 4) return true;  // deeper than any instance would run
  // A system already walked did not reach the target, so shared subtrees and cycles elsewhere are
  // not walked again.
  if (std::find(seen.begin(), seen.end(), from) != seen.end()) return false;
  seen.push_back(from);
  for (int i = 0; i < from->childSystems.count; i++)
    if (reaches(from->childSystems.data[i], target, depth + 1, seen)) return true;
  return false;
}

// The limits of an instance, each logged once per system.
enum : uint8_t { kLiveLimit = 1, kTreeLimit = 2, kPreEmitLimit = 4 };

// reportedLimits is a bitmask per system that setDefaults clears, so each limit is logged once
// until the system is reset.
void reportLimit(HoParticleSystem* system, uint8_t limit, const char* what) {
  if (!system || (system->reportedLimits & limit)) return;
  system->reportedLimits |= limit;
  logError("ERROR: particle system %s: %s", system->path ? system->path : "", what);
}

}  // namespace

// The result is truncated toward zero; e.g. min 2, max 5, unit 0.9 gives 0.9*3.95+2 = 5.555, so 5.
// With min equal to max it yields min as long as the unit stays below about 1.05.
int randomInRange(int min, int max) {
  return static_cast<int>(randomUnit() * (static_cast<float>(max - min) + 0.95f) + static_cast<float>(min));
}

// ---------------------------------------------------------------------------------------------------------
// The system

HoParticleSystem::HoParticleSystem() {
  // Children are appended by P lines while parsing.
  kind = HO_RESOURCE_PARTICLE_SYSTEM;
  childSystems.setGrowBy(10);
  setDefaults();
}

HoParticleSystem::~HoParticleSystem() {
  // Only an image this system created is deleted; any other is just dropped.
  if (ownsImage) delete image;
  image = nullptr;
  childSystems.freeStorage();
}

// Times here are ticks: a duration of 100 is one second and an interval of 10 is a tenth.
// childSystems is not cleared here; getParticleSystem resets its count separately.
void HoParticleSystem::setDefaults() {
  startDelayMin = startDelayMax = 0;
  emissionDuration = 100;
  loopPeriod = 0;
  intervalMin = intervalMax = 10;
  countMin = countMax = 1;
  emissionLimit = 0;
  shape = 0;
  for (int i = 0; i < 4; i++) {
    sizeX[i] = sizeY[i] = 10;
    direction[i] = speed[i] = width[i] = height[i] = rotation[i] = 0;
    wobbleAmplitudeX[i] = wobbleAmplitudeY[i] = wobblePeriodX[i] = wobblePeriodY[i] = 0;
  }
  accelerationX = accelerationY = 0;
  lifeMin = lifeMax = 100;
  for (int i = 0; i < 2; i++) red[i] = green[i] = blue[i] = opacity[i] = 1;
  fadeIn = fadeOut = 0.25f;
  scaleByElement = captureScale = directionFromElement = 0;
  wobbleX = wobbleY = 0;
  std::memset(options, 0, sizeof options);
  if (ownsImage) delete image;
  image = nullptr;
  ownsImage = 0;
  blendKind = 0;
  invalid = 0;
  reportedLimits = 0;
}

void HoParticleSystem::load(HoResourceManager* manager) {
  EFileBuffer file;
  // A missing path or a failed load leaves every field as it was.
  if (!path || !file.load(path)) return;
  parse(file.data, manager);
}

void HoParticleSystem::parse(const char* text, HoResourceManager* manager) {
  manager = managerOf(manager);
  HoConfiguration* gameConfig = HoApplication::gameConfiguration();
  // Image and child names are taken relative to this folder.
  const std::string folder = gameConfig ? gameConfig->getText("paths.particles", "data/particles/") : "data/particles/";
  const bool hadImage = image != nullptr;
  const bool hadChildren = childSystems.count > 0;
  // A wobble axis turns on only if both its amplitude and period lines appear in this parse.
  bool sawTSX = false, sawTSY = false, sawTFX = false, sawTFY = false;
  // Counts recognised keys; P lines are not counted, so a file of only P lines is marked invalid.
  int keys = 0;

  ETextLineReader lines;
  lines.setText(text ? text : "");
  ETokenReader reader(' ');
  while (lines.readLine()) {
    reader.setText(lines.line);
    // Only the key's first character dispatches below, except for the T family.
    if (!reader.next()) continue;
    const char* key = reader.token;
    const size_t keyLength = std::strlen(key);
    // Zeroed so that numbers missing from a line read as 0.
    float v[5] = {0, 0, 0, 0, 0};
    switch (key[0]) {
      case 'Q': {
        keys++;
        const int n = readNumbers(reader, v, 4);
        // A line with no numbers passes and resets the delays to 0, the duration to 100 ticks and
        // the loop period to 0.
        if (!allWithin(v, n, kMaxSeconds)) break;
        // E.g. "Q 0.5 1 2 0" gives delays of 50–100 ticks, a 200-tick duration and no loop period;
        // with one number both delays are equal.
        const float b = n > 1 ? v[1] : v[0];
        // Non-positive delays become 0 ticks.
        startDelayMin = v[0] > 0 ? ticksOf(v[0]) : 0;
        startDelayMax = b > 0 ? ticksOf(b) : 0;
        emissionDuration = ticksOf(n > 2 ? v[2] : 1.0f);
        loopPeriod = ticksOf(n > 3 ? v[3] : 0.0f);
        break;
      }
      case 'E': {
        keys++;
        const int n = readNumbers(reader, v, 2);
        const float b = n > 1 ? v[1] : v[0];
        // Emissions per second: an interval longer than kMaxSeconds is refused.
        const auto interval = [](float perSecond, int* out) {
          if (!std::isfinite(perSecond)) return false;
          if (perSecond <= 0) {
            *out = 0;
            return true;
          }
          const float ticks = 100.0f / perSecond;
          // Written negated so that an overflow to infinity is also refused.
          if (!(ticks <= kMaxSeconds * 100.0f)) return false;
          *out = roundToInt(ticks);
          return true;
        };
        int low = intervalMin, high = intervalMax;
        // Both bounds must convert, or neither changes.
        if (interval(v[0], &low) && interval(b, &high)) {
          intervalMin = low;
          intervalMax = high;
        }
        break;
      }
      case 'C': {
        keys++;
        const int n = readNumbers(reader, v, 2);
        const float b = n > 1 ? v[1] : v[0];
        // Counts stay floats; emit interpolates between them and rounds.
        if (finiteWithin(v[0], kMaxPerEmission) && finiteWithin(b, kMaxPerEmission)) {
          countMin = v[0];
          countMax = b;
        }
        break;
      }
      case 'Z': {
        keys++;
        const int limit = reader.nextInt(0);
        // Negative limits are refused; 0 means no limit, since emit only counts down when the
        // limit is above 0.
        if (limit >= 0) emissionLimit = limit;
        break;
      }
      case 'H':
        keys++;
        // spawn treats shape 1 as an ellipse and any other value as a rectangular ring.
        shape = reader.nextInt(0);
        break;
      case 'S':
        keys++;
        readCheckedRange(reader, 1.0f, sizeX);
        break;
      case 'T':
        keys++;
        // A one- or two-letter T key sets the vertical size range; three-letter keys other than
        // these four still count as keys but change nothing.
        if (keyLength < 3) {
          readCheckedRange(reader, 1.0f, sizeY);
        } else if (std::strcmp(key, "TSX") == 0) {
          sawTSX = true;
          readCheckedRange(reader, 1.0f, wobbleAmplitudeX);
        } else if (std::strcmp(key, "TSY") == 0) {
          sawTSY = true;
          readCheckedRange(reader, 1.0f, wobbleAmplitudeY);
        } else if (std::strcmp(key, "TFX") == 0) {
          sawTFX = true;
          // Periods are read at scale 100, which also lifts their limit in readCheckedRange.
          readCheckedRange(reader, 100.0f, wobblePeriodX);
        } else if (std::strcmp(key, "TFY") == 0) {
          sawTFY = true;
          readCheckedRange(reader, 100.0f, wobblePeriodY);
        }
        break;
      case 'D':
        keys++;
        readCheckedRange(reader, 1.0f, direction);
        break;
      case 'V':
        keys++;
        // Speeds are read at scale 0.01.
        readCheckedRange(reader, 0.01f, speed);
        break;
      case 'X':
        keys++;
        readCheckedRange(reader, 1.0f, width);
        break;
      case 'Y':
        keys++;
        readCheckedRange(reader, 1.0f, height);
        break;
      case 'N':
        keys++;
        readCheckedRange(reader, 1.0f, rotation);
        break;
      case 'W': {
        keys++;
        const int n = readNumbers(reader, v, 2);
        const float b = n > 1 ? v[1] : v[0];
        if (finiteWithin(v[0], kMaxMagnitude) && finiteWithin(b, kMaxMagnitude)) {
          // Stored scaled by 0.0001 and used in particleQuad as a*t*t/2 with t in ticks.
          accelerationX = v[0] * 0.0001f;
          accelerationY = b * 0.0001f;
        }
        break;
      }
      case 'L': {
        keys++;
        const int n = readNumbers(reader, v, 2);
        const float b = n > 1 ? v[1] : v[0];
        if (finiteWithin(v[0], kMaxSeconds) && finiteWithin(b, kMaxSeconds)) {
          lifeMin = ticksOf(v[0]);
          lifeMax = ticksOf(b);
        }
        break;
      }
      case 'R':
      case 'G':
      case 'B':
      case 'A': {
        keys++;
        // The key's first letter picks which colour pair the line sets.
        float* pair = key[0] == 'R' ? red : key[0] == 'G' ? green : key[0] == 'B' ? blue : opacity;
        float copy[2] = {pair[0], pair[1]};
        reader.readColorPair(copy);
        if (allWithin(copy, 2, kMaxMagnitude)) std::memcpy(pair, copy, sizeof copy);
        break;
      }
      case 'F': {
        keys++;
        const int n = readNumbers(reader, v, 2);
        // Missing numbers default to 0.2 here, unlike the 0.25 of setDefaults. A zero fade never
        // divides in particleQuad, because particle progress stays in [0,1).
        const float a = n > 0 ? v[0] : 0.2f, b = n > 1 ? v[1] : 0.2f;
        if (finiteWithin(a, kMaxMagnitude) && finiteWithin(b, kMaxMagnitude)) {
          fadeIn = a;
          fadeOut = b;
        }
        break;
      }
      case 'M':
      case 'K':
      case 'U': {
        keys++;
        uint8_t& flag = key[0] == 'M' ? scaleByElement : key[0] == 'K' ? captureScale : directionFromElement;
        // Only a value of exactly 1 sets the flag; a line with no value leaves it unchanged.
        if (reader.next()) flag = parseInt(reader.token) == 1 ? 1 : 0;
        break;
      }
      case 'O': {
        keys++;
        if (!reader.next()) break;
        const char letter = reader.token[0];
        const int value = reader.nextInt(0);
        // Options are indexed by capital letter; any other first character is ignored.
        if (letter >= 'A' && letter <= 'Z') options[letter - 'A'] = value;
        break;
      }
      case 'I': {
        keys++;
        if (hadImage || !reader.next()) break;
        const std::string imageName = reader.token;
        float sheet[5] = {0, 0, 0, 0, 0};
        readNumbers(reader, sheet, 5);
        if (ownsImage) delete image;
        image = nullptr;
        ownsImage = 0;
        // A name must be longer than the suffix, so ".anim" alone loads as a still image.
        if (imageName.size() > 5 && imageName.compare(imageName.size() - 5, 5, ".anim") == 0) {
          auto* animated = new HoAnimatedImage();
          animated->folder = HoApplication::intern(folder.c_str());
          animated->fileName = HoApplication::intern(imageName.c_str());
          animated->load(folder.c_str(), imageName.c_str());
          image = animated;
        } else {
          auto* still = new HoSceneImage();
          still->load((folder + imageName).c_str());
          // Clamped as a float: a number beyond the int range is never converted.
          const auto byte = [](float value) {
            return static_cast<uint8_t>(std::isfinite(value) ? std::clamp(value, 0.0f, 255.0f) : 0.0f);
          };
          still->rows = byte(sheet[0]);
          still->columns = byte(sheet[1]);
          still->startFrame = byte(sheet[2]);
          still->frameRate = finiteWithin(sheet[3], kMaxMagnitude) ? sheet[3] : 0;
          // The 300-second cap keeps the tick count at or below 30000, within int16_t.
          still->delay = static_cast<int16_t>(finiteWithin(sheet[4], 300.0f) ? ticksOf(sheet[4]) : 0);
          image = still;
        }
        ownsImage = 1;
        // Copied here and in the b case, so the blend kind reaches the image whichever line comes
        // first.
        image->blendKind = static_cast<uint8_t>(blendKind);
        break;
      }
      case 'b':
        keys++;
        if (!reader.next()) break;
        // The first character is read as a digit; a non-digit character still gives its code minus
        // '0'.
        blendKind = reader.token[0] - '0';
        if (image) image->blendKind = static_cast<uint8_t>(blendKind);
        break;
      case 'P': {
        // Ignored without a manager, or when the system had children before this parse; several P
        // lines add several children.
        if (hadChildren || !manager || !reader.next()) break;
        HoParticleSystem* child = manager->getParticleSystem((folder + reader.token).c_str());
        // A child that leads back to this system would make instances without end.
        std::vector<const HoParticleSystem*> seen;
        // A child whose tree leads back here is logged and not added.
        if (reaches(child, this, 0, seen)) {
          logError("ERROR: particle system %s names itself among its children", path ? path : "");
          break;
        }
        childSystems.add(child);
        break;
      }
      default:
        break;
    }
  }
  // No recognised key marks the system invalid, leaving the wobble flags as they were;
  // hasValidSystem then fails, so instances neither step nor draw.
  if (keys == 0) {
    invalid = 1;
    return;
  }
  invalid = 0;
  // Only the outer values, elements 1 and 3, are tested.
  const auto nonZero = [](const float* range) { return range[1] != 0 || range[3] != 0; };
  wobbleX = sawTSX && sawTFX && nonZero(wobbleAmplitudeX) && nonZero(wobblePeriodX);
  wobbleY = sawTSY && sawTFY && nonZero(wobbleAmplitudeY) && nonZero(wobblePeriodY);
}

// Children stay listed; only an owned image is freed.
void HoParticleSystem::unload(HoResourceManager*) {
  if (ownsImage) delete image;
  image = nullptr;
  ownsImage = 0;
}

// The recursion ends because parse refuses any child that leads back to its parent.
void HoParticleSystem::acquireImages(HoResourceManager* manager) {
  acquireImage(image, true);
  for (int i = 0; i < childSystems.count; i++) childSystems.data[i]->acquireImages(manager);
}

void HoParticleSystem::releaseImages(HoResourceManager* manager) {
  acquireImage(image, false);
  for (int i = 0; i < childSystems.count; i++) childSystems.data[i]->releaseImages(manager);
}

HoParticleSystem* HoResourceManager::getParticleSystem(const char* resourceName) {
  HoParticleSystem* particleSystem;
  {
    HostLockGuard guard(m_tableLock);
    // A resource of another kind under the same name is never handed out as a particle system.
    HoResource* found = findResource(resourceName);
    // An existing system is returned as found; only a new one goes through acquire below.
    if (found && found->kind == HO_RESOURCE_PARTICLE_SYSTEM) return static_cast<HoParticleSystem*>(found);
    particleSystem = newResource<HoParticleSystem>(HO_POOL_PARTICLE_SYSTEMS, resourceName, HO_RESOURCE_PARTICLE_SYSTEM);
    // Reset so the new resource starts from the defaults, with no children, whatever newResource
    // left in it.
    particleSystem->childSystems.count = 0;
    particleSystem->setDefaults();
    // Inserted before the load, so that a file naming itself as a child finds this resource.
    insert(particleSystem);
  }
  // Called after the lock is released.
  acquire(particleSystem);
  return particleSystem;
}

// ---------------------------------------------------------------------------------------------------------
// Instances

void HoParticleSystemInstance::init(HoParticleSystem* particleSystem, HoParticlePools* particlePools) {
  // Every field is reset because instances are reused from the pool.
  owner = nullptr;
  started = alive = looping = stopped = 0;
  tickCounter = 0;
  progress = 0;
  countdown = 0;
  emissionLeft = 0;
  alpha = 1.0f;
  placing = nullptr;
  offsetX = offsetY = 0;
  positionX = positionY = 0;
  // spawn refuses any placement at or beyond these limits.
  limitX = limitY = 1000000.0f;
  multiplier = 1.0f;
  particles.count = 0;
  children.count = 0;
  system = particleSystem;
  pools = particlePools;
  emitted = 0;
  depth = 0;
  layer = -1;
  root = nullptr;
  treeInstances = 1;
}

HoParticleSystemInstance* HoParticlePools::take(HoParticleSystem* particleSystem) {
  HoParticleSystemInstance* instance = instances.take();
  instance->init(particleSystem, this);
  return instance;
}

void HoParticlePools::giveBack(HoParticleSystemInstance* instance) {
  if (!instance) return;
  // Particles, the children's included, go back to the pool first, then the child instances, then
  // this instance.
  instance->killParticles();
  instance->releaseChildren();
  instances.release(instance);
}

HoParticleSystem* HoParticleSystemInstance::effectiveSystem() const {
  // An instance taken with no system, as in restartParticles, uses the owner element's
  // particleSystem.
  return system ? system : owner ? owner->particleSystem : nullptr;
}

bool HoParticleSystemInstance::hasValidSystem() const {
  const HoParticleSystem* s = effectiveSystem();
  return s && !s->invalid;
}

void HoParticleSystemInstance::setElement(ESceneElement* element) {
  owner = element;
  for (int i = 0; i < children.count; i++) children.data[i]->setElement(element);
}

// Child instances go straight back into the pool's instance list; their own children are released
// first.
void HoParticleSystemInstance::releaseChildren() {
  for (int i = 0; i < children.count; i++) {
    HoParticleSystemInstance* child = children.data[i];
    child->killParticles();
    child->releaseChildren();
    if (pools) pools->instances.release(child);
  }
  children.count = 0;
}

void HoParticleSystemInstance::start(ESceneElement* ownerElement, bool loop, int32_t storedValue,
                                     ESceneElement* placingElement, float offsetXValue, float offsetYValue,
                                     float storedNumber) {
  owner = ownerElement;
  looping = loop ? 1 : 0;
  placing = placingElement;
  offsetX = offsetXValue;
  offsetY = offsetYValue;
  started = alive = 1;
  positionX = positionY = 0;
  limitX = limitY = 1000000.0f;
  multiplier = 1.0f;
  emitted = 0;
  // Switches to the owner scene's pools when there are any; otherwise keeps the pools set by init.
  if (owner && owner->scene && owner->scene->content) pools = owner->scene->content->getParticlePools();

  // Clears any earlier run before children are rebuilt below.
  killParticles();
  releaseChildren();

  if (hasValidSystem()) {
    const HoParticleSystem* s = effectiveSystem();
    countdown = 0;
    // A negative counter is the start delay: from -73, stepSelf returns false on 72 steps and runs
    // on the 73rd.
    tickCounter = -randomInRange(s->startDelayMin, s->startDelayMax);
    emissionLeft = s->emissionLimit;
    stopped = 0;
    alpha = 1.0f;
    // A zero duration leaves the instance dead from the start.
    if (s->emissionDuration <= 0) alive = 0;
  }

  HoParticleSystem* s = effectiveSystem();
  HoParticleSystemInstance* top = root ? root : this;
  // Only the root resets the tree count; a child's start adds to its root's count.
  if (!root) treeInstances = 1;
  // Below depth 8 only, and only with a system and pools, are children built.
  if (!s || !pools || depth >= kMaxChildDepth) return;
  for (int i = 0; i < s->childSystems.count; i++) {
    // E.g. a root whose tree already holds 64 instances starts no more children, and the limit is
    // logged once.
    if (top->treeInstances >= kMaxTreeInstances) {
      reportLimit(s, kTreeLimit, "more than 64 instances of child systems; the rest are not run");
      return;
    }
    HoParticleSystemInstance* child = pools->instances.take();
    child->init(s->childSystems.data[i], pools);
    child->depth = depth + 1;
    child->root = top;
    top->treeInstances++;
    children.add(child);
    // The child starts with the same arguments, and its root is already set, so it builds its own
    // children into the same count.
    child->start(ownerElement, loop, storedValue, placingElement, offsetXValue, offsetYValue, storedNumber);
  }
}

void HoParticleSystemInstance::killParticles() {
  // Without pools the particles are dropped from the list but not returned.
  for (int i = 0; i < particles.count; i++)
    if (pools) pools->particles.release(particles.data[i]);
  particles.count = 0;
  for (int i = 0; i < children.count; i++) children.data[i]->killParticles();
}

void HoParticleSystemInstance::emit() {
  HoParticleSystem* s = effectiveSystem();
  // Set first, so the next emission waits a fresh interval even when this one places nothing.
  countdown = randomInRange(s->intervalMin, s->intervalMax);
  const float contentMultiplier = pools ? pools->multiplier : 1.0f;
  // E.g. counts 2–4 with unit 0.5 give 3; an instance multiplier of 1 and a pool multiplier of 2
  // make that 6.
  const int n = roundToInt(lerp(s->countMin, s->countMax, randomUnit()) * multiplier * contentMultiplier);
  if (n <= 0) return;
  // The particles this emission may still place: the whole instance (children included) keeps at most
  // kMaxLiveParticles alive.
  int room = kMaxLiveParticles - (root ? root : this)->aliveCount();
  for (int i = 0; i < n && !stopped; i++) {
    if (!pools) return;
    if (room <= 0) {
      reportLimit(s, kLiveLimit, "more than 10000 particles alive at once; no more are placed");
      return;
    }
    room--;
    HoParticle* particle = pools->particles.take();
    // A failed spawn still uses up room, so rejected placements also count toward the cap.
    if (!particle->spawn(this)) {
      pools->particles.release(particle);
      continue;
    }
    particles.add(particle);
    emitted++;
    // With an emission limit, the instance stops once that many particles have been placed.
    if (s->emissionLimit > 0 && --emissionLeft <= 0) stopped = 1;
  }
}

// Returns false only during the start delay. Mode 0 or less resets the counters and ages particles
// without emitting, and only mode 2 or more emits.
bool HoParticleSystemInstance::stepSelf(int mode) {
  if (!alive || !hasValidSystem()) return true;
  const HoParticleSystem* s = effectiveSystem();
  tickCounter++;
  if (tickCounter < 0) return false;
  bool emitting = mode > 1;
  if (mode <= 0) {
    tickCounter = 0;
    countdown = 0;
    emitting = false;
  } else if (tickCounter >= s->emissionDuration) {
    if (!looping) {
      stopped = 1;
    } else if (tickCounter < s->loopPeriod) {
      emitting = false;
    } else {
      tickCounter = 0;
    }
  }
  progress = static_cast<float>(tickCounter) / static_cast<float>(s->emissionDuration);
  if (!stopped) {
    // A countdown of 0 becomes -1 here, so the first running step emits at once.
    countdown--;
    if (countdown <= 0) {
      if (emitting)
        emit();
      else
        countdown = 0;
    }
  }
  // Walked backwards so removeAt does not skip the next particle; a life of 3 keeps a particle for
  // ages 1 and 2 and removes it at 3.
  for (int i = particles.count - 1; i >= 0; i--) {
    HoParticle* particle = particles.data[i];
    particle->age++;
    if (particle->age < particle->life) {
      particle->progress = static_cast<float>(particle->age) / static_cast<float>(particle->life);
    } else {
      particles.removeAt(i);
      if (pools) pools->particles.release(particle);
    }
  }
  // A looping instance never sets stopped, so it never dies here.
  if (particles.count == 0 && stopped) alive = 0;
  return true;
}

void HoParticleSystemInstance::stepChildren(int mode) {
  for (int i = 0; i < children.count; i++) {
    HoParticleSystemInstance* child = children.data[i];
    // Children are placed at the parent's position before each step.
    child->positionX = positionX;
    child->positionY = positionY;
    child->step(mode);
  }
}

void HoParticleSystemInstance::step(int mode) {
  // While this instance is in its start delay, its children are not stepped either.
  if (!stepSelf(mode)) return;
  stepChildren(mode);
}

// Runs lifeMax emitting rounds so particles are already spread when the instance first shows.
// Rounds spent in the start delay still count, and the step budget can end the loop early.
void HoParticleSystemInstance::preEmit() {
  HoParticleSystem* s = effectiveSystem();
  if (!s) return;
  int64_t steps = 0;
  for (int round = 0; round < s->lifeMax; round++) {
    if (steps >= kMaxPreEmitSteps) {
      reportLimit(s, kPreEmitLimit, "pre-emission cut short");
      break;
    }
    if (!stepSelf(2)) continue;
    stepChildren(2);
    steps += aliveCount() + 1;
  }
  // One more emitting step for the children only.
  for (int i = 0; i < children.count; i++) children.data[i]->step(2);
}

bool HoParticle::spawn(HoParticleSystemInstance* instance) {
  const HoParticleSystem* s = instance->effectiveSystem();
  if (!s) return false;
  life = randomInRange(s->lifeMin, s->lifeMax);
  // E.g. lifeMin and lifeMax of 0 give no particle.
  if (life <= 0) return false;
  const float p = instance->progress;
  const ESceneElement* placing = instance->placing;
  // With the M flag, spawn offsets are scaled by the placing element's scale.
  const bool scaled = s->scaleByElement && placing;
  const float placingScaleX = scaled ? numberOr(placing->transform.absScaleX, 1) : 1;
  const float placingScaleY = scaled ? numberOr(placing->transform.absScaleY, 1) : 1;
  float px, py;
  // Each axis picks its radius with its own random factor, then a random angle places the point on
  // that ellipse.
  if (s->shape == 1) {
    const int angle = angleIndex(randomUnit() * 360.0f);
    const float rx = rangeValue(s->sizeX, randomUnit(), p);
    const float ry = rangeValue(s->sizeY, randomUnit(), p);
    px = rx * cosineTable()[angle] * placingScaleX;
    py = ry * sineTable()[angle] * placingScaleY;
  } else {
    float innerW = lerp(s->sizeX[0], s->sizeX[2], p) * placingScaleX;
    float outerW = lerp(s->sizeX[1], s->sizeX[3], p) * placingScaleX;
    float innerH = lerp(s->sizeY[0], s->sizeY[2], p) * placingScaleY;
    float outerH = lerp(s->sizeY[1], s->sizeY[3], p) * placingScaleY;
    // Inner extents are kept at least 0.1 and outer extents at least the inner ones. E.g. inner
    // 10×5 and outer 20×5 make the top and bottom bands flat, so only the 100-unit left and right
    // bands are picked.
    innerW = std::max(innerW, 0.1f);
    innerH = std::max(innerH, 0.1f);
    outerW = std::max(outerW, innerW);
    outerH = std::max(outerH, innerH);
    // Four bands tile the ring: top, bottom, right, left (x from, x to, y from, y to).
    const float bands[4][4] = {{-outerW, innerW, -outerH, -innerH},
                               {-innerW, outerW, innerH, outerH},
                               {innerW, outerW, -outerH, innerH},
                               {-outerW, -innerW, -innerH, outerH}};
    float areas[4], total = 0;
    for (int i = 0; i < 4; i++) total += areas[i] = (bands[i][1] - bands[i][0]) * (bands[i][3] - bands[i][2]);
    float pick = randomUnit() * total;
    int band = 0;
    // Bands are picked in proportion to their area; with total 0 the pick is 0, so band 0.
    if (total > 0) {
      while (band < 3 && pick >= areas[band]) pick -= areas[band++];
    } else {
      band = std::min(static_cast<int>(pick * 4), 3);
    }
    px = lerp(bands[band][0], bands[band][1], randomUnit());
    py = lerp(bands[band][2], bands[band][3], randomUnit());
  }
  // A refused placement returns false, and emit then gives the particle back.
  if (std::fabs(px) >= instance->limitX || std::fabs(py) >= instance->limitY) return false;
  // With option B set to 1 the position is fixed at birth, so particles stay where they were born.
  // Otherwise particleQuad adds it on each draw, and particles follow the instance.
  if (s->option('B') == 1) {
    px += instance->positionX;
    py += instance->positionY;
    if (placing) {
      px += numberOr(placing->transform.absX, 0);
      py += numberOr(placing->transform.absY, 0);
    }
  }
  float heading;
  // Takes the owner element's angle, negated.
  if (s->directionFromElement)
    heading = instance->owner ? -numberOr(instance->owner->transform.absAngle, 0) : 0;
  else
    heading = rangeValue(s->direction, randomUnit(), p);
  const float pace = rangeValue(s->speed, randomUnit(), p);
  const int turn = angleIndex(heading);
  birthX = px;
  birthY = py;
  velocityX = cosineTable()[turn] * pace;
  velocityY = sineTable()[turn] * pace;
  sizeFactor = randomUnit();
  heightFactor = randomUnit();
  // Factors stay 0 on an axis without wobble.
  wobbleXAmplitudeFactor = wobbleXPeriodFactor = wobbleYAmplitudeFactor = wobbleYPeriodFactor = 0;
  if (s->wobbleX) {
    wobbleXAmplitudeFactor = randomUnit();
    wobbleXPeriodFactor = randomUnit();
  }
  if (s->wobbleY) {
    wobbleYAmplitudeFactor = randomUnit();
    wobbleYPeriodFactor = randomUnit();
  }
  rotationFactor = randomUnit();
  age = 0;
  progress = 0;
  // -1 marks the scale as not yet captured for particleQuad.
  scaleX = scaleY = -1;
  return true;
}

namespace {

// A triangle wave between -amplitude/2 and +amplitude/2 over the period (none for a period of 0 or less).
float wobble(float t, float period, float amplitude) {
  // The test is negated so NaN periods also return 0. E.g. period 40, amplitude 10: t 0 gives -5,
  // t 10 gives 0, t 20 gives +5.
  if (!(period > 0)) return 0;
  const float phase = std::fmod(t, period) / period;
  return amplitude * (2 * std::min(phase, 1 - phase)) - amplitude / 2;
}

}  // namespace

bool HoParticleSystemInstance::particleQuad(const HoParticle* particle, float drawAlpha, HoParticleQuad* out) const {
  const HoParticleSystem* s = effectiveSystem();
  if (!s || !particle) return false;
  const float t = static_cast<float>(particle->age);
  const float p = particle->progress;
  // Motion is ballistic in ticks: birth plus offset, plus velocity times age, plus half the
  // acceleration times age squared.
  float px = particle->birthX + offsetX + particle->velocityX * t + s->accelerationX * t * t / 2;
  float py = particle->birthY + offsetY + particle->velocityY * t + s->accelerationY * t * t / 2;
  if (s->option('B') == 0) {
    px += positionX;
    py += positionY;
    if (placing) {
      px += numberOr(placing->transform.absX, 0);
      py += numberOr(placing->transform.absY, 0);
    }
  }
  if (s->wobbleX)
    px += wobble(t, rangeValue(s->wobblePeriodX, particle->wobbleXPeriodFactor, p),
                 rangeValue(s->wobbleAmplitudeX, particle->wobbleXAmplitudeFactor, p));
  if (s->wobbleY)
    py += wobble(t, rangeValue(s->wobblePeriodY, particle->wobbleYPeriodFactor, p),
                 rangeValue(s->wobbleAmplitudeY, particle->wobbleYAmplitudeFactor, p));
  float w = rangeValue(s->width, particle->sizeFactor, p) / 2;
  // Option A makes particles square, using the width range for both sides.
  float h = s->option('A') != 0 ? w : rangeValue(s->height, particle->heightFactor, p) / 2;
  if (s->scaleByElement && owner) {
    HoParticle* cached = const_cast<HoParticle*>(particle);
    // With captureScale the owner's scale is taken once, at the first draw; otherwise it is taken
    // again on every draw.
    if (cached->scaleX == -1 || !s->captureScale) {
      cached->scaleX = numberOr(owner->transform.absScaleX, 1);
      cached->scaleY = numberOr(owner->transform.absScaleY, 1);
    }
    w *= cached->scaleX;
    h *= cached->scaleY;
  }
  float opacityNow = lerp(s->opacity[0], s->opacity[1], p);
  // E.g. fadeIn 0.25 at progress 0.1 scales opacity by 0.4.
  if (p < s->fadeIn) opacityNow *= p / s->fadeIn;
  if (p > 1 - s->fadeOut) opacityNow *= (1 - p) / s->fadeOut;
  if (s->option('I') != 0 && placing) opacityNow *= numberOr(placing->alpha, 1);

  out->x = px;
  out->y = py;
  out->width = w;
  out->height = h;
  out->rotation = rangeValue(s->rotation, particle->rotationFactor, p);
  // A forced colour uses the owner's four values as they are, skipping fades, instance alpha and
  // drawAlpha.
  if (owner && owner->forces.colour) {
    out->colour[0] = numberOr(owner->r, 1);
    out->colour[1] = numberOr(owner->g, 1);
    out->colour[2] = numberOr(owner->b, 1);
    out->colour[3] = numberOr(owner->a, 1);
    return true;
  }
  float r = owner ? numberOr(owner->r, 1) : 1, g = owner ? numberOr(owner->g, 1) : 1, b = owner ? numberOr(owner->b, 1) : 1;
  // Any tint on the element replaces the system's colour ramp for all three channels.
  if (r == 1 && g == 1 && b == 1) {
    r = lerp(s->red[0], s->red[1], p);
    g = lerp(s->green[0], s->green[1], p);
    b = lerp(s->blue[0], s->blue[1], p);
  }
  out->colour[0] = r;
  out->colour[1] = g;
  out->colour[2] = b;
  out->colour[3] = alpha * opacityNow * drawAlpha;
  return true;
}

void HoParticleSystemInstance::draw(float drawAlpha, float unused, bool useElementImage) {
  if (alive && hasValidSystem()) {
    const HoParticleSystem* s = effectiveSystem();
    HoRenderable* image = nullptr;
    // The element's image is preferred when asked for; otherwise the system's image is used, then
    // the element's.
    if (useElementImage && owner && owner->renderable)
      image = owner->renderable;
    else
      image = s->image ? s->image : owner ? owner->renderable : nullptr;
    HoTexture* texture = textureOf(image);
    HoApplication* application = HoApplication::instance();
    if (texture && texture->graphic && application) {
      application->bindBatchTexture(texture, image->blendKind);
      // Drawn newest first, the same order in which stepSelf walks them.
      for (int i = particles.count - 1; i >= 0; i--) {
        const HoParticle* particle = particles.data[i];
        HoParticleQuad quad;
        float rect[4];
        if (!particleQuad(particle, drawAlpha, &quad) ||
            !sourceRectOf(image, static_cast<float>(particle->age), rect))
          continue;
        texture->graphic->setDrawColour(quad.colour[0], quad.colour[1], quad.colour[2], quad.colour[3]);
        const int turn = angleIndex(quad.rotation);
        const float c = cosineTable()[turn], sn = sineTable()[turn];
        // quad.width is already half the range value, so a width of 20 gives quad.width 10 and
        // corners at ±5.
        const float hw = quad.width / 2, hh = quad.height / 2;
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        float destination[8];
        for (int k = 0; k < 4; k++) {
          // Each corner is rotated by the quad's angle about its centre.
          destination[2 * k] = quad.x + corners[k][0] * c - corners[k][1] * sn;
          destination[2 * k + 1] = quad.y + corners[k][0] * sn + corners[k][1] * c;
        }
        // rect holds two opposite corners, and its four corners are listed in the same order as
        // the destination corners.
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        texture->addToBatch(source, destination);
      }
      application->flushBatch();
    }
  }
  // Children are drawn even when this instance is dead or invalid.
  for (int i = 0; i < children.count; i++) children.data[i]->draw(drawAlpha, unused, useElementImage);
}

// Counts this instance's particles plus those of all its descendants.
int HoParticleSystemInstance::aliveCount() const {
  int total = particles.count;
  for (int i = 0; i < children.count; i++) total += children.data[i]->aliveCount();
  return total;
}

uint32_t HoParticleSystemInstance::emittedCount() const {
  uint32_t total = emitted;
  for (int i = 0; i < children.count; i++) total += children.data[i]->emittedCount();
  return total;
}

// ---------------------------------------------------------------------------------------------------------
// The particle instance of a scene element

ESceneElement* ESceneElement::getParticlePlacingElement() {
  return particleInstance ? particleInstance->placing : nullptr;
}

void ESceneElement::restartParticles(ESceneElement* placingElement) {
  // Pools come from the scene content if there is any, otherwise from the current instance.
  HoParticlePools* pools = scene && scene->content ? scene->content->getParticlePools()
                           : particleInstance            ? particleInstance->pools
                                                         : nullptr;
  if (!pools) return;
  // The old instance and its children go back to the pools before a new one is taken.
  if (particleInstance) pools->giveBack(particleInstance);
  // Taken with no system, so effectiveSystem uses this element's particleSystem.
  particleInstance = pools->take(nullptr);
  // The new instance loops and starts with no offset.
  particleInstance->start(this, true, 0, placingElement, 0, 0, 0);
}
