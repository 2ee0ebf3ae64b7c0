// The load of a content, on the content-change thread: the scene and script phases with their shares of
// the load percentage, the program-wide script globals, the localization globals and the content's
// tunables. `HoContent::load` runs one loader over the content.
#pragma once

class HoContent;

class HoContentLoader {
 public:
  explicit HoContentLoader(HoContent* content) : content(content) {}
  HoContentLoader(const HoContentLoader&) = delete;
  HoContentLoader& operator=(const HoContentLoader&) = delete;

  // The whole load, in order; the content's loaded flag is false while it runs and true after.
  void load();

 private:
  void loadScenePhase();
  void registerScriptGlobals();
  void runScriptInitPhase();
  void lockResourcesPhase();
  void bindLocalizationGlobals();
  void readTunables();
  void addPercentage(float share);

  HoContent* content;
};
