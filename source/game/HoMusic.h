// A content's background music: the music a scene or a script asks for, the fade from the playing one to
// it, and the playing music's volume, stepped once per logic tick.
#pragma once

#include <cstdint>

class HoContent;
class HoScene;
class HoSound;

class HoMusic {
 public:
  explicit HoMusic(HoContent* content) : content(content) {}

  // The music step: display settings, voices, the music factor, fades between musics and the volume.
  void updateMusic();
  // The scene's background music is requested (looping), unless it already plays or is on its way.
  void applySceneMusic(HoScene* scene);
  // "music": the music (null: silence) is requested, started at a random place when asked.
  void request(HoSound* music, bool randomSeek);
  // The song's own volume, a factor of the music option.
  void setVolumeFactor(float factor) { musicVolumeFactor = factor; }
  // A save's music and volume: the music is requested unless it plays already or `keepPlaying` is set.
  void restore(HoSound* music, float volume, bool keepPlaying);

  // The music a save records: the requested one while a change is pending, else the playing one.
  HoSound* savedMusic() const;
  bool isChangePending() const { return musicChangePending != 0; }
  HoSound* requested() const { return requestedMusic; }
  bool startsAtRandom() const { return musicRandomSeek != 0; }
  float volumeFactor() const { return musicVolumeFactor; }
  // The music factor in use, shared by every content.
  static float factor() { return musicFactor; }

 private:
  HoContent* content;
  HoSound* requestedMusic = nullptr;
  uint8_t musicChangePending = 0, hasMusic = 0, musicRandomSeek = 0;  // hasMusic: the requested one loops
  float musicVolumeFactor = 1.0f;  // the song's own volume
  // The playing music's level before the factor, and whether its target follows the transition's progress.
  float musicLevel = 0;
  uint8_t musicFollowsTransition = 0;
  static float musicFactor;
};
