/*
 * Builds one bubble figure from its template element and caches the template's four flags as
 * booleans. A figure without a template keeps every flag false and only its kind.
 */
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"

#include "minigames/HoMiniGameSupport.h"

HoSceneBubbleShooter::Figure::Figure(HoSceneBubbleShooter* scene, ESceneElement* templateElement, int kindIndex)
    : HoFigure(scene, templateElement, nullptr), owner(scene), kind(kindIndex) {
  if (!templateElement) return;
  god = templateNumber(templateElement, owner->names.god) != 0;
  nodrop = templateNumber(templateElement, owner->names.nodrop) != 0;
  nosticky = templateNumber(templateElement, owner->names.nosticky) != 0;
  square = templateNumber(templateElement, owner->names.square) != 0;
}
