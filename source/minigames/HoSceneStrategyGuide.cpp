/*
 * Shows a strategy guide read from an XML file: chapters of pages, each page a list of step lines
 * with a bounded number of screenshot names, plus a table of contents whose entries become text
 * elements cloned from "sg_toc_text" at loadAndLink. initialize finds the template elements, takes
 * a picture holder for each screenshot slot and binds the paging functions for the script.
 * Navigation only moves currentChapter and currentPage, where chapter -1 is the contents, and then
 * calls showPosition. showPosition hides every view element, shows the contents or the page, and
 * loads that page's screenshots into the holders. The holders are attached to the image elements
 * on enter and open, and detached with their screenshots released on leave, closed and unload.
 */
#include "minigames/HoSceneStrategyGuide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "platform/KSystem.h"
#include "platform/KTextFace.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptContext.h"

namespace {

constexpr char kGuidePath[] = "data/strategy_guide/guide.xml";
// Each screenshot's src is appended to this folder, both when it is registered and when it is
// loaded.
constexpr char kScreensFolder[] = "data/strategy_guide/screens/";

// The first text or CDATA child's text; the empty text when there is none.
const char* firstText(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
  return "";
}

// The scene script's variable of that name when the script has it (none is made).
const EValue* scriptValue(HoScene* scene, const char* name) {
  HoScriptContext* script = scene->scriptContext;
  const char* interned = script ? HoStringTable::active()->lookup(name) : nullptr;
  HoScriptVariable* variable = interned ? script->variables.find(interned) : nullptr;
  return variable ? variable->value : nullptr;
}

// A limit of the scene: the integer part of the variable, -1 (none) when it is not a number or below 1.
int limitOf(HoScene* scene, const char* name) {
  const EValue* value = scriptValue(scene, name);
  // Written as !(x >= 1) so that NaN is rejected too. For example, 0.5 gives -1, 3.7 gives 3 and
  // 5e9 is capped at 2000000000.
  if (!value || value->kind != EValueKind::Number || !(value->number >= 1)) return -1;
  return value->number >= 2.0e9f ? 2000000000 : static_cast<int>(value->number);
}

// The integer part of a number argument of the call, 0 when it is not a number.
int integerArgument(HoScriptContext* context, HoScriptCommand* command, int p) {
  const EValue* value = context && command ? readParameter(context, command, p) : nullptr;
  if (!value || value->kind != EValueKind::Number || !std::isfinite(value->number)) return 0;
  // The clamp keeps the cast in range, and truncation runs toward zero, e.g. -3.9 gives -3.
  return static_cast<int>(std::clamp(value->number, -2.0e9f, 2.0e9f));
}

// The receiver is the scene pointer stored in initialize, cast back without a check.
HoSceneStrategyGuide* guideOf(void* receiver) { return static_cast<HoSceneStrategyGuide*>(receiver); }

void nativeNextPage(void* receiver, HoScriptCommand*) { guideOf(receiver)->nextPage(); }
void nativePreviousPage(void* receiver, HoScriptCommand*) { guideOf(receiver)->previousPage(); }
void nativeGotoContents(void* receiver, HoScriptCommand*) { guideOf(receiver)->gotoContents(); }
void nativeGotoPage(void* receiver, HoScriptCommand* command) {
  HoSceneStrategyGuide* guide = guideOf(receiver);
  // Both arguments are zero-based indices, and a non-number gives 0. gotoPage ignores a bad
  // chapter and falls back to page 0 for a bad page.
  guide->gotoPage(integerArgument(guide->scriptContext, command, 1), integerArgument(guide->scriptContext, command, 2));
}

void setShown(ESceneElement* element, bool shown) {
  if (element) element->visible = shown ? 1 : 0;
}

}  // namespace

HoSceneStrategyGuide::HoSceneStrategyGuide(EContent* owner) : HoScene(owner) {
  chapters.setGrowBy(10);
  contentsElements.setGrowBy(10);
}

HoSceneStrategyGuide::~HoSceneStrategyGuide() {
  // Screenshots are released while the holders are still known, then the holders leave the image
  // elements, and only then are the chapters deleted.
  releaseImages();
  detachHolders();
  deleteChapters();
  chapters.freeStorage();
  contentsElements.freeStorage();
}

void HoSceneStrategyGuide::deleteChapters() {
  chapters.deleteAll();
  delete contents;
  // Null contents tells loadAndLink and showPosition that there is no table of contents.
  contents = nullptr;
}

void HoSceneStrategyGuide::drawWithCamera(float alpha) { HoScene::drawElements(alpha, nullptr, true); }

bool HoSceneStrategyGuide::readGuide() {
  EFileBuffer file;
  if (!file.load(kGuidePath)) {
    // Without a file the guide is left empty, so only an empty contents can be shown.
    deleteChapters();
    contentsShown = 0;
    logError("ERROR: cannot read the strategy guide %s", kGuidePath);
    return false;
  }
  return readGuide(file.data, file.size, kGuidePath);
}

bool HoSceneStrategyGuide::readGuide(const char* fileText, size_t size, const char* path) {
  // The old guide is dropped first, so a parse failure leaves no chapters and null contents.
  deleteChapters();
  contentsShown = 0;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(fileText, size);
  if (!parsed) {
    logError("ERROR: strategy guide %s is not XML (%s at byte %lld)", path, parsed.description(),
               static_cast<long long>(parsed.offset));
    return false;
  }
  // A missing node gives pugixml's empty node, whose child lookups are empty too, so each loop
  // below runs zero times.
  const pugi::xml_node root = document.child("xml");
  // -1 means no limit: the loop test `!= 0` never stops it and the decrement runs only while the
  // count is positive. With a limit of 3, later pages read no steps and are dropped.
  int stepsLeft = limitOf(this, "#e_limit_guide_steps");
  int imagesLeft = limitOf(this, "#e_limit_guide_imgs");
  int total = 0;
  bool capped = false;
  // Checks a container's own cap and kMaxTotal, which counts steps and images together. It logs
  // only the first refusal of a read and keeps refusing every later check in its turn.
  auto room = [&](int count, int limit, const char* what) {
    if (count < limit && total < kMaxTotal) return true;
    if (!capped) logError("ERROR: strategy guide %s has too many %s; the rest is left out", path, what);
    capped = true;
    return false;
  };

  for (pugi::xml_node chapterNode = root.child("guide").child("chapter"); chapterNode;
       chapterNode = chapterNode.next_sibling("chapter")) {
    if (!room(chapters.count, kMaxChapters, "chapters")) break;
    StrategyGuideChapter* chapter = new StrategyGuideChapter();
    chapter->title = HoApplication::intern(firstText(chapterNode.child("h2")));
    for (pugi::xml_node pageNode = chapterNode.child("page"); pageNode; pageNode = pageNode.next_sibling("page")) {
      if (!room(chapter->pages.count, kMaxPages, "pages")) break;
      StrategyGuidePage* page = new StrategyGuidePage();
      for (pugi::xml_node item = pageNode.child("ul").child("li"); item && stepsLeft != 0;
           item = item.next_sibling("li")) {
        if (!room(page->steps.count, kMaxSteps, "steps")) break;
        page->steps.add(HoApplication::intern(firstText(item)));
        total++;
        if (stepsLeft > 0) stepsLeft--;
      }
      // Screenshots beyond the five a page shows are left out.
      if (page->steps.count > 0)
        for (pugi::xml_node image = pageNode.child("img"); image && imagesLeft != 0 && page->images.count < kImageCount;
             image = image.next_sibling("img")) {
          if (!room(0, 1, "images")) break;
          page->images.add(HoApplication::intern(image.attribute("src").value()));
          total++;
          if (imagesLeft > 0) imagesLeft--;
        }
      // Pages without steps and chapters without pages are dropped, so every kept chapter has a
      // page and every page has a step, which showPosition and previousPage rely on.
      if (page->steps.count == 0)
        delete page;
      else
        chapter->pages.add(page);
    }
    if (chapter->pages.count == 0)
      delete chapter;
    else
      chapters.add(chapter);
  }

  const pugi::xml_node toc = root.child("toc");
  // Contents is always made, with exactly one page whose steps are the entries. The entries stop
  // at the chapter count, e.g. 4 chapters and 6 items give 4 entries.
  contents = new StrategyGuideChapter();
  contents->title = HoApplication::intern(firstText(toc.child("h2")));
  StrategyGuidePage* entries = new StrategyGuidePage();
  contents->pages.add(entries);
  for (pugi::xml_node item = toc.child("ul").child("li"); item && entries->steps.count < chapters.count;
       item = item.next_sibling("li"))
    entries->steps.add(HoApplication::intern(firstText(item)));
  contentsShown = entries->steps.count;
  return true;
}

void HoSceneStrategyGuide::loadAndLink() {
  HoScene::loadAndLink();
  readGuide();
  // The elements from an earlier load are forgotten here, not deleted.
  contentsElements.count = 0;
  ESceneElement* source = findElement("sg_toc_text");
  HoApplication* application = HoApplication::instance();
  // Contents, when set, always has its one page.
  const EArray<const char*, 0>* entries = contents ? &contents->pages.data[0]->steps : nullptr;
  if (!source || !application || !entries || entries->count == 0) return;
  // The face is loaded for its line height.
  application->useFont(source->fontIndex, true);
  KTextFace* face = application->getFont(source->fontIndex);
  // The font's line height is converted to scene units, e.g. 30 pixels at fontScale 1.5 gives 20.
  // A fontScale of 0 gives 0.
  const float lineHeight = face && fontScale != 0 ? static_cast<float>(face->lineHeight()) / fontScale : 0;
  application->useFont(source->fontIndex, false);
  if (!face) return;
  const float x = numberOf(source->x) + numberOf(source->textOffsetX);
  // The centre of the first line is the template's top edge plus the text offset plus half a line.
  // For example, y 300, baseHeight 200, sy 1, pivotY 0.5 and a line of 20 give 210, and the second
  // entry lands at 230.
  const float firstY = lineHeight / 2 + numberOf(source->textOffsetY) + numberOf(source->y) -
                       source->baseHeight * numberOf(source->sy) * numberOf(source->transform.pivotY);
  for (int i = 0; i < entries->count; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "e_sg_toc_%02d", i + 1);
    ESceneElement* element = createElement(source, name);
    element->x.setNumber(x);
    element->y.setNumber(firstY + static_cast<float>(i) * lineHeight);
    element->baseHeight = lineHeight;
    element->sy.setNumber(1);
    element->transform.pivotX.setNumber(0.5f);
    element->transform.pivotY.setNumber(0.5f);
    element->text.setText(entries->data[i]);
    element->textKey.clear();
    const char* digits = std::strrchr(name, '_') + 1;
    // The digits after the last underscore give the entry's 1-based number, e.g. "e_sg_toc_07"
    // gives 7.
    element->index.setNumber(static_cast<float>(std::atoi(digits)));
    if (scriptContext) {
      const std::string variable = std::string("$") + name;
      // "$e_sg_toc_01" and the rest let the script reach each entry element.
      scriptContext->getVariable(variable.c_str())->value->setPointer(EValueKind::Element, element);
    }
    contentsElements.add(element);
  }
}

void HoSceneStrategyGuide::findTemplates() {
  title = required.find("sg_title");
  text = required.find("sg_text");
  contentsTitle = required.find("sg_toc_title");
  contentsText = required.find("sg_toc_text");
  for (int i = 0; i < kImageCount; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "sg_image_%02d", i + 1);
    images[i] = required.find(name);
  }
}

void HoSceneStrategyGuide::initialize() {
  HoScene::initialize();
  findTemplates();
  for (ESceneElement* element : {title, text, contentsTitle, contentsText})
    if (element) element->outlined = 1;
  for (int i = 0; i < contentsElements.count; i++) contentsElements.data[i]->outlined = 1;
  for (int i = 0; i < kImageCount; i++) {
    // A slot keeps its holder across repeated initializes and is skipped when it has no template
    // element.
    if (holders[i] || !images[i]) continue;
    HoRenderable* picture = images[i]->renderable;
    // With no picture the slot gets a new holder from the pool. A scene image is taken over and
    // removed from its element, so it shows only while attached. Any other kind is reported, and
    // the slot then has no holder and loads no screenshots.
    if (!picture) {
      holders[i] = sceneImagePool.allocate();
    } else if (picture->type == HO_RENDERABLE_SCENE_IMAGE) {
      holders[i] = static_cast<HoSceneImage*>(picture);
      images[i]->renderable = nullptr;
    } else if (HoApplication* application = HoApplication::instance()) {
      application->reportError("Error Strategy guide: sg_image should be image objects");
    }
  }
  if (scriptContext) {
    const struct {
      const char* name;
      HoScriptNativeBody body;
    } natives[] = {{"e_sg_next_page", nativeNextPage},
                   {"e_sg_prev_page", nativePreviousPage},
                   {"e_sg_goto_toc", nativeGotoContents},
                   {"e_sg_goto_page", nativeGotoPage}};
    for (const auto& native : natives) {
      HoScriptFunction* function = scriptContext->getFunction(native.name);
      function->nativeBody = native.body;
      function->nativeReceiver = this;
    }
  }
  // Registers the screenshot names of the guide as it was last read.
  registerScreenshots();
}

void HoSceneStrategyGuide::registerScreenshots() {
  HoApplication* application = content && content->application ? content->application : HoApplication::instance();
  HoConfiguration* textures = application ? application->texturesConfiguration : nullptr;
  if (!textures) return;
  // Added in memory only: the list is read on the main thread meanwhile, and the data files stay as shipped.
  std::string path;
  for (int c = 0; c < chapters.count; c++)
    for (int p = 0; p < chapters.data[c]->pages.count; p++) {
      const StrategyGuidePage* page = chapters.data[c]->pages.data[p];
      for (int i = 0; i < page->images.count; i++) {
        path = std::string(kScreensFolder) + page->images.data[i];
        textures->addFileMarker(path.c_str());
      }
    }
}

void HoSceneStrategyGuide::setUp() {
  HoScene::setUp();
  const int stepLimit = limitOf(this, "#e_limit_guide_steps");
  if (stepLimit > 0) {
    int counted = 0;
    for (int c = 0; c < chapters.count && counted < stepLimit; c++) {
      StrategyGuideChapter* chapter = chapters.data[c];
      for (int p = 0; p < chapter->pages.count && counted < stepLimit; p++) {
        StrategyGuidePage* page = chapter->pages.data[p];
        for (int s = 0; s < page->steps.count; s++) {
          if (++counted < stepLimit) continue;
          // For example, with pages of two steps and a limit of 3, the third step is the first of
          // page 1 of chapter 0. That page keeps one step, later pages and chapters are deleted,
          // and contentsShown becomes 3 before the clamp below.
          contentsShown = p + 2;
          page->steps.count = s + 1;
          while (chapter->pages.count > p + 1) delete chapter->pages.data[--chapter->pages.count];
          while (chapters.count > c + 1) delete chapters.data[--chapters.count];
          // After the break counted equals the limit, so the outer loop conditions end the walk.
          break;
        }
      }
    }
  }
  const int imageLimit = limitOf(this, "#e_limit_guide_imgs");
  if (imageLimit > 0) {
    int counted = 0;
    for (int c = 0; c < chapters.count && counted < imageLimit; c++)
      for (int p = 0; p < chapters.data[c]->pages.count && counted < imageLimit; p++) {
        StrategyGuidePage* page = chapters.data[c]->pages.data[p];
        for (int i = 0; i < page->images.count; i++)
          if (++counted == imageLimit) {
            page->images.count = i + 1;
            break;
          }
      }
  }
  // The count the step limit gives can pass the entries that have elements.
  contentsShown = std::clamp(contentsShown, 0, contentsElements.count);
}

void HoSceneStrategyGuide::attachHolders() {
  for (int i = 0; i < kImageCount; i++)
    if (images[i] && holders[i] && !images[i]->renderable) images[i]->renderable = holders[i];
}

void HoSceneStrategyGuide::detachHolders() {
  for (int i = 0; i < kImageCount; i++)
    if (images[i] && holders[i] && images[i]->renderable == holders[i]) images[i]->renderable = nullptr;
}

void HoSceneStrategyGuide::releaseImages() {
  // Only the first loadedImages holders were loaded and acquired by showPosition. Each release
  // pairs with that acquire, and load(nullptr) drops the file.
  for (int i = 0; i < loadedImages && i < kImageCount; i++)
    if (holders[i]) {
      holders[i]->release();
      holders[i]->load(nullptr);
    }
  // Zeroed so that a second call in a row releases nothing.
  loadedImages = 0;
}

void HoSceneStrategyGuide::releaseResources() {
  // The image elements no longer point at the holders when the base runs.
  detachHolders();
  HoScene::releaseResources();
}

void HoSceneStrategyGuide::enter() {
  HoScene::enter();
  // The holders are attached before showPosition so the screenshots it loads appear in the image
  // elements.
  attachHolders();
  showPosition();
}

void HoSceneStrategyGuide::open() {
  HoScene::open();
  // The guide is read again, but the entry elements from loadAndLink stay, so contentsShown is
  // bounded by their count.
  readGuide();
  contentsShown = std::clamp(contentsShown, 0, contentsElements.count);
  attachHolders();
  showPosition();
}

void HoSceneStrategyGuide::leave() {
  HoScene::leave();
  releaseImages();
  detachHolders();
}

void HoSceneStrategyGuide::closed() {
  HoScene::closed();
  releaseImages();
  detachHolders();
}

void HoSceneStrategyGuide::unload() {
  releaseImages();
  detachHolders();
  // The pointers are cleared so that a later initialize finds the templates and takes holders
  // again, because it skips a slot whose holder is set.
  for (int i = 0; i < kImageCount; i++) holders[i] = nullptr, images[i] = nullptr;
  title = text = contentsTitle = contentsText = nullptr;
  contentsElements.count = 0;
  HoScene::unload();
}

void HoSceneStrategyGuide::setScriptNumber(const char* name, float value) {
  // The variable is looked up by getVariable and its value set to the number.
  if (scriptContext) scriptContext->getVariable(name)->value->setNumber(value);
}

void HoSceneStrategyGuide::showPosition() {
  // A position the guide no longer has (read again at open) falls back to the table of contents.
  if (currentChapter >= chapters.count) currentChapter = -1;
  // A bad page inside a valid chapter falls back to its first page.
  if (currentChapter >= 0 && (currentPage < 0 || currentPage >= chapters.data[currentChapter]->pages.count))
    currentPage = 0;
  // Everything is hidden first, so only one view is ever shown.
  for (ESceneElement* element : {title, text, contentsTitle, contentsText}) setShown(element, false);
  for (ESceneElement* element : images) setShown(element, false);
  for (int i = 0; i < contentsElements.count; i++) setShown(contentsElements.data[i], false);

  const StrategyGuidePage* page = nullptr;
  if (currentChapter < 0) {
    if (contentsTitle && contents && contents->title)
      contentsTitle->text.setText(contents->title);
    else if (contentsTitle)
      contentsTitle->text.clear();
    setShown(contentsTitle, true);
    setShown(contentsText, true);
    const int shown = std::min(contentsShown, contentsElements.count);
    for (int i = 0; i < shown; i++) setShown(contentsElements.data[i], true);
    // -1 tells the script that the contents is shown.
    setScriptNumber("#e_sg_chapter_current_page", -1);
  } else {
    const StrategyGuideChapter* chapter = chapters.data[currentChapter];
    page = chapter->pages.data[currentPage];
    if (title) title->text.setText(chapter->title);
    stepsText.clear();
    // Each step is followed by a newline, e.g. "A" and "B" give "A\nB\n".
    for (int i = 0; i < page->steps.count; i++) {
      stepsText += page->steps.data[i];
      stepsText += '\n';
    }
    if (text) text->text.setText(HoApplication::intern(stepsText.c_str()));
    setShown(title, true);
    setShown(text, true);
    for (int i = 0; i < std::min(page->images.count, kImageCount); i++) setShown(images[i], true);
    // The page number is passed 1-based to the script.
    setScriptNumber("#e_sg_chapter_current_page", static_cast<float>(currentPage + 1));
    setScriptNumber("#e_sg_chapter_total_pages", static_cast<float>(chapter->pages.count));
  }

  // The previous page's screenshots are released first; on the contents none are loaded and
  // loadedImages stays 0.
  releaseImages();
  if (page) {
    std::string path;
    const int count = std::min(page->images.count, kImageCount);
    for (int i = 0; i < count; i++) {
      if (!holders[i]) continue;
      path = std::string(kScreensFolder) + page->images.data[i];
      holders[i]->load(path.c_str());
      holders[i]->acquire();
    }
    // Slots without a holder count here too; releaseImages skips them.
    loadedImages = count;
  }
  shownChapter = currentChapter;
  shownPage = currentPage;
}

void HoSceneStrategyGuide::nextPage() {
  // An empty guide stays on the contents. At the last page of the last chapter nothing moves, but
  // the view is redrawn.
  if (chapters.count == 0) return;
  if (currentChapter < 0) {
    // From the table of contents the guide opens at its first page.
    currentChapter = 0;
    currentPage = 0;
  } else if (currentPage + 1 < chapters.data[currentChapter]->pages.count) {
    currentPage++;
  } else if (currentChapter + 1 < chapters.count) {
    currentChapter++;
    currentPage = 0;
  }
  showPosition();
}

void HoSceneStrategyGuide::previousPage() {
  if (currentChapter < 0) {
    // On the contents only the stored page number moves, down to 0; the contents view does not use
    // it.
    if (currentPage > 0) currentPage--;
  } else if (currentPage > 0) {
    currentPage--;
  } else if (currentChapter > 0) {
    currentChapter--;
    // Goes to the last page of the previous chapter, which has at least one page.
    currentPage = chapters.data[currentChapter]->pages.count - 1;
  }
  showPosition();
}

void HoSceneStrategyGuide::gotoContents() {
  // currentPage is kept and then corrected by showPosition when a chapter is entered again.
  currentChapter = -1;
  showPosition();
}

void HoSceneStrategyGuide::gotoPage(int chapter, int page) {
  if (chapter < 0 || chapter >= chapters.count) return;
  if (page < 0 || page >= chapters.data[chapter]->pages.count) page = 0;
  currentChapter = chapter;
  currentPage = page;
  showPosition();
}

HoScene* createHoSceneStrategyGuide(EContent* content) { return new HoSceneStrategyGuide(content); }
