// Handlers of the main command table, by family, and the helpers they share.
#pragma once

#include <string>

#include "core/EValue.h"
#include "script/HoScriptCommandDescription.h"

// Every handler and helper below takes the context and the command only by pointer, so these
// forward declarations are enough for this header.
class HoScriptContext;
class HoScriptCommand;
struct HoScriptCommandDescription;

// The main table (274 rows and its terminator).
extern HoScriptCommandDescription g_mainCommandTable[];
// A function is needed here rather than sizeof, because the table above is declared extern with no
// bound and its length cannot be seen from this header.
int mainCommandTableSize();
// Registers the main table at index 0 of the command registry, once per run.
void registerMainCommandTable();

// The comparison of the language: numbers equal within 0.0001, texts equal or different, identity for
// everything else. Only the operator's first character, and its second for "<=", ">=" and "<>", count.
bool compareOperands(const EValue* left, const EValue* op, const EValue* right);
// compareOperands over parameters first, first + 1 and first + 2 of a command.
bool compareValues(HoScriptContext* context, HoScriptCommand* command, int first);

// Parameters first to last (from 0) written one after another by their text form; absent ones and ones
// that resolve to nothing are skipped; with `blanks` a blank goes before each written value but the
// first position's. Cut at 4095 bytes.
void joinValuesAsText(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool blanks,
                      std::string& out);

// Control flow and arithmetic.
void cmdDo(HoScriptContext* context, HoScriptCommand* command);
void cmdIf(HoScriptContext* context, HoScriptCommand* command);
void cmdIf2(HoScriptContext* context, HoScriptCommand* command);
void cmdIf3(HoScriptContext* context, HoScriptCommand* command);
void cmdIf4(HoScriptContext* context, HoScriptCommand* command);
// cmdIf and cmdWhile are the generic handlers for the commands that specialiseComparisonCommand
// may swap for a dedicated one. This happens when the command is compiled with plain compared
// operands and a word operator. Any other if or while keeps these handlers.
void cmdWhile(HoScriptContext* context, HoScriptCommand* command);
void cmdFor(HoScriptContext* context, HoScriptCommand* command);
void cmdForEach(HoScriptContext* context, HoScriptCommand* command);
void cmdCall(HoScriptContext* context, HoScriptCommand* command);
void cmdSet(HoScriptContext* context, HoScriptCommand* command);
void cmdAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdSub(HoScriptContext* context, HoScriptCommand* command);
// Set, add, sub and mul are the generic handlers that specialiseNumberCommand may replace for a
// compiled command whose operands are plain. When any operand is not plain, the generic handler
// stays.
void cmdMul(HoScriptContext* context, HoScriptCommand* command);
// The handler picked for a compiled set, add, sub or mul whose operands are plain; null for another.
HoScriptHandler specialiseNumberCommand(const HoScriptCommand* command);
// The handler picked for a compiled if or while whose compared operands are plain and whose operator is a
// word; null for another.
HoScriptHandler specialiseComparisonCommand(const HoScriptCommand* command);
// Division and modulo are not in the set that specialiseNumberCommand covers, so for a compiled
// div or modulo it returns null and the generic handler is kept.
void cmdDiv(HoScriptContext* context, HoScriptCommand* command);
void cmdModulo(HoScriptContext* context, HoScriptCommand* command);
void cmdAbs(HoScriptContext* context, HoScriptCommand* command);
void cmdSqrt(HoScriptContext* context, HoScriptCommand* command);
void cmdPow(HoScriptContext* context, HoScriptCommand* command);
void cmdSin(HoScriptContext* context, HoScriptCommand* command);
void cmdCos(HoScriptContext* context, HoScriptCommand* command);
void cmdAtan(HoScriptContext* context, HoScriptCommand* command);
void cmdFloor(HoScriptContext* context, HoScriptCommand* command);
void cmdSetInt(HoScriptContext* context, HoScriptCommand* command);
void cmdSetRandom(HoScriptContext* context, HoScriptCommand* command);
void cmdMath(HoScriptContext* context, HoScriptCommand* command);
void cmdTextToNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdShuffleArray(HoScriptContext* context, HoScriptCommand* command);
void cmdShuffleArrayA(HoScriptContext* context, HoScriptCommand* command);

// Content and system commands.
void cmdQuit(HoScriptContext* context, HoScriptCommand* command);
void cmdRestart(HoScriptContext* context, HoScriptCommand* command);
void cmdSurvey(HoScriptContext* context, HoScriptCommand* command);
void cmdOpenLink(HoScriptContext* context, HoScriptCommand* command);
void cmdChangeContent(HoScriptContext* context, HoScriptCommand* command);
void cmdGenerateContent(HoScriptContext* context, HoScriptCommand* command);
void cmdPushContent(HoScriptContext* context, HoScriptCommand* command);
void cmdPopContent(HoScriptContext* context, HoScriptCommand* command);
void cmdScreenshoot(HoScriptContext* context, HoScriptCommand* command);
void cmdSaveWallpapers(HoScriptContext* context, HoScriptCommand* command);
void cmdSaveSoundtrack(HoScriptContext* context, HoScriptCommand* command);
void cmdHash(HoScriptContext* context, HoScriptCommand* command);
// The folder of the collector's-edition extras: "<documents>/<safe game name>CE".
std::string collectorsEditionFolder();
// A name made of game data may become a file name: not empty, no '/', '\\' or "..".
bool isSafeFileName(const char* name);
// "<folder>/<content>_<scene>_<ms>.png" when named, else "<folder>/screenshoot_<ms>.png".
std::string screenshotFileName(const char* folder, bool named, const char* contentName, const char* sceneName,
                               int milliseconds);
// "<prefix>_wallpaper0<number>_<resolution>.jpg"; empty for number 0 or a resolution index outside 1..6.
std::string wallpaperFileName(const char* prefix, int number, int resolution);

// Element display.
void cmdPrint(HoScriptContext* context, HoScriptCommand* command);

// Element display (besides print).
void cmdMsg(HoScriptContext* context, HoScriptCommand* command);
void cmdMsgTop(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalText(HoScriptContext* context, HoScriptCommand* command);
void cmdSetText(HoScriptContext* context, HoScriptCommand* command);
void cmdIsVisible(HoScriptContext* context, HoScriptCommand* command);
void cmdShow(HoScriptContext* context, HoScriptCommand* command);
void cmdHide(HoScriptContext* context, HoScriptCommand* command);
void cmdMove(HoScriptContext* context, HoScriptCommand* command);
void cmdSetZ(HoScriptContext* context, HoScriptCommand* command);
void cmdRgba(HoScriptContext* context, HoScriptCommand* command);
void cmdRotate(HoScriptContext* context, HoScriptCommand* command);
void cmdBlend(HoScriptContext* context, HoScriptCommand* command);
void cmdSetTooltip(HoScriptContext* context, HoScriptCommand* command);
void cmdSetFont(HoScriptContext* context, HoScriptCommand* command);
void cmdSetInputText(HoScriptContext* context, HoScriptCommand* command);
void cmdSetImage(HoScriptContext* context, HoScriptCommand* command);
void cmdParticles(HoScriptContext* context, HoScriptCommand* command);
void cmdEmit(HoScriptContext* context, HoScriptCommand* command);
void cmdPreEmit(HoScriptContext* context, HoScriptCommand* command);
void cmdSetParent(HoScriptContext* context, HoScriptCommand* command);
void cmdLinkElement(HoScriptContext* context, HoScriptCommand* command);
void cmdUnlinkElement(HoScriptContext* context, HoScriptCommand* command);
void cmdGroupAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdGroupRemove(HoScriptContext* context, HoScriptCommand* command);

// Animation, signals and waits.
void cmdAfter(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterFx(HoScriptContext* context, HoScriptCommand* command);
void cmdAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdAnimateFx(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterAnimateFx(HoScriptContext* context, HoScriptCommand* command);
void cmdBezierAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdBezierAnimateFx(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeIn(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeInFx(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeOut(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeOutFx(HoScriptContext* context, HoScriptCommand* command);
void cmdInvert(HoScriptContext* context, HoScriptCommand* command);
void cmdInvertFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEvent(HoScriptContext* context, HoScriptCommand* command);
void cmdSignal(HoScriptContext* context, HoScriptCommand* command);
void cmdWait(HoScriptContext* context, HoScriptCommand* command);
void cmdAbort(HoScriptContext* context, HoScriptCommand* command);

// Element events, "on", "execute_immediately" and the platform questions.
void cmdOnHint(HoScriptContext* context, HoScriptCommand* command);
void cmdOnLook(HoScriptContext* context, HoScriptCommand* command);
void cmdOnPick(HoScriptContext* context, HoScriptCommand* command);
void cmdOnUse(HoScriptContext* context, HoScriptCommand* command);
void cmdOnDummyUse(HoScriptContext* context, HoScriptCommand* command);
void cmdOnGoto(HoScriptContext* context, HoScriptCommand* command);
void cmdOnStartMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnEndMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnHover(HoScriptContext* context, HoScriptCommand* command);
void cmdOnHovering(HoScriptContext* context, HoScriptCommand* command);
void cmdOnMouseOut(HoScriptContext* context, HoScriptCommand* command);
void cmdOnMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnRotate(HoScriptContext* context, HoScriptCommand* command);
void cmdOnClick(HoScriptContext* context, HoScriptCommand* command);
void cmdOnPressed(HoScriptContext* context, HoScriptCommand* command);
void cmdOnReleased(HoScriptContext* context, HoScriptCommand* command);
void cmdOnSlide(HoScriptContext* context, HoScriptCommand* command);
void cmdOn(HoScriptContext* context, HoScriptCommand* command);
void cmdExecuteImmediately(HoScriptContext* context, HoScriptCommand* command);
void cmdZqjRate(HoScriptContext* context, HoScriptCommand* command);
void cmdZqjTellFriend(HoScriptContext* context, HoScriptCommand* command);
void cmdIosNetworkState(HoScriptContext* context, HoScriptCommand* command);

// Drawing and rendering.
void cmdDrawInit(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawRestore(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawEraser(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawTotalAlpha(HoScriptContext* context, HoScriptCommand* command);
void cmdRender(HoScriptContext* context, HoScriptCommand* command);
void cmdSetSpriteAnimation(HoScriptContext* context, HoScriptCommand* command);

// Skeletal animation.
void cmdSpAnimate(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation queues setAnimation, setMix, mixAll, showSlot and showParentSlot as
// SpineDeferredCommand kinds while its skeleton is not loaded. A setMix given before loading
// answers true. Once loaded, setMix answers false even when it does set the mix.
void cmdSpSetMix(HoScriptContext* context, HoScriptCommand* command);
void cmdSpSetSkin(HoScriptContext* context, HoScriptCommand* command);
void cmdSpMixAll(HoScriptContext* context, HoScriptCommand* command);
void cmdSpShowSlot(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation::showParentSlot takes a flag meaning hide, the opposite sense of showSlot's
// visible flag. It also reaches the slots below bones of that name.
void cmdSpShowParentSlot(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation::rotateSlot takes its angle in degrees, as the skeleton's own angle field is.
void cmdSpRotateSlot(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation::setSpeed takes a time scale for the animation state.
void cmdSpSetSpeed(HoScriptContext* context, HoScriptCommand* command);
void cmdSpSeek(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation keeps a list of closures for the end of an animation, a single function for
// completed loops, and a map of functions by event name. clearCallbacks drops them, and pending
// closures are deleted without being run.
void cmdSpAfterAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdSpAfterLoop(HoScriptContext* context, HoScriptCommand* command);
void cmdSpAfterEvent(HoScriptContext* context, HoScriptCommand* command);
// An attached element follows the bone of whatever slot stands at the draw-order positions of the
// named slot, not the slot by identity. detachElement stops the following.
void cmdSpAttachElement(HoScriptContext* context, HoScriptCommand* command);
void cmdSpDetachElement(HoScriptContext* context, HoScriptCommand* command);
// SpineAnimation::loadSkeleton answers false when the files cannot be read or the data has no
// animation or no skin. Otherwise it leaves the skeleton in the setup pose with its first skin.
void cmdSpLoad(HoScriptContext* context, HoScriptCommand* command);
void cmdSpUnload(HoScriptContext* context, HoScriptCommand* command);
void cmdSpCopyAnimation(HoScriptContext* context, HoScriptCommand* command);

// Effects, ghost and hover effects.
void cmdEffectMove(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotate(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotateTo(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotateAround(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectExplode(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectChangePage(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectBlackHole(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectBrush(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectTick(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectStretch(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRope(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectSand(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGradient(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectWobble(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectWobbleOnce(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectFinishOnElement(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectFinish(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRemove(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostIn(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostOut(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostInFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostOutFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverIn(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverOut(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverInFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverOutFx(HoScriptContext* context, HoScriptCommand* command);

// Objects, stores and time.
void cmdNewObject(HoScriptContext* context, HoScriptCommand* command);
void cmdResetObj(HoScriptContext* context, HoScriptCommand* command);
void cmdObjToStore(HoScriptContext* context, HoScriptCommand* command);
void cmdStoreToObj(HoScriptContext* context, HoScriptCommand* command);
void cmdDump(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimestamp(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimeSec(HoScriptContext* context, HoScriptCommand* command);

// Conditional and geometric queries.
void cmdIfTask(HoScriptContext* context, HoScriptCommand* command);
void cmdIfElement(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSound(HoScriptContext* context, HoScriptCommand* command);
void cmdIfScene(HoScriptContext* context, HoScriptCommand* command);
void cmdIfFunction(HoScriptContext* context, HoScriptCommand* command);
void cmdIfArray(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSignal(HoScriptContext* context, HoScriptCommand* command);
void cmdIfGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdIfNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdIfParticle(HoScriptContext* context, HoScriptCommand* command);
void cmdIfVideo(HoScriptContext* context, HoScriptCommand* command);
void cmdIfType(HoScriptContext* context, HoScriptCommand* command);
void cmdInElement(HoScriptContext* context, HoScriptCommand* command);
void cmdIsCollided(HoScriptContext* context, HoScriptCommand* command);
void cmdInRadius(HoScriptContext* context, HoScriptCommand* command);
void cmdGetDistance(HoScriptContext* context, HoScriptCommand* command);
void cmdGetAtAngle(HoScriptContext* context, HoScriptCommand* command);
void cmdLinesIntersect(HoScriptContext* context, HoScriptCommand* command);
void cmdCamTransform(HoScriptContext* context, HoScriptCommand* command);

// Texts, arrays and values.
void cmdTextWidth(HoScriptContext* context, HoScriptCommand* command);
void cmdStringSlice(HoScriptContext* context, HoScriptCommand* command);
void cmdStringSplit(HoScriptContext* context, HoScriptCommand* command);
void cmdStringContains(HoScriptContext* context, HoScriptCommand* command);
void cmdTextToGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdElementsByName(HoScriptContext* context, HoScriptCommand* command);
void cmdCountArray(HoScriptContext* context, HoScriptCommand* command);
void cmdSortArray(HoScriptContext* context, HoScriptCommand* command);
void cmdMapArray(HoScriptContext* context, HoScriptCommand* command);
void cmdGetType(HoScriptContext* context, HoScriptCommand* command);
void cmdGetScene(HoScriptContext* context, HoScriptCommand* command);
void cmdGetSceneState(HoScriptContext* context, HoScriptCommand* command);
void cmdGetPickedElement(HoScriptContext* context, HoScriptCommand* command);
void cmdClearFocus(HoScriptContext* context, HoScriptCommand* command);
void cmdEmitStop(HoScriptContext* context, HoScriptCommand* command);

// Sound and video.
void cmdSound(HoScriptContext* context, HoScriptCommand* command);
void cmdMusic(HoScriptContext* context, HoScriptCommand* command);
void cmdHoverSound(HoScriptContext* context, HoScriptCommand* command);
void cmdControlSound(HoScriptContext* context, HoScriptCommand* command);
void cmdPauseAllVoice(HoScriptContext* context, HoScriptCommand* command);
void cmdPauseSounds(HoScriptContext* context, HoScriptCommand* command);
void cmdAmbientalSounds(HoScriptContext* context, HoScriptCommand* command);
void cmdVideo(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoSeek(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoPlay(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoPause(HoScriptContext* context, HoScriptCommand* command);

// Inventory, navigation and tasks.
void cmdPick(HoScriptContext* context, HoScriptCommand* command);
void cmdUse(HoScriptContext* context, HoScriptCommand* command);
void cmdUntake(HoScriptContext* context, HoScriptCommand* command);
void cmdInventoryState(HoScriptContext* context, HoScriptCommand* command);
void cmdGoto(HoScriptContext* context, HoScriptCommand* command);
void cmdGotoClean(HoScriptContext* context, HoScriptCommand* command);
void cmdDisable(HoScriptContext* context, HoScriptCommand* command);
void cmdEnable(HoScriptContext* context, HoScriptCommand* command);
void cmdComplete(HoScriptContext* context, HoScriptCommand* command);
void cmdTmpDisableAllTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdTmpDisableAllActions(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledActions(HoScriptContext* context, HoScriptCommand* command);
void cmdTaskAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTasksForScene(HoScriptContext* context, HoScriptCommand* command);
void cmdCheckLocationTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdOpen(HoScriptContext* context, HoScriptCommand* command);
void cmdOpenTransparent(HoScriptContext* context, HoScriptCommand* command);
void cmdClose(HoScriptContext* context, HoScriptCommand* command);
void cmdCloseAllScenes(HoScriptContext* context, HoScriptCommand* command);
void cmdCloneElement(HoScriptContext* context, HoScriptCommand* command);
void cmdForceInheritZ(HoScriptContext* context, HoScriptCommand* command);

// The untangle puzzle.
void cmdNewUntangleString(HoScriptContext* context, HoScriptCommand* command);
void cmdClearUntangleStrings(HoScriptContext* context, HoScriptCommand* command);
