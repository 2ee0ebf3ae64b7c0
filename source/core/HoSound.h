// The sound resource (kind 3): a sound effect, voice line or music track around a platform sound. Its name
// carries marks: '@' loops, '!' is a voice line, "data/music/" is music, ":N" (N from 1 to 9) makes N
// numbered variants, each a sound resource of its own. A name without ':' resolves to its ".ogg" file when
// there is one, else to ".wav".
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/HoResource.h"

class HoApplication;
class ESceneElement;
class HoConfigurationValue;
class KSound;

// How a sound file is loaded.
enum HoSoundLoadKind { HO_SOUND_SAMPLE = 0, HO_SOUND_STREAM = 1, HO_SOUND_CAF_SAMPLE = 2 };

class HoSound : public HoResource {
 public:
  HoSound() { kind = HO_RESOURCE_SOUND; }
  ~HoSound() override;

  // Deletes the platform sound.
  void release(HoResourceManager* manager) override;
  // 2 for a holder of variants (its variants are acquired again on every first use), else 1.
  int getLoadMode() override { return variants.count > 0 ? 2 : 1; }
  // A variant holder acquires its variants; any other sound opens its file as a stream (load kind 1) or a
  // sample. A sample file that exists but cannot be loaded is reported through the application.
  void load(HoResourceManager* manager) override;
  // Stops and deletes the platform sound, then releases the variants in use.
  void unload(HoResourceManager* manager) override;

  // Run once by the getter: the marks, the file path, the per-file volume, the load kind and the variants.
  void setup(HoResourceManager* manager);

  // Starts the sound with a current content: a non-looping sound goes into the manager's one-shot list.
  void play(HoApplication* application, float volume, bool randomStart, bool exempt);
  void stop();
  // Stores the volume and applies it to the platform sound (with a current content).
  void applyVolume(HoApplication* application, float volume);
  // The platform volume (0-100 scale) for a volume: times the file's factor; unless music, times the voice
  // or sfx option and, unless exempt, the content's sound fade; rounded half away from zero.
  int platformVolume(float volume, float sfxOption, float voiceOption, float soundFade) const;

  // What the script engine and the manager's sound lists use.
  bool isHeldByScripts() { return releaseWhenFinished != 0; }
  void setHeldByScripts(bool held) { releaseWhenFinished = held ? 1 : 0; }
  int getVariantCount() { return variants.count; }
  HoSound* getVariant(int index) { return index >= 0 && index < variants.count ? variants.data[index] : nullptr; }
  int getLastVariant() { return lastVariant; }
  void setLastVariant(int index) { lastVariant = index; }
  bool isLooping() { return looping != 0; }
  bool isMusic() { return music != 0; }
  bool hasPlatformSound() { return platformSound != nullptr; }
  // The platform sound is still playing.
  bool isPlaying();
  float baseVolume() { return volume; }

  KSound* platformSound = nullptr;
  int loadKind = HO_SOUND_STREAM;
  uint8_t looping = 0;
  uint8_t music = 0;
  uint8_t voice = 0;
  uint8_t releaseWhenFinished = 0;
  float volume = 1.0f;
  uint8_t volumeExempt = 0;
  HoConfigurationValue* fileVolume = nullptr;
  EArray<HoSound*, 0> variants;
  int lastVariant = -1;
  // The element that plays the sound as its hover sound, or null.
  ESceneElement* hoverOwner = nullptr;
};
