// One profile slot: the profile's display name and the script variables that belong to the player
// profile, saved with the profile in either save form.
#pragma once

#include "SceneObjects/ESceneKeyPool.h"
#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "core/EValue.h"
#include "core/HoScriptVariable.h"

class HoSaveDocument;
class HoSaveStream;

class HoProfileVariables {
 public:
  HoProfileVariables();
  ~HoProfileVariables();
  HoProfileVariables(const HoProfileVariables&) = delete;
  HoProfileVariables& operator=(const HoProfileVariables&) = delete;

  // The slot's variable of that name (interned), created on first use; never null for a name. A name
  // ending in '_' and two digits is also that element of the array variable named without the suffix.
  HoScriptVariable* findOrCreate(const char* name);
  // The name and every value become none; the variables stay.
  void resetValues();
  // Both directions, by the document's mode; true.
  bool serializeXml(HoSaveDocument* document);
  // Both directions, by the stream's mode; false when an item fails (also while writing, so that a
  // failed save never replaces a good one) or the stream is damaged.
  bool serializeBinary(HoSaveStream* stream);

  EValueBlockPool valuePool;  // the values of this record's variables
  EValue* profileName;        // a text value, or none
  ENamedArray<HoScriptVariable*> variables;

 private:
  // Records made while there is no application to take them from.
  EProducer<HoScriptVariable> ownVariables;
};
