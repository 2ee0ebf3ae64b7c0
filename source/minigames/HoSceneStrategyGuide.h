// The in-game strategy guide: a table of contents and chapters of pages, each page a list of steps and up to
// five screenshots, read from "data/strategy_guide/guide.xml" with the screenshots in
// "data/strategy_guide/screens/". Scripts turn the pages through four native functions and read the
// position from scene variables.
#pragma once

#include <string>

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "game/HoRequiredElements.h"

class HoSceneImage;
class HoScriptCommand;

struct StrategyGuidePage {
  StrategyGuidePage() {
    images.setGrowBy(10);
    steps.setGrowBy(10);
  }
  EArray<const char*, 0> images;  // interned file names
  EArray<const char*, 0> steps;   // interned texts
};

struct StrategyGuideChapter {
  StrategyGuideChapter() { pages.setGrowBy(10); }
  ~StrategyGuideChapter() { pages.deleteAll(); }
  StrategyGuideChapter(const StrategyGuideChapter&) = delete;
  StrategyGuideChapter& operator=(const StrategyGuideChapter&) = delete;

  const char* title = nullptr;  // interned
  EArray<StrategyGuidePage*, 0> pages;
};

class HoSceneStrategyGuide : public HoScene {
 public:
  static constexpr int kImageCount = 5;
  // What a guide file may make.
  static constexpr int kMaxChapters = 1000;
  static constexpr int kMaxPages = 1000;   // per chapter
  static constexpr int kMaxSteps = 1000;   // per page
  static constexpr int kMaxTotal = 100000;  // steps and images of the whole guide

  explicit HoSceneStrategyGuide(EContent* owner);
  ~HoSceneStrategyGuide() override;

  // The base build, the guide read, and one text element per table-of-contents entry.
  void loadAndLink() override;
  // The base initialize; the templates, the picture holders, the natives and the screenshots' names in the
  // texture list.
  void initialize() override;
  // The step and image limits applied to the guide read at build.
  void setUp() override;
  // The holders leave their elements, then the base release.
  void releaseResources() override;
  // The base operation (open reads the guide again), the holders on their elements, the position shown.
  void enter() override;
  void open() override;
  // The base operation, then the page's screenshots released and the holders taken off their elements.
  void leave() override;
  void closed() override;
  // Lets go of the screenshots, holders and templates before the base unload frees them.
  void unload() override;
  // The drawing with the scene's camera applied.
  virtual void drawWithCamera(float alpha);

  // The native functions.
  void nextPage();
  void previousPage();
  void gotoContents();
  void gotoPage(int chapter, int page);

  // Reads the guide file (chapters emptied first), with the limits of the scene variables; false, logged,
  // when it cannot be read or parsed.
  bool readGuide();
  // The same from the text of a guide file; `path` names it in the log.
  bool readGuide(const char* text, size_t size, const char* path);
  // Shows the current position: the table of contents or a chapter's page.
  void showPosition();

  EArray<StrategyGuideChapter*, 0> chapters;
  StrategyGuideChapter* contents = nullptr;  // one page: the entries
  int contentsShown = 0;                     // entries of the table of contents shown
  int currentChapter = -1;                   // -1: the table of contents
  int currentPage = 0;
  int shownChapter = -1, shownPage = 0;
  ESceneElement* title = nullptr;          // "sg_title"
  ESceneElement* text = nullptr;           // "sg_text"
  ESceneElement* contentsTitle = nullptr;  // "sg_toc_title"
  ESceneElement* contentsText = nullptr;   // "sg_toc_text"
  ESceneElement* images[kImageCount] = {};  // "sg_image_01" ...
  HoSceneImage* holders[kImageCount] = {};
  EArray<ESceneElement*, 0> contentsElements;  // "e_sg_toc_01" ...
  std::string stepsText;
  // The templates above, each looked up on its own: a missing one is logged and left out.
  HoRequiredElements required{this, "strategy guide"};

 private:
  void findTemplates();
  void attachHolders();
  void detachHolders();
  // Releases the screenshots the holders hold.
  void releaseImages();
  void registerScreenshots();
  void setScriptNumber(const char* name, float value);
  void deleteChapters();
  int loadedImages = 0;  // holders that hold an acquired screenshot
};

HoScene* createHoSceneStrategyGuide(EContent* content);
