// The hidden-object record of a scene element (declaration of what the save document calls; defined
// with the hidden-object scenes).
#pragma once

#include "script/HoWeakLink.h"

class HoSaveDocument;

class HoSceneElementHoInfo {
 public:
  // Writes or reads the record's state under the document's current node.
  bool serializeXml(HoSaveDocument* document) HO_WEAK_LINK;
};
