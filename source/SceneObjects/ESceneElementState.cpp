/*
 * Keeps one table of an element's saved fields and the two routines that move them through a
 * binary save stream or an XML save document. Each row gives its XML key, its encoding, the binary
 * version that added it and a function returning the field's address, so each format has one
 * switch that handles every row. Both routines mark the element changed and take a RestoredLinks
 * snapshot before the transfer. When reading with resolving set, they call its apply afterwards to
 * rebuild the parent name and value, restart particles and borrow a picture again. The property
 * bag goes only to XML, as one ElementProperty node per named value.
 */
#include "SceneObjects/ESceneElementState.h"

#include <cstring>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"

namespace {

using K = EElementStateKind;
using E = ESceneElement;

// Every field function starts null. Each helper sets only the one its kind uses, so the save
// routines call exactly the pointer matching the row's kind.
constexpr ESceneElementStateRow row(const char* key, K kind, int since = 0) {
  return ESceneElementStateRow{key, kind, since, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}
constexpr ESceneElementStateRow intRow(const char* key, EElementStateField<int32_t> field) {
  ESceneElementStateRow r = row(key, K::Int);
  r.intField = field;
  return r;
}
constexpr ESceneElementStateRow floatRow(const char* key, EElementStateField<float> field, int since = 0,
                                        bool colour = false) {
  ESceneElementStateRow r = row(key, K::Float, since);
  r.floatField = field;
  r.withForcedColour = colour;
  return r;
}
// Flag and Char both hold one byte and differ only in how XML writes them, so the kind is passed
// in.
constexpr ESceneElementStateRow byteRow(const char* key, K kind, EElementStateField<uint8_t> field, int since = 0) {
  ESceneElementStateRow r = row(key, kind, since);
  r.byteField = field;
  return r;
}
constexpr ESceneElementStateRow valueRow(const char* key, EElementStateField<EValue> field, int since = 0) {
  ESceneElementStateRow r = row(key, K::Value, since);
  r.valueField = field;
  return r;
}
constexpr ESceneElementStateRow elementRow(const char* key, EElementStateField<ESceneElement*> field, int since = 0) {
  ESceneElementStateRow r = row(key, K::ElementRef, since);
  r.elementField = field;
  return r;
}

// The row of the element the running particle instance is placed on has no field of its own.
constexpr const char kParticlesKey[] = "ParticlesElement";

// The row order is the field order of a binary stream and the entry order written to XML, so
// moving a row changes the binary layout. A row whose sinceVersion is above a stream's version is
// skipped wherever it stands. The XML reader's bit set allows at most 64 rows.
const ESceneElementStateRow kRows[] = {
    intRow("_AnimateFromTime", &elementField<&E::fromTime>),
    intRow("_AnimateToTime", &elementField<&E::toTime>),
    row("ELEMENT_PROPERTIES", K::Properties),
    floatRow("_AnimateSpeed", &elementField<&E::speed>, 25),
    floatRow("_CurrentTime", &elementField<&E::currentTime>, 25),
    byteRow("_IsAnimateActive", K::Flag, &elementField<&E::animateActive>, 25),
    byteRow("_AnimateIsEffect", K::Flag, &elementField<&E::animateIsEffect>, 25),
    byteRow("_HasForcedPosition", K::Flag, &elementField<&E::forces, &EElementForces::position>),
    floatRow("_ForcedX", &elementField<&E::forced, &EElementForcedValues::x>),
    floatRow("_ForcedY", &elementField<&E::forced, &EElementForcedValues::y>),
    byteRow("_HasForcedZ", K::Flag, &elementField<&E::forces, &EElementForces::z>),
    byteRow("_HasForcedRGBA", K::Flag, &elementField<&E::forces, &EElementForces::colour>),
    floatRow("_ForcedR", &elementField<&E::forced, &EElementForcedValues::r>, 36, true),
    floatRow("_ForcedG", &elementField<&E::forced, &EElementForcedValues::g>, 36, true),
    floatRow("_ForcedB", &elementField<&E::forced, &EElementForcedValues::b>, 36, true),
    floatRow("_ForcedA", &elementField<&E::forced, &EElementForcedValues::a>, 36, true),
    floatRow("_ForcedZ", &elementField<&E::forced, &EElementForcedValues::z>),
    byteRow("_HasForcedAngle", K::Flag, &elementField<&E::forces, &EElementForces::angle>),
    floatRow("_ForcedAngle", &elementField<&E::forced, &EElementForcedValues::angle>),
    floatRow("_CustomAlpha", &elementField<&E::customAlpha>),
    elementRow("_Parent", &elementField<&E::parent>, 29),
    byteRow("_IsVisible", K::Flag, &elementField<&E::visible>),
    valueRow("_IsActiveVar", &elementField<&E::active>),
    valueRow("_IsProActiveVar", &elementField<&E::proActive>),
    byteRow("_IsLookable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::lookable>),
    byteRow("_IsPickable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::pickable>),
    byteRow("_IsGotoable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::gotoable>),
    byteRow("_IsMovable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::movable>),
    elementRow("_ForcedBounder", &elementField<&E::forcedBounder>),
    byteRow("_MovingType", K::Char, &elementField<&E::movingType>),
    byteRow("_IsRotatable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::rotatable>),
    byteRow("_IsClickable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::clickable>),
    byteRow("_IsSlidable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::slidable>),
    byteRow("_IsTakeable", K::Flag, &elementField<&E::behaviour, &EElementBehaviour::takeable>, 34),
    byteRow("_PointerIndex", K::Char, &elementField<&E::pointerIndex>),
    valueRow("_NoHintVar", &elementField<&E::noHint>, 23),
    row(kParticlesKey, K::ElementRef),
    elementRow("_ImageElement", &elementField<&E::imageElement>),
    [] {
      // The sound row is built inline because no helper makes a Sound row.
      ESceneElementStateRow r = row("_HoverSound", K::Sound);
      r.soundField = &elementField<&E::hover, &EElementHoverSound::sound>;
      return r;
    }(),
    floatRow("_HoverVolume", &elementField<&E::hover, &EElementHoverSound::volume>),
    valueRow("_CustomText", &elementField<&E::text>),
    valueRow("_TextKey", &elementField<&E::textKey>),
    valueRow("_TextColorR", &elementField<&E::textColorR>),
    valueRow("_TextColorG", &elementField<&E::textColorG>),
    valueRow("_TextColorB", &elementField<&E::textColorB>),
};

constexpr const char kPropertyEntry[] = "ElementProperty";
constexpr const char kPropertyName[] = "NamedValueName";
constexpr const char kPropertyValue[] = "NamedVal";

// The particle element is saved only while an instance runs; otherwise null is written.
ESceneElement* particlePlacing(ESceneElement* element) {
  if (!element->particleInstance) return nullptr;
  return element->getParticlePlacingElement();
  return element;
}

// The links that need live objects once a state is restored: the parent's name and value follow the
// parent, the particles restart on the element read, a borrowed picture is borrowed again. Made before
// the rows are transferred; `particles` is the particles row's own field.
class RestoredLinks {
 public:
  // When reading, particles starts null so the particles row can store the element read into it.
  // When writing, it holds the element to write. The parent and picture from before the transfer
  // are kept so that apply acts only on what the load changed.
  RestoredLinks(ESceneElement* element, bool writing)
      : particles(writing ? particlePlacing(element) : nullptr),
        m_element(element),
        m_parentBefore(element->parent),
        m_imageBefore(element->imageElement) {}

  void apply() {
    ESceneElement* e = m_element;
    // Only a parent changed by the load rewrites parentName and parentValue; for example, reading
    // a null parent clears both.
    if (e->parent != m_parentBefore) {
      e->parentName = e->parent ? e->parent->name : nullptr;
      if (e->parent)
        e->parentValue.setPointer(EValueKind::Element, e->parent);
      else
        e->parentValue.clear();
    }
    // The particles are restarted on the element read from the particles row.
    if (particles) e->restartParticles(particles);
    // A picture borrowed from another element replaces the renderable. The element's own
    // renderable is saved only once, so borrowing again does not overwrite it with a borrowed one,
    // and a borrow that did not change is skipped.
    if (e->imageElement && e->imageElement != e && (!e->savedRenderable || e->imageElement != m_imageBefore)) {
      if (!e->savedRenderable) e->savedRenderable = e->renderable;
      e->renderable = e->imageElement->renderable;
    }
  }

  ESceneElement* particles;

 private:
  ESceneElement* m_element;
  ESceneElement* m_parentBefore;
  ESceneElement* m_imageBefore;
};

}  // namespace

const ESceneElementStateRow* elementStateRows(int* count) {
  *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

bool elementStateRowInBinary(const ESceneElementStateRow& r, int version, bool colour) {
  // Properties never go to a binary stream, and a row newer than the stream is absent, e.g.
  // _Parent (29) is skipped in a version-25 stream. Colour rows are present only when the
  // forced-colour flag is set.
  if (r.kind == K::Properties || version < r.sinceVersion) return false;
  return !r.withForcedColour || colour;
}

bool ESceneElement::serializeBinary(HoSaveStream* stream) {
  // changed is set even for streams too old to hold state.
  changed = 1;
  // Streams below version 10 return true and leave the element as it is.
  if (stream->version < kElementStateFirstVersion) return true;
  RestoredLinks links(this, stream->writing);
  int count = 0;
  const ESceneElementStateRow* rows = elementStateRows(&count);
  for (int i = 0; i < count; i++) {
    const ESceneElementStateRow& r = rows[i];
    // forces.colour is read again for each row. When reading, the _HasForcedRGBA byte just read
    // therefore decides whether the four colour floats that follow it are read.
    if (!elementStateRowInBinary(r, stream->version, forces.colour != 0)) continue;
    bool ok = true;
    switch (r.kind) {
      case K::Int: ok = stream->serializeInt(r.intField(this)); break;
      case K::Float: ok = stream->serializeFloat(r.floatField(this)); break;
      case K::Flag:
      case K::Char: ok = stream->serializeByte(r.byteField(this)); break;
      case K::Value: ok = stream->serializeValue(r.valueField(this)); break;
      case K::ElementRef:
        // The particles row has no field function and goes through links.particles.
        ok = stream->serializeElementRef(r.elementField ? r.elementField(this) : &links.particles);
        break;
      case K::Sound: ok = stream->serializeSound(r.soundField(this)); break;
      case K::Properties: break;
    }
    // The first failed transfer returns false, so later fields stay unread and the links are not
    // applied.
    if (!ok) return false;
  }
  // The links are applied only when reading in the resolving pass.
  if (!stream->writing && stream->resolving) links.apply();
  return true;
}

bool ESceneElement::serializeXml(HoSaveDocument* document) {
  changed = 1;
  RestoredLinks links(this, document->writing);
  int count = 0;
  const ESceneElementStateRow* rows = elementStateRows(&count);
  auto transfer = [&](const ESceneElementStateRow& r) {
    switch (r.kind) {
      case K::Int: document->serializeInt(r.intField(this), r.key); break;
      case K::Float: document->serializeFloat(r.floatField(this), r.key); break;
      case K::Flag: document->serializeBool(r.byteField(this), r.key); break;
      case K::Char: document->serializeChar(r.byteField(this), r.key); break;
      case K::Value: document->serializeValue(r.valueField(this), r.key); break;
      case K::ElementRef:
        document->serializeElementRef(r.elementField ? r.elementField(this) : &links.particles, r.key);
        break;
      case K::Sound: document->serializeSound(r.soundField(this), r.key); break;
      case K::Properties: serializeXmlProperties(document); break;
    }
  };
  // When writing, each row becomes an entry named by its key; the property bag is wrapped in a
  // node of its own key.
  if (document->writing) {
    for (int i = 0; i < count; i++) {
      const ESceneElementStateRow& r = rows[i];
      if (r.withForcedColour && !forces.colour) continue;
      if (r.kind == K::Properties)
        document->node(r.key, [&] { transfer(r); });
      else
        transfer(r);
    }
    return true;
  }
  // Reading: the element's entries are walked once, each read by the row of its name (the first entry of
  // a name counts). Rows come in the order they were written, so the row after the last one found is
  // tried first.
  const pugi::xml_node entries = document->current();
  if (!entries) return true;
  // One bit per row: after the first entry of a key, later entries with the same key are ignored.
  uint64_t seen = 0;
  static_assert(sizeof kRows / sizeof kRows[0] <= 64, "one bit per row");
  int next = 0;
  for (pugi::xml_node entry = entries.first_child(); entry; entry = entry.next_sibling()) {
    const char* key = entry.name();
    int found = -1;
    // The search starts at next and wraps around, so entries in written order match on the first
    // compare. For example, after _AnimateToTime (row 1) it starts at ELEMENT_PROPERTIES (row 2).
    for (int k = 0; k < count && found < 0; k++) {
      const int i = (next + k) % count;
      if (std::strcmp(rows[i].key, key) == 0) found = i;
    }
    // Unknown keys and repeated keys are skipped.
    if (found < 0 || (seen >> found) & 1) continue;
    seen |= uint64_t{1} << found;
    next = found + 1;
    const ESceneElementStateRow& r = rows[found];
    // A colour entry read before _HasForcedRGBA is set is dropped, and its row still counts as
    // seen.
    if (r.withForcedColour && !forces.colour) continue;
    // Each row reads from its own entry; the element's node is restored after the walk so the
    // caller's position stays the same.
    document->setCurrent(entry);
    transfer(r);
  }
  document->setCurrent(entries);
  if (document->resolving) links.apply();
  return true;
}

void ESceneElement::serializeXmlProperties(HoSaveDocument* document) {
  if (document->writing) {
    for (int i = 0; i < properties.values.count; i++) {
      ENamedValue* named = properties.values.data[i];
      document->node(kPropertyEntry, [&] {
        const char* name = named->name;
        document->serializeString(&name, kPropertyName);
        document->serializeValue(&named->value, kPropertyValue);
      });
    }
    return;
  }
  // Properties are read only in the resolving pass, so a read without resolving leaves the bag
  // untouched.
  if (!document->resolving) return;
  const pugi::xml_node list = document->current();
  for (pugi::xml_node entry = list.child(kPropertyEntry); entry; entry = entry.next_sibling(kPropertyEntry)) {
    document->setCurrent(entry);
    const char* name = nullptr;
    document->keyed(kPropertyName, [&] { document->serializeString(&name); });
    // Entries without a name are skipped. A named entry is interned and created when it is
    // missing, and its value is read into it.
    if (!name) continue;
    ENamedValue* named = properties.get(HoApplication::intern(name), true);
    document->keyed(kPropertyValue, [&] { document->serializeValue(&named->value); });
  }
  // The list node becomes current again so the caller continues from where it was.
  document->setCurrent(list);
}
