// One entry of a hidden-object list (declaration of what the save document calls; defined with the
// hidden-object scenes).
#pragma once

#include "script/HoWeakLink.h"

class HoSaveDocument;

class HoSceneHOItem {
 public:
  // Writes or reads the entry's state under the document's current node.
  bool serializeXml(HoSaveDocument* document) HO_WEAK_LINK;
};
