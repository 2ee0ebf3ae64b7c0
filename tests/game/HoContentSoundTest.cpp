// The content's sound: the music step (fades between musics, the slower fade into silence in gameplay,
// instant fades, the scene music factor with its owner fallback, voices lowering the music) and the sound
// commands of scene scripts ("sound", "music", the pause commands, "hover_sound"). What is checked is what
// reaches the mixer: whether a sound's buffer plays and the gain it was given.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "game/HoContent.h"
#include "game/HoContentTestSupport.h"
#include "host/sound/HostAudioDevice.h"
#include "host/sound/HostAudioMixer.h"
#include "host/sound/HostSoundBuffer.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/SoundSignals.h"

namespace {

std::string oggTone(int frames) {
  const std::vector<uint8_t> ogg = soundtest::oggVorbisFile(soundtest::sineFrames(440, 22050, frames, 1, 8000), 1, 22050);
  return std::string(ogg.begin(), ogg.end());
}

std::string wavTone(int frames) {
  const std::vector<uint8_t> wav =
      soundtest::wavFile(1, 22050, 16, soundtest::pcmBytes(soundtest::sineFrames(440, 22050, frames, 1, 8000)));
  return std::string(wav.begin(), wav.end());
}

// What the mixer has of a sound: its first buffer plays, and the gain it plays at.
struct AtMixer {
  bool playing = false;
  int gain = 0;  // hundredths of a decibel
  uint32_t position = 0;
};

AtMixer atMixer(HoSound* sound) {
  AtMixer seen;
  HostSoundBuffer* buffer = sound && sound->platformSound ? sound->platformSound->buffers[0] : nullptr;
  if (!buffer) return seen;
  seen.playing = (buffer->status() & HOST_SOUND_PLAYING) != 0;
  seen.gain = buffer->volume();
  buffer->getPosition(&seen.position, nullptr);
  return seen;
}

// The gain of a volume given to a sound (0..1 before the file factor of 1): percent rounded half away
// from zero, then the platform's table.
int gainOf(float volume) { return soundVolumeDb(roundToInt(volume * 100.0f)); }

class ContentSound : public LoadedContentTest {
 protected:
  void SetUp() override {
    LoadedContentTest::SetUp();
    initPlatform();
    opener = std::make_unique<KSound>();  // opens the device again after the last application closed it
    ASSERT_NE(soundDevice(), nullptr);
    soundDevice()->setRunning(false);  // buffers keep their state: nothing is mixed behind the test
    registerMainCommandTable();
    writeFile("data/music/theme.ogg", oggTone(22050));
    writeFile("data/music/night.ogg", oggTone(22050));
    writeFile("data/voice/line.ogg", oggTone(22050));
    writeFile("data/sounds/knock.wav", wavTone(22050));
    writeFile("data/sounds/hum.wav", wavTone(22050));
    writeFile("data/sounds/rain.ogg", oggTone(22050));
    writeFile("data/game.cfg", "startup=room\n");
    writeFile("data/main/scenes.cfg",
              "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room/room/zz_box\n"
              "a/b/data/scenes/panel/panel\na/b/data/scenes/map/map\n");
    loadContent();
    application->currentContent = content.get();
    manager = application->resourceManager;
    room = scene("room");
    box = scene("room_zz_box");
    panel = scene("panel");
    map = scene("map");
    ASSERT_TRUE(room && box && panel && map);
    for (HoScene* s : {room, box, panel, map}) s->kindFlags &= ~kSceneGameplay;
    content->setMainScene(room);
    option(HO_OPTION_MUSIC, 0.8f);
    option(HO_OPTION_SFX, 0.8f);
    option(HO_OPTION_VOICE, 0.75f);
    option(HO_OPTION_MUSIC_FADE_OFF, 0);
    content->getScriptState()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    content->getScriptState()->errorUserData = &reports;
  }
  void TearDown() override {
    LoadedContentTest::TearDown();  // the application closes the sound device
    opener.reset();
  }
  HoSound* sound(const char* name) { return manager->getSound(name, false); }
  HoSound* music(const char* name) { return sound((std::string("data/music/") + name).c_str()); }
  void option(int which, float value) { game->options[which].setNumber(value); }
  // The scene's background music becomes the content's request.
  void requestSceneMusic(HoScene* s, HoSound* m) {
    if (m) s->backgroundMusic.setPointer(EValueKind::Sound, m);
    else s->backgroundMusic.clear();
    content->soundtrack.applySceneMusic(s);
  }
  void musicSteps(int n) {
    for (int i = 0; i < n; i++) content->soundtrack.updateMusic();
  }
  // Runs the lines as an init block of the room's script.
  void run(const std::string& lines) {
    HoScriptContext* context = room->scriptContext;
    const std::string script = "init {\n" + lines + "}\n";
    context->compileText(script.c_str(), context->topLevelBlock, "test", false);
    context->compileScripts();
    context->runInitBlocks();
    context->topLevelBlock->commands.count = 0;
  }
  ESceneElement* addElement(const char* name) {
    ESceneElement* element = room->elementPool.allocate();
    room->elements.add(element);
    room->updateList.add(element);
    element->attach(room, name);
    return element;
  }
  bool isLooping(HoSound* s) {
    for (int i = 0; i < manager->loopingSounds.count; i++)
      if (manager->loopingSounds.data[i] == s) return true;
    return false;
  }

  std::unique_ptr<KSound> opener;
  HoResourceManager* manager = nullptr;
  HoScene *room = nullptr, *box = nullptr, *panel = nullptr, *map = nullptr;
  std::vector<std::string> reports;
};

// ---- the music step -------------------------------------------------------------------------------------

TEST_F(ContentSound, ANewMusicStartsOnceTheOldOneHasFadedOut) {
  HoSound* theme = music("theme");
  HoSound* night = music("night");
  requestSceneMusic(room, theme);
  musicSteps(1);
  ASSERT_EQ(content->currentMusic, theme);
  EXPECT_EQ(theme->useCount, 1);
  EXPECT_TRUE(atMixer(theme).playing);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.001f)) << "starts at 0.001";
  EXPECT_TRUE(theme->platformSound->streamLoops) << "a scene's music loops";
  // Without a transition the level rises by 0.005 a tick to the music option (0.8).
  musicSteps(20);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.1f));
  musicSteps(140);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.8f));
  musicSteps(10);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.8f));

  // Another music: the current one falls by 0.02 a tick; the new one starts in the tick the old one
  // reaches 0.01 or less (0.8 - 40 x 0.02 = 0).
  requestSceneMusic(map, night);
  musicSteps(10);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.6f));
  musicSteps(29);
  EXPECT_TRUE(atMixer(theme).playing);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.02f));
  EXPECT_EQ(content->currentMusic, theme);
  EXPECT_FALSE(night->hasPlatformSound());
  musicSteps(1);
  EXPECT_EQ(theme->useCount, 0) << "stopped and released";
  EXPECT_FALSE(theme->hasPlatformSound());
  EXPECT_EQ(content->currentMusic, night);
  EXPECT_TRUE(atMixer(night).playing);
  EXPECT_EQ(atMixer(night).gain, gainOf(0.001f));
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 1);
  // While a transition runs it rises by 0.02 a tick.
  content->transitionAlpha = 0.5f;
  musicSteps(10);
  EXPECT_EQ(atMixer(night).gain, gainOf(0.2f));
}

TEST_F(ContentSound, SilenceFadesSlowlyInAGameplayScene) {
  struct Case {
    bool gameplay;
    int stillPlaying, stoppedBy;  // ticks after the request
    int halfwayTick;
  };
  // From full volume: 0.0025 a tick in gameplay (about 400 ticks), else 0.02 (50 ticks).
  const Case cases[] = {{true, 390, 400, 200}, {false, 49, 50, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameplay ? "gameplay" : "other");
    option(HO_OPTION_MUSIC, 1.0f);
    if (c.gameplay) room->kindFlags |= kSceneGameplay;
    else room->kindFlags &= ~kSceneGameplay;
    HoSound* theme = music("theme");
    requestSceneMusic(room, theme);
    musicSteps(201);
    ASSERT_EQ(atMixer(theme).gain, gainOf(1.0f));
    requestSceneMusic(map, nullptr);
    musicSteps(c.halfwayTick);
    EXPECT_EQ(atMixer(theme).gain, gainOf(0.5f));
    musicSteps(c.stillPlaying - c.halfwayTick);
    EXPECT_TRUE(atMixer(theme).playing);
    musicSteps(c.stoppedBy - c.stillPlaying);
    EXPECT_EQ(content->currentMusic, nullptr);
    EXPECT_EQ(theme->useCount, 0);
    EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);
  }
}

TEST_F(ContentSound, MusicFadeOffMakesEveryFadeInstant) {
  option(HO_OPTION_MUSIC_FADE_OFF, 1);
  HoSound* theme = music("theme");
  HoSound* night = music("night");
  requestSceneMusic(room, theme);
  musicSteps(1);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.001f));
  musicSteps(1);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.8f)) << "straight to the target";
  requestSceneMusic(map, night);
  musicSteps(1);
  EXPECT_FALSE(theme->hasPlatformSound()) << "gone in one tick";
  EXPECT_TRUE(atMixer(night).playing);
  musicSteps(1);
  EXPECT_EQ(atMixer(night).gain, gainOf(0.8f));
}

TEST_F(ContentSound, TheActiveScenesMusicFactorWithItsOwnerFallback) {
  HoSound* theme = music("theme");
  requestSceneMusic(room, theme);
  musicSteps(161);
  ASSERT_EQ(atMixer(theme).gain, gainOf(0.8f));
  box->kindFlags |= kSceneGameplay;
  box->openTime.setNumber(0.004f);
  panel->openTime.setNumber(0.004f);
  struct Case {
    const char* what;
    HoScene* active;
    float own, owner;  // -2: no value
    float factor;
  };
  const Case cases[] = {
      {"the zone's own factor", box, 0.5f, 0.25f, 0.5f},
      {"its owner's", box, -2, 0.25f, 0.25f},
      {"-1 counts as unset", box, -1, 0.4f, 0.4f},
      {"nothing set gives 1", box, -2, -2, 1.0f},
      {"above 1 is 1", box, 1.5f, -2, 1.0f},
      {"a panel keeps the factor in use", panel, -2, 0.3f, 1.0f},
      {"unless it has its own", panel, 0.3f, -2, 0.3f},
      {"the main scene's own", room, -2, 0.6f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (HoScene* s : {room, box, panel}) setScriptNumber(s, "#e_music_factor", -1);
    if (c.own != -2) setScriptNumber(c.active, "#e_music_factor", c.own);
    if (c.owner != -2) setScriptNumber(room, "#e_music_factor", c.owner);
    if (c.active != room) content->miniScenes.openMiniScene(c.active, nullptr, false);
    content->tick();  // opens, and makes it the active scene
    content->tick();
    EXPECT_EQ(content->getActiveScene(), c.active);
    EXPECT_EQ(atMixer(theme).gain, gainOf(0.8f * c.factor));
    EXPECT_FLOAT_EQ(HoMusic::factor(), c.factor);
    if (c.active != room) content->miniScenes.closeMiniScene(c.active, 0);
    content->tick();
    content->tick();
  }
}

TEST_F(ContentSound, AVoiceLowersTheMusicWhenTheMainSceneAsks) {
  HoSound* theme = music("theme");
  requestSceneMusic(room, theme);
  musicSteps(161);
  HoSound* voice = sound("data/voice/line!");
  manager->acquire(voice);
  voice->play(application.get(), 1.0f, false, false);
  ASSERT_TRUE(atMixer(voice).playing);
  musicSteps(20);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.8f)) << "the scene does not ask for it";
  setScriptNumber(room, "#voice_affect_music", 1);
  // At most a fifth of the voice option (0.15), reached at 0.005 a tick.
  musicSteps(100);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.3f));
  musicSteps(40);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.15f));
  voice->stop();
  musicSteps(20);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.25f));
  manager->release(voice);
}

// ---- sound commands -------------------------------------------------------------------------------------

TEST_F(ContentSound, SoundStartsChangesAndStopsSounds) {
  HoSound* knock = sound("data/sounds/knock");
  HoSound* hum = sound("data/sounds/hum@");
  manager->acquire(knock);
  manager->acquire(hum);
  // A one-shot sound: the volume times the sfx option (0.8).
  run("sound knock 0.5\n");
  EXPECT_TRUE(atMixer(knock).playing);
  EXPECT_EQ(atMixer(knock).gain, gainOf(0.4f));
  // Volume 0 leaves a one-shot sound playing unless the stop flag is set.
  run("sound knock 0\n");
  EXPECT_TRUE(atMixer(knock).playing);
  run("sound knock 0 0 1\n");
  EXPECT_FALSE(atMixer(knock).playing);
  // The exemption flag keeps the content's sound fade off it.
  content->soundFade = 0.5f;
  run("sound knock 1\n");
  EXPECT_EQ(atMixer(knock).gain, gainOf(0.4f));
  run("sound knock 1 1\n");
  EXPECT_EQ(atMixer(knock).gain, gainOf(0.8f));
  content->soundFade = 1.0f;

  // A looping sound joins the looping list once; a second start only changes its volume.
  run("sound hum@ 0.5\n");
  EXPECT_TRUE(atMixer(hum).playing);
  EXPECT_TRUE(isLooping(hum));
  std::vector<int16_t> out(2048 * 2);
  soundDevice()->mixer().mix(out.data(), 2048);
  const uint32_t position = atMixer(hum).position;
  ASSERT_GT(position, 0u);
  run("sound hum@ 0.25\n");
  EXPECT_EQ(atMixer(hum).gain, gainOf(0.2f));
  EXPECT_EQ(atMixer(hum).position, position) << "not restarted";
  EXPECT_EQ(manager->loopingSounds.count, 1);
  // Volume 0 stops a looping sound and it leaves the list.
  run("sound hum@ 0\n");
  EXPECT_FALSE(atMixer(hum).playing);
  EXPECT_FALSE(isLooping(hum));
  manager->release(knock);
  manager->release(hum);
}

TEST_F(ContentSound, DeferredLoadingAcquiresOnStartAndReleasesOnStop) {
  setScriptNumber(room, "#runtime_loading", 1);
  HoSound* hum = sound("data/sounds/hum@");
  EXPECT_FALSE(hum->hasPlatformSound());
  run("sound hum@ 0.5\n");
  EXPECT_EQ(hum->useCount, 1);
  EXPECT_TRUE(atMixer(hum).playing);
  run("sound hum@ 0\n");
  EXPECT_EQ(hum->useCount, 0);
  EXPECT_FALSE(hum->hasPlatformSound());
}

TEST_F(ContentSound, MusicCommandsRequestAndTheStepPlays) {
  HoSound* theme = music("theme");
  run("music theme 0.5 1\n");
  EXPECT_EQ(content->soundtrack.isChangePending(), true);
  EXPECT_EQ(content->soundtrack.requested(), theme);
  EXPECT_EQ(content->soundtrack.startsAtRandom(), true);
  EXPECT_FLOAT_EQ(content->soundtrack.volumeFactor(), 0.5f);
  EXPECT_EQ(content->flightCount, 1) << "the tick counts as blocked";
  musicSteps(1);
  ASSERT_EQ(content->currentMusic, theme);
  musicSteps(100);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.4f)) << "the song's volume times the option";
  // The same music again changes only the volume factor.
  run("music theme 0.25\n");
  EXPECT_EQ(content->soundtrack.isChangePending(), false);
  EXPECT_EQ(content->soundtrack.startsAtRandom(), true);
  EXPECT_FLOAT_EQ(content->soundtrack.volumeFactor(), 0.25f);
  musicSteps(40);
  EXPECT_EQ(atMixer(theme).gain, gainOf(0.2f));
  // No music: silence is requested and the factor stays.
  run("music\n");
  EXPECT_EQ(content->soundtrack.isChangePending(), true);
  EXPECT_EQ(content->soundtrack.requested(), nullptr);
  EXPECT_FLOAT_EQ(content->soundtrack.volumeFactor(), 0.25f);
  EXPECT_EQ(content->flightCount, 3);
  musicSteps(10);
  EXPECT_EQ(content->currentMusic, nullptr);
}

TEST_F(ContentSound, PausingGroupsOfSounds) {
  HoSound* voice = sound("data/voice/line!");
  HoSound* rain = sound("data/sounds/rain@");
  HoSound* theme = music("theme");
  for (HoSound* s : {voice, rain}) manager->acquire(s);
  voice->play(application.get(), 1, false, false);
  run("sound rain@ 1\n");
  requestSceneMusic(room, theme);
  musicSteps(1);
  ASSERT_TRUE(atMixer(voice).playing && atMixer(rain).playing && atMixer(theme).playing);
  // Looping sound effects pause; looping music does not.
  run("ambiental_sounds 0\n");
  EXPECT_FALSE(atMixer(rain).playing);
  EXPECT_TRUE(atMixer(theme).playing);
  EXPECT_TRUE(atMixer(voice).playing);
  run("ambiental_sounds 1\n");
  EXPECT_TRUE(atMixer(rain).playing);
  // Voices only.
  run("pause_all_voice 1\n");
  EXPECT_FALSE(atMixer(voice).playing);
  EXPECT_TRUE(atMixer(rain).playing);
  run("pause_all_voice 0\n");
  EXPECT_TRUE(atMixer(voice).playing);
  // Everything but voices, music included.
  run("pause_sounds 1\n");
  EXPECT_FALSE(atMixer(rain).playing);
  EXPECT_FALSE(atMixer(theme).playing);
  EXPECT_TRUE(atMixer(voice).playing);
  run("pause_sounds 0\n");
  EXPECT_TRUE(atMixer(rain).playing);
  EXPECT_TRUE(atMixer(theme).playing);
  // One sound.
  run("control_sound rain@ 1\n");
  EXPECT_FALSE(atMixer(rain).playing);
  run("control_sound rain@ 0\n");
  EXPECT_TRUE(atMixer(rain).playing);
  run("sound rain@ 0\n");
  for (HoSound* s : {voice, rain}) manager->release(s);
}

TEST_F(ContentSound, HoverSoundsReplaceEachOther) {
  ESceneElement* lamp = addElement("lamp");
  HoSound* hum = sound("data/sounds/hum@");
  manager->acquire(hum);
  run("hover_sound lamp hum@ 0.5\n");
  EXPECT_EQ(lamp->hover.sound, hum);
  EXPECT_FLOAT_EQ(lamp->hover.soundVolume, 0.5f);
  EXPECT_EQ(lamp->changed, 1);
  hum->play(application.get(), 0.5f, false, false);
  ASSERT_TRUE(atMixer(hum).playing);
  // A new hover sound stops the previous one; none leaves the element without.
  run("hover_sound lamp knock\n");
  EXPECT_FALSE(atMixer(hum).playing);
  EXPECT_EQ(lamp->hover.sound, sound("data/sounds/knock"));
  EXPECT_FLOAT_EQ(lamp->hover.soundVolume, 1.0f);
  run("set $n 5\nhover_sound lamp $n\n");
  EXPECT_EQ(lamp->hover.sound, nullptr);
  manager->release(hum);
}

TEST_F(ContentSound, AHoveredElementPlaysItsHoverSoundAtItsVolume) {
  ESceneElement* lamp = addElement("lamp");
  HoSound* hum = sound("data/sounds/hum@");
  manager->acquire(hum);
  run("hover_sound lamp hum@ 0.5\n");
  hum->hoverOwner = lamp;  // the input pass gives the sound to the hovered element
  lamp->hover.targetVolume = 1;
  // The hover level rises by 0.01 a tick; the sound plays at 0.5 times the level times the sfx option.
  for (int tick = 1; tick <= 150; tick++) {
    lamp->updateHoverSound();
    const float level = tick < 100 ? 0.01f * tick : 1.0f;
    if (tick % 25 == 0) {
      EXPECT_EQ(atMixer(hum).gain, gainOf(0.5f * level * 0.8f)) << "tick " << tick;
    }
  }
  EXPECT_TRUE(atMixer(hum).playing);
  manager->release(hum);
}

}  // namespace
