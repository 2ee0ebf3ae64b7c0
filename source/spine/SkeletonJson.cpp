/*
 * Reads a skeleton's JSON text into SkeletonData. readSkeletonData first builds an ordered
 * document with DocumentBuilder, which keeps repeated member names. Reader then walks the sections
 * in a fixed order: bones, ik, slots, skins, events, animations, because later sections look up
 * names that earlier ones added. Each Reader step stores one message in the shared error string
 * and returns false, and the first failure ends the read and discards the partly built data.
 * Attachments come from an AttachmentLoader, the atlas-backed one by default, and positions and
 * lengths are multiplied by the scale as they are read.
 */
#include "spine/SkeletonJson.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "spine/Atlas.h"
#include "spine/SkeletonData.h"

namespace skel {
namespace {

using Json = nlohmann::ordered_json;

// The most influences one vertex of a weighted mesh may have.
constexpr int kMaxVertexBones = 64;
// The slot indexes all draw-order keys of a skeleton may hold (each key with offsets holds one per slot).
constexpr size_t kMaxDrawOrderEntries = size_t(1) << 22;

// An event's whole number: the (finite) float truncated, beyond the int range the nearest end.
int wholeOf(float value) {
  // 2147483648.0f is exactly 2^31, so values at or beyond either end are caught before a
  // conversion the int range could not hold; 3e9 gives INT_MAX, and -7.9 truncates to -7.
  if (value <= -2147483648.0f) return INT_MIN;
  if (value >= 2147483648.0f) return INT_MAX;
  return static_cast<int>(value);
}

class Reader {
 public:
  // `error` must outlive the reader, since every failure writes through it.
  Reader(AttachmentLoader* loader, float scale, std::string* error) : loader_(loader), scale_(scale), error_(error) {}

  // Always answers false, so a step can fail with one `return fail(...)`.
  bool fail(const std::string& what) {
    *error_ = what;
    return false;
  }

  // ---- Typed fields: absent takes the default, present of the wrong kind fails ----

  bool number(const Json& object, const char* key, float fallback, float* out, const std::string& where) {
    const auto found = object.find(key);
    // A JSON null counts as absent and takes the fallback.
    if (found == object.end() || found->is_null()) {
      *out = fallback;
      return true;
    }
    return toFloat(*found, out, where + ": '" + key + "'");
  }

  bool toFloat(const Json& value, float* out, const std::string& where) {
    if (!value.is_number()) return fail(where + " is not a number");
    const double number = value.get<double>();
    // Finite doubles beyond the float range, such as 1e39, are refused instead of turning into
    // infinity.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
      return fail(where + " is out of range");
    *out = static_cast<float>(number);
    return true;
  }

  // A whole number within min..max.
  bool toInt(const Json& value, int min, int max, int* out, const std::string& where) {
    float number;
    if (!toFloat(value, &number, where)) return false;
    // The checks are made on the float, so 2.5 is refused and 3.0 becomes 3.
    if (number != std::floor(number) || number < static_cast<float>(min) || number > static_cast<float>(max))
      return fail(where + " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    *out = static_cast<int>(number);
    return true;
  }

  bool boolean(const Json& object, const char* key, bool fallback, bool* out, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
      *out = fallback;
      return true;
    }
    // Only JSON true and false are accepted; 0 and 1 are refused.
    if (!found->is_boolean()) return fail(where + ": '" + key + "' is not true or false");
    *out = found->get<bool>();
    return true;
  }

  // Absent: false with *out untouched (the caller decides); present but not text: failure.
  bool text(const Json& object, const char* key, std::string* out, bool* present, const std::string& where) {
    *present = false;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return fail(where + ": '" + key + "' is not text");
    *out = found->get<std::string>();
    *present = true;
    return true;
  }

  bool requiredText(const Json& object, const char* key, std::string* out, const std::string& where) {
    bool present;
    if (!text(object, key, out, &present, where)) return false;
    if (!present) return fail(where + ": '" + key + "' is missing");
    return true;
  }

  // "rrggbbaa".
  bool colour(const Json& object, const char* key, Color* out, const std::string& where) {
    std::string hex;
    bool present;
    if (!text(object, key, &hex, &present, where)) return false;
    if (!present) return true;
    // Exactly eight characters, two hex digits per channel in the order red, green, blue, alpha.
    if (hex.size() != 8) return fail(where + ": colour '" + hex + "' is not 8 hex digits");
    float channels[4];
    for (int i = 0; i < 4; i++) {
      int value = 0;
      for (int j = 0; j < 2; j++) {
        const char c = hex[static_cast<size_t>(2 * i + j)];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return fail(where + ": colour '" + hex + "' is not 8 hex digits");
        value = value * 16 + digit;
      }
      // "ff000080" gives red 255 / 255 = 1 and alpha 128 / 255, about 0.502.
      channels[i] = static_cast<float>(value) / 255.0f;
    }
    *out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
  }

  // An array of numbers (each times `factor`).
  bool numbers(const Json& object, const char* key, std::vector<float>* out, float factor, const std::string& where) {
    // Cleared first, so an absent key leaves an empty list rather than earlier contents.
    out->clear();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_array()) return fail(where + ": '" + key + "' is not an array");
    out->reserve(found->size());
    for (const Json& value : *found) {
      float number;
      if (!toFloat(value, &number, where + ": '" + key + "' entry")) return false;
      out->push_back(number * factor);
    }
    return true;
  }

  // Null with *ok true means absent or null; null with *ok false means present with the wrong
  // kind. Callers test *ok before the pointer.
  const Json* member(const Json& object, const char* key, bool wantArray, const std::string& where, bool* ok) {
    *ok = true;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (wantArray ? !found->is_array() : !found->is_object()) {
      *ok = fail(where + ": '" + key + "' is not " + (wantArray ? "an array" : "an object"));
      return nullptr;
    }
    return &*found;
  }

  // ---- Sections ----

  bool read(const Json& root, SkeletonData* data) {
    if (!root.is_object()) return fail("the skeleton is not a JSON object");
    // The order matters: ik and slots look up bones, skins look up slots, and animations look up
    // bones, slots, constraints and events. && stops at the first failure.
    return bones(root, data) && ik(root, data) && slots(root, data) && skins(root, data) && events(root, data) &&
           animations(root, data);
  }

  bool bones(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* list = member(root, "bones", true, "skeleton", &ok);
    if (!ok) return false;
    // At least one bone is required.
    if (!list || list->empty()) return fail("skeleton has no bones");
    for (const Json& entry : *list) {
      const std::string where = "bone " + std::to_string(data->bones.size());
      if (!entry.is_object()) return fail(where + " is not an object");
      BoneData bone;
      bone.index = static_cast<int>(data->bones.size());
      if (!requiredText(entry, "name", &bone.name, where)) return false;
      const std::string named = "bone '" + bone.name + "'";
      // Duplicates are caught here, so the addBone below always succeeds and its answer is not
      // needed.
      if (data->findBone(bone.name) >= 0) return fail(named + " appears twice");
      std::string parent;
      bool hasParent;
      if (!text(entry, "parent", &parent, &hasParent, named)) return false;
      if (hasParent) {
        // A parent must appear earlier in the list, which gives the parents-first order that world
        // transforms are composed in.
        bone.parent = data->findBone(parent);
        if (bone.parent < 0) return fail(named + ": parent '" + parent + "' not found before it");
      }
      if (!number(entry, "length", 0, &bone.length, named) || !number(entry, "x", 0, &bone.x, named) ||
          !number(entry, "y", 0, &bone.y, named) || !number(entry, "rotation", 0, &bone.rotation, named) ||
          !number(entry, "scaleX", 1, &bone.scaleX, named) || !number(entry, "scaleY", 1, &bone.scaleY, named) ||
          !boolean(entry, "inheritScale", true, &bone.inheritScale, named) ||
          !boolean(entry, "inheritRotation", true, &bone.inheritRotation, named))
        return false;
      // Only lengths and positions are scaled; rotations and scale factors are not.
      bone.length *= scale_;
      bone.x *= scale_;
      bone.y *= scale_;
      data->addBone(std::move(bone));
    }
    return true;
  }

  bool boneNamed(const SkeletonData* data, const Json& value, int* out, const std::string& where) {
    if (!value.is_string()) return fail(where + " is not a bone name");
    *out = data->findBone(value.get<std::string>());
    if (*out < 0) return fail(where + ": bone '" + value.get<std::string>() + "' not found");
    return true;
  }

  bool ik(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* list = member(root, "ik", true, "skeleton", &ok);
    if (!ok || !list) return ok;
    for (const Json& entry : *list) {
      const std::string where = "ik constraint " + std::to_string(data->ikConstraints.size());
      if (!entry.is_object()) return fail(where + " is not an object");
      IkConstraintData constraint;
      if (!requiredText(entry, "name", &constraint.name, where)) return false;
      const std::string named = "ik constraint '" + constraint.name + "'";
      const Json* names = member(entry, "bones", true, named, &ok);
      if (!ok) return false;
      // One or two bones, which fits the runtime constraint's two bone pointers.
      if (!names || names->empty() || names->size() > 2) return fail(named + " needs one or two bones");
      for (const Json& name : *names) {
        int bone;
        if (!boneNamed(data, name, &bone, named)) return false;
        constraint.bones.push_back(bone);
      }
      // The second bone must be the first's direct child, because the two-bone solve places the
      // child's origin at the elbow.
      if (constraint.bones.size() == 2 &&
          data->bones[static_cast<size_t>(constraint.bones[1])].parent != constraint.bones[0])
        return fail(named + ": the second bone is not a child of the first");
      const auto target = entry.find("target");
      if (target == entry.end()) return fail(named + ": 'target' is missing");
      if (!boneNamed(data, *target, &constraint.target, named)) return false;
      // A bone that is its own target is refused.
      for (int bone : constraint.bones)
        if (bone == constraint.target) return fail(named + ": a bone is its own target");
      bool bendPositive;
      if (!number(entry, "mix", 1, &constraint.mix, named) ||
          !boolean(entry, "bendPositive", true, &bendPositive, named))
        return false;
      constraint.bendDirection = bendPositive ? 1 : -1;
      // Duplicate constraint names are caught by the add itself, which leaves the data unchanged.
      if (!data->addIkConstraint(std::move(constraint))) return fail(named + " appears twice");
    }
    return true;
  }

  bool slots(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* list = member(root, "slots", true, "skeleton", &ok);
    if (!ok || !list) return ok;
    for (const Json& entry : *list) {
      const std::string where = "slot " + std::to_string(data->slots.size());
      if (!entry.is_object()) return fail(where + " is not an object");
      SlotData slot;
      slot.index = static_cast<int>(data->slots.size());
      if (!requiredText(entry, "name", &slot.name, where)) return false;
      const std::string named = "slot '" + slot.name + "'";
      if (data->findSlot(slot.name) >= 0) return fail(named + " appears twice");
      const auto bone = entry.find("bone");
      if (bone == entry.end()) return fail(named + ": 'bone' is missing");
      if (!boneNamed(data, *bone, &slot.bone, named)) return false;
      bool present;
      // An absent "attachment" leaves attachmentName empty, which means the slot starts with no
      // attachment.
      if (!colour(entry, "color", &slot.color, named) ||
          !text(entry, "attachment", &slot.attachmentName, &present, named) ||
          !boolean(entry, "additive", false, &slot.additive, named))
        return false;
      data->addSlot(std::move(slot));
    }
    return true;
  }

  bool skins(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* map = member(root, "skins", false, "skeleton", &ok);
    if (!ok || !map) return ok;
    for (auto skinEntry = map->begin(); skinEntry != map->end(); ++skinEntry) {
      const std::string named = "skin '" + skinEntry.key() + "'";
      if (!skinEntry->is_object()) return fail(named + " is not an object");
      // DocumentBuilder keeps a repeated skin name as a second member, so the repeat is found
      // here.
      if (data->findSkin(skinEntry.key())) return fail(named + " appears twice");
      auto skin = std::make_unique<Skin>(skinEntry.key());
      for (auto slotEntry = skinEntry->begin(); slotEntry != skinEntry->end(); ++slotEntry) {
        const int slot = data->findSlot(slotEntry.key());
        // The slot is looked up before its value's kind is checked, so an unknown slot is reported
        // first.
        if (slot < 0) return fail(named + ": slot '" + slotEntry.key() + "' not found");
        if (!slotEntry->is_object()) return fail(named + ": slot '" + slotEntry.key() + "' is not an object");
        for (auto attachmentEntry = slotEntry->begin(); attachmentEntry != slotEntry->end(); ++attachmentEntry) {
          std::unique_ptr<Attachment> attachment;
          if (!readAttachment(data, attachmentEntry.key(), *attachmentEntry,
                              named + ", attachment '" + attachmentEntry.key() + "'", &attachment))
            return false;
          // A name repeated within one slot replaces the earlier attachment, because Skin::add
          // overwrites.
          skin->add(slot, std::move(attachment));
        }
      }
      data->addSkin(std::move(skin));
    }
    return true;
  }

  // Reads a mesh's triangle indexes, hull length and size, shared by both mesh kinds; the vertex
  // count comes from the texture coordinates.
  bool triangles(const Json& entry, int vertexCount, MeshBase* mesh, const std::string& where) {
    bool ok;
    const Json* list = member(entry, "triangles", true, where, &ok);
    if (!ok) return false;
    mesh->triangles.clear();
    if (list) {
      if (list->size() % 3 != 0) return fail(where + ": the triangle indexes are not a multiple of 3");
      mesh->triangles.reserve(list->size());
      for (const Json& value : *list) {
        int index;
        // Each index must name a vertex: with 4 vertices only 0 to 3 pass, and with none every
        // index fails.
        if (!toInt(value, 0, vertexCount - 1, &index, where + ": triangle index")) return false;
        mesh->triangles.push_back(index);
      }
    }
    float hull;
    if (!number(entry, "hull", 0, &hull, where)) return false;
    // The hull is a whole count from 0 to the vertex count.
    if (hull < 0 || hull > static_cast<float>(vertexCount) || hull != std::floor(hull))
      return fail(where + ": 'hull' is not a vertex count");
    mesh->hullLength = static_cast<int>(hull);
    if (!number(entry, "width", 0, &mesh->width, where) || !number(entry, "height", 0, &mesh->height, where))
      return false;
    mesh->width *= scale_;
    mesh->height *= scale_;
    return true;
  }

  bool readAttachment(SkeletonData* data, const std::string& key, const Json& entry, const std::string& where,
                      std::unique_ptr<Attachment>* out) {
    if (!entry.is_object()) return fail(where + " is not an object");
    // Absent values default as follows: type "region", name the map key, and path the name, so a
    // bare entry looks up the region named by its key.
    std::string type = "region", name = key, path;
    bool present;
    if (!text(entry, "type", &type, &present, where) || !text(entry, "name", &name, &present, where)) return false;
    path = name;
    if (!text(entry, "path", &path, &present, where)) return false;
    AttachmentKind kind;
    if (type == "region") kind = AttachmentKind::Region;
    else if (type == "boundingbox") kind = AttachmentKind::BoundingBox;
    else if (type == "mesh") kind = AttachmentKind::Mesh;
    else if (type == "skinnedmesh") kind = AttachmentKind::SkinnedMesh;
    else return fail(where + ": unknown attachment type '" + type + "'");
    std::string loaderError;
    // The loader receives the key as the name and the path for its region lookup; an empty result
    // carries its reason in loaderError.
    std::unique_ptr<Attachment> attachment = loader_->newAttachment(kind, key, path, &loaderError);
    if (!attachment) return fail(where + ": " + loaderError);
    // The name is always the key, because skins and slots find attachments by the key.
    attachment->name = key;
    if (!colour(entry, "color", &attachment->color, where)) return false;

    switch (kind) {
      case AttachmentKind::Region: {
        auto* region = static_cast<RegionAttachment*>(attachment.get());
        if (!number(entry, "x", 0, &region->x, where) || !number(entry, "y", 0, &region->y, where) ||
            !number(entry, "scaleX", 1, &region->scaleX, where) || !number(entry, "scaleY", 1, &region->scaleY, where) ||
            !number(entry, "rotation", 0, &region->rotation, where) ||
            !number(entry, "width", 32, &region->width, where) || !number(entry, "height", 32, &region->height, where))
          return false;
        region->x *= scale_;
        region->y *= scale_;
        region->width *= scale_;
        region->height *= scale_;
        // Corners and texture coordinates are worked out only after every value is read and
        // scaled, from the region the loader attached.
        region->updateGeometry();
        break;
      }
      case AttachmentKind::BoundingBox: {
        auto* box = static_cast<BoundingBoxAttachment*>(attachment.get());
        if (!numbers(entry, "vertices", &box->vertices, scale_, where)) return false;
        if (box->vertices.size() % 2 != 0) return fail(where + ": odd number of vertex coordinates");
        break;
      }
      case AttachmentKind::Mesh: {
        auto* mesh = static_cast<MeshAttachment*>(attachment.get());
        if (!numbers(entry, "vertices", &mesh->vertices, scale_, where) ||
            !numbers(entry, "uvs", &mesh->regionUVs, 1, where))
          return false;
        // Positions must come in x, y pairs, one pair per texture coordinate pair.
        if (mesh->vertices.size() % 2 != 0 || mesh->regionUVs.size() != mesh->vertices.size())
          return fail(where + ": vertices and uvs do not pair up");
        if (!triangles(entry, mesh->vertexCount(), mesh, where)) return false;
        // Page coordinates are computed once the region-relative ones are set.
        mesh->updateUVs();
        break;
      }
      case AttachmentKind::SkinnedMesh: {
        auto* mesh = static_cast<SkinnedMeshAttachment*>(attachment.get());
        std::vector<float> raw;
        // The vertex array is read unscaled because it mixes counts, bone indexes and weights;
        // weightedVertices scales only the positions.
        if (!numbers(entry, "uvs", &mesh->regionUVs, 1, where) || !numbers(entry, "vertices", &raw, 1, where))
          return false;
        if (mesh->regionUVs.size() % 2 != 0) return fail(where + ": odd number of texture coordinates");
        // The vertex count comes from the texture coordinates, so the weight records are checked
        // against it.
        if (!weightedVertices(data, raw, mesh, where)) return false;
        if (!triangles(entry, mesh->vertexCount(), mesh, where)) return false;
        mesh->updateUVs();
        break;
      }
    }
    *out = std::move(attachment);
    return true;
  }

  // Per vertex: a bone count, then bone index, x, y, weight for each of its bones; exactly one record per
  // texture coordinate pair.
  bool weightedVertices(const SkeletonData* data, const std::vector<float>& raw, SkinnedMeshAttachment* mesh,
                        const std::string& where) {
    const int vertexCount = mesh->vertexCount();
    // The highest valid bone index; bones are complete before skins are read.
    const int boneLimit = static_cast<int>(data->bones.size()) - 1;
    size_t at = 0;
    for (int v = 0; v < vertexCount; v++) {
      if (at >= raw.size()) return fail(where + ": fewer weighted vertices than texture coordinates");
      const float countValue = raw[at++];
      // Each vertex has 1 to 64 influences, as a whole number.
      if (countValue != std::floor(countValue) || countValue < 1 || countValue > kMaxVertexBones)
        return fail(where + ": bad bone count of vertex " + std::to_string(v));
      const int count = static_cast<int>(countValue);
      // The earlier test keeps `at` within the array, so the subtraction cannot wrap. Example
      // record: 2, 0, 10, 5, 0.75, 3, -4, 2, 0.25 is two influences, bone 0 at (10, 5) with weight
      // 0.75 and bone 3 at (-4, 2) with weight 0.25.
      if (raw.size() - at < static_cast<size_t>(count) * 4) return fail(where + ": weighted vertices cut short");
      mesh->bones.push_back(count);
      for (int k = 0; k < count; k++) {
        const float boneValue = raw[at];
        if (boneValue != std::floor(boneValue) || boneValue < 0 || boneValue > static_cast<float>(boneLimit))
          return fail(where + ": bad bone index of vertex " + std::to_string(v));
        mesh->bones.push_back(static_cast<int>(boneValue));
        mesh->weights.push_back(raw[at + 1] * scale_);
        mesh->weights.push_back(raw[at + 2] * scale_);
        mesh->weights.push_back(raw[at + 3]);
        at += 4;
      }
    }
    // Floats left over after the last vertex are refused as well, so the array matches the texture
    // coordinates exactly.
    if (at != raw.size()) return fail(where + ": more weighted vertices than texture coordinates");
    return true;
  }

  bool events(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* map = member(root, "events", false, "skeleton", &ok);
    if (!ok || !map) return ok;
    for (auto entry = map->begin(); entry != map->end(); ++entry) {
      const std::string named = "event '" + entry.key() + "'";
      if (!entry->is_object()) return fail(named + " is not an object");
      // Repeated event names are kept by DocumentBuilder and refused here.
      if (data->findEvent(entry.key())) return fail(named + " appears twice");
      auto event = std::make_unique<EventData>();
      event->name = entry.key();
      float intValue;
      bool present;
      if (!number(*entry, "int", 0, &intValue, named) || !number(*entry, "float", 0, &event->floatValue, named) ||
          !text(*entry, "string", &event->stringValue, &present, named))
        return false;
      // The event's whole number is the float truncated toward zero and clamped to the int range.
      event->intValue = wholeOf(intValue);
      data->addEvent(std::move(event));
    }
    return true;
  }

  // ---- Animations ----

  // The keys of a timeline: an array of objects with non-decreasing times; each key's curve is read into
  // `curves` (when given) and `key` is called with its object.
  template <class KeyFunction>
  bool keys(const Json& list, std::vector<float>* times, Curves* curves, float* duration, const std::string& where,
            KeyFunction key) {
    // An empty key list is refused, so every timeline has at least one key.
    if (!list.is_array() || list.empty()) return fail(where + " is not an array of keys");
    times->clear();
    // One curve entry per key, before any key is read.
    if (curves) *curves = Curves(static_cast<int>(list.size()));
    int frame = 0;
    for (const Json& entry : list) {
      if (!entry.is_object()) return fail(where + ": a key is not an object");
      float time;
      if (!number(entry, "time", 0, &time, where)) return false;
      // Equal times are allowed; a negative time or a time earlier than the key before it is
      // refused.
      if (time < 0 || (!times->empty() && time < times->back())) return fail(where + ": key times go backwards");
      times->push_back(time);
      *duration = std::max(*duration, time);
      // The curve is read before the key's own values, so a bad curve fails before the key
      // function runs.
      if (curves && !curve(entry, frame, curves, where)) return false;
      if (!key(entry)) return false;
      frame++;
    }
    return true;
  }

  bool curve(const Json& entry, int frame, Curves* curves, const std::string& where) {
    const auto found = entry.find("curve");
    if (found == entry.end() || found->is_null()) return true;
    if (found->is_string()) {
      // "linear" needs no call and leaves the key's curve as Curves created it.
      if (*found == "stepped") curves->setStepped(frame);
      else if (*found != "linear") return fail(where + ": unknown curve '" + found->get<std::string>() + "'");
      return true;
    }
    if (!found->is_array() || found->size() != 4) return fail(where + ": a curve needs four numbers");
    float c[4];
    for (int i = 0; i < 4; i++)
      if (!toFloat((*found)[static_cast<size_t>(i)], &c[i], where + ": curve")) return false;
    // Four numbers give the key's Bezier curve, in the order they appear.
    curves->setBezier(frame, c[0], c[1], c[2], c[3]);
    return true;
  }

  bool animations(const Json& root, SkeletonData* data) {
    bool ok;
    const Json* map = member(root, "animations", false, "skeleton", &ok);
    if (!ok || !map) return ok;
    for (auto entry = map->begin(); entry != map->end(); ++entry) {
      const std::string named = "animation '" + entry.key() + "'";
      if (!entry->is_object()) return fail(named + " is not an object");
      // Repeated animation names are kept by DocumentBuilder and refused here.
      if (data->findAnimation(entry.key())) return fail(named + " appears twice");
      auto animation = std::make_unique<Animation>();
      animation->name = entry.key();
      // Timeline sections are read in this order, and the first failure stops the animation.
      if (!boneTimelines(*entry, data, animation.get(), named) || !slotTimelines(*entry, data, animation.get(), named) ||
          !ikTimelines(*entry, data, animation.get(), named) || !drawOrder(*entry, data, animation.get(), named) ||
          !eventKeys(*entry, data, animation.get(), named))
        return false;
      data->addAnimation(std::move(animation));
    }
    return true;
  }

  // An animation's section of timelines by bone or slot: each entry names one (found by `find`) and holds
  // its timelines by kind; `read` takes one timeline and answers 1 (read), 0 (failed) or -1 (unknown kind).
  template <class Find, class Read>
  bool timelineGroups(const Json& entry, const char* section, const char* what, const std::string& where, Find find,
                      Read read) {
    bool ok;
    const Json* map = member(entry, section, false, where, &ok);
    if (!ok || !map) return ok;
    for (auto group = map->begin(); group != map->end(); ++group) {
      // The owner is looked up before its value's kind is checked, so an unknown name is reported
      // first.
      const int index = find(group.key());
      const std::string named = where + ", " + what + " '" + group.key() + "'";
      if (index < 0) return fail(named + " not found");
      if (!group->is_object()) return fail(named + " is not an object");
      for (auto timeline = group->begin(); timeline != group->end(); ++timeline) {
        const int result = read(index, timeline.key(), *timeline, named + ", " + timeline.key());
        // -1 becomes the unknown-timeline message here, while 0 means the reader has already
        // stored its own.
        if (result < 0) return fail(named + ": unknown timeline '" + timeline.key() + "'");
        if (result == 0) return false;
      }
    }
    return true;
  }

  bool boneTimelines(const Json& entry, const SkeletonData* data, Animation* animation, const std::string& where) {
    auto find = [&](const std::string& name) { return data->findBone(name); };
    return timelineGroups(entry, "bones", "bone", where, find,
                          [&](int bone, const std::string& kind, const Json& list, const std::string& named) -> int {
      if (kind == "rotate") {
        auto timeline = std::make_unique<RotateTimeline>();
        timeline->bone = bone;
        if (!keys(list, &timeline->times, &timeline->curves, &animation->duration, named, [&](const Json& key) {
              float angle;
              if (!number(key, "angle", 0, &angle, named)) return false;
              timeline->angles.push_back(angle);
              return true;
            }))
          return 0;
        animation->timelines.push_back(std::move(timeline));
        return 1;
      }
      // Translate and scale share one timeline type, told apart by the constructor flag.
      if (kind != "translate" && kind != "scale") return -1;
      const bool isScale = kind == "scale";
      auto timeline = std::make_unique<TranslateTimeline>(isScale);
      timeline->bone = bone;
      // Scale keys default to 1 and are not multiplied by the read scale; translate keys default
      // to 0 and are.
      const float fallback = isScale ? 1.0f : 0.0f, factor = isScale ? 1.0f : scale_;
      if (!keys(list, &timeline->times, &timeline->curves, &animation->duration, named, [&](const Json& key) {
            float x, y;
            if (!number(key, "x", fallback, &x, named) || !number(key, "y", fallback, &y, named)) return false;
            timeline->values.push_back(x * factor);
            timeline->values.push_back(y * factor);
            return true;
          }))
        return 0;
      animation->timelines.push_back(std::move(timeline));
      return 1;
    });
  }

  bool slotTimelines(const Json& entry, const SkeletonData* data, Animation* animation, const std::string& where) {
    auto find = [&](const std::string& name) { return data->findSlot(name); };
    return timelineGroups(entry, "slots", "slot", where, find,
                          [&](int slot, const std::string& kind, const Json& list, const std::string& named) -> int {
      if (kind == "color") {
        auto timeline = std::make_unique<ColorTimeline>();
        timeline->slot = slot;
        if (!keys(list, &timeline->times, &timeline->curves, &animation->duration, named, [&](const Json& key) {
              Color c;
              // A colour key must carry a colour, because the colour reader accepts an absent one.
              if (key.find("color") == key.end()) return fail(named + ": a key has no colour");
              if (!colour(key, "color", &c, named)) return false;
              timeline->values.insert(timeline->values.end(), {c.r, c.g, c.b, c.a});
              return true;
            }))
          return 0;
        animation->timelines.push_back(std::move(timeline));
        return 1;
      }
      if (kind != "attachment") return -1;
      auto timeline = std::make_unique<AttachmentTimeline>();
      timeline->slot = slot;
      if (!keys(list, &timeline->times, nullptr, &animation->duration, named, [&](const Json& key) {
            std::string name;
            bool present;
            // A key without a name stores an empty string.
            if (!text(key, "name", &name, &present, named)) return false;
            timeline->names.push_back(name);
            return true;
          }))
        return 0;
      animation->timelines.push_back(std::move(timeline));
      return 1;
    });
  }

  bool ikTimelines(const Json& entry, const SkeletonData* data, Animation* animation, const std::string& where) {
    bool ok;
    const Json* map = member(entry, "ik", false, where, &ok);
    if (!ok || !map) return ok;
    for (auto ikEntry = map->begin(); ikEntry != map->end(); ++ikEntry) {
      const int constraint = data->findIkConstraint(ikEntry.key());
      const std::string named = where + ", ik constraint '" + ikEntry.key() + "'";
      if (constraint < 0) return fail(named + " not found");
      auto timeline = std::make_unique<IkTimeline>();
      timeline->constraint = constraint;
      // Each constraint's value is the key array itself, not a map of timeline kinds.
      if (!keys(*ikEntry, &timeline->times, &timeline->curves, &animation->duration, named, [&](const Json& key) {
            float mix;
            bool bendPositive;
            if (!number(key, "mix", 1, &mix, named) || !boolean(key, "bendPositive", true, &bendPositive, named))
              return false;
            timeline->mixes.push_back(mix);
            // bendPositive true becomes 1 and false becomes -1, as in the constraint data.
            timeline->bendDirections.push_back(bendPositive ? 1 : -1);
            return true;
          }))
        return false;
      animation->timelines.push_back(std::move(timeline));
    }
    return true;
  }

  bool drawOrder(const Json& entry, const SkeletonData* data, Animation* animation, const std::string& where) {
    const Json* list = nullptr;
    // Both spellings are accepted. Once one is found the other is not looked at, so when both are
    // present only "drawOrder" is read; a wrongly kinded "drawOrder" fails either way.
    for (const char* key : {"drawOrder", "draworder"}) {
      bool ok = true;
      if (!list) list = member(entry, key, true, where, &ok);
      if (!ok) return false;
    }
    if (!list) return true;
    const std::string named = where + ", draw order";
    auto timeline = std::make_unique<DrawOrderTimeline>();
    const int slotCount = static_cast<int>(data->slots.size());
    if (!keys(*list, &timeline->times, nullptr, &animation->duration, named, [&](const Json& key) {
          bool ok;
          // A key without offsets stores an empty order.
          const Json* offsets = member(key, "offsets", true, named, &ok);
          if (!ok) return false;
          std::vector<int> order;
          if (offsets) {
            // The count carries across every animation of this read, so many keys on a skeleton
            // with many slots cannot exceed 2^22 slot places in total.
            drawOrderEntries_ += static_cast<size_t>(slotCount);
            if (drawOrderEntries_ > kMaxDrawOrderEntries)
              return fail(named + ": more than " + std::to_string(kMaxDrawOrderEntries) + " slot places in draw-order keys");
            order.assign(static_cast<size_t>(slotCount), -1);
            std::vector<int> unchanged;
            int original = 0;
            for (const Json& offsetEntry : *offsets) {
              if (!offsetEntry.is_object()) return fail(named + ": an offset is not an object");
              std::string slotName;
              if (!requiredText(offsetEntry, "slot", &slotName, named)) return false;
              const int slot = data->findSlot(slotName);
              if (slot < 0) return fail(named + ": slot '" + slotName + "' not found");
              // Offsets must name slots in rising order, which also refuses the same slot twice.
              if (slot < original) return fail(named + ": offsets are not in slot order");
              int offset;
              const auto value = offsetEntry.find("offset");
              if (value == offsetEntry.end()) return fail(named + ": an offset has no 'offset'");
              // An offset moves a slot at most the slot count in either direction; the position
              // check below keeps it within the order.
              if (!toInt(*value, -slotCount, slotCount, &offset, named + ": offset")) return false;
              while (original < slot) unchanged.push_back(original++);
              const int position = original + offset;
              // Each position may be taken once; moving onto a place already assigned is refused.
              if (position < 0 || position >= slotCount || order[static_cast<size_t>(position)] != -1)
                return fail(named + ": slot '" + slotName + "' moves outside the order or onto another slot");
              order[static_cast<size_t>(position)] = original++;
            }
            while (original < slotCount) unchanged.push_back(original++);
            size_t next = 0;
            for (int& index : order)
              if (index == -1) index = unchanged[next++];
          }
          timeline->orders.push_back(std::move(order));
          return true;
        }))
      return false;
    animation->timelines.push_back(std::move(timeline));
    return true;
  }

  bool eventKeys(const Json& entry, const SkeletonData* data, Animation* animation, const std::string& where) {
    bool ok;
    const Json* list = member(entry, "events", true, where, &ok);
    if (!ok || !list) return ok;
    const std::string named = where + ", events";
    for (const Json& key : *list) {
      if (!key.is_object()) return fail(named + ": a key is not an object");
      std::string name;
      if (!requiredText(key, "name", &name, named)) return false;
      const EventData* eventData = data->findEvent(name);
      if (!eventData) return fail(named + ": event '" + name + "' not found");
      Event event;
      event.data = eventData;
      float intValue;
      bool present;
      // The key's string, int and float default to the event's own values.
      event.stringValue = eventData->stringValue;
      if (!number(key, "time", 0, &event.time, named) ||
          !number(key, "int", static_cast<float>(eventData->intValue), &intValue, named) ||
          !number(key, "float", eventData->floatValue, &event.floatValue, named) ||
          !text(key, "string", &event.stringValue, &present, named))
        return false;
      if (event.time < 0) return fail(named + ": a negative time");
      event.intValue = wholeOf(intValue);
      // Event times also extend the animation's duration.
      animation->duration = std::max(animation->duration, event.time);
      animation->events.push_back(std::move(event));
    }
    // A stable sort keeps events with equal times in file order.
    std::stable_sort(animation->events.begin(), animation->events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return true;
  }

 private:
  AttachmentLoader* loader_;
  float scale_;
  std::string* error_;
  // Slot places used by all draw-order keys read so far, checked against kMaxDrawOrderEntries.
  size_t drawOrderEntries_ = 0;
};

// Builds the document of a skeleton text in one pass: the members of an object are gathered in file order
// without looking for an earlier member of the same name (a name given twice stays twice, for the reader to
// refuse) and moved into the object once it closes, so that an object of many members costs no more than
// its size.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit DocumentBuilder(Json* root) : root_(root) {}

  bool null() override { return place(Json(nullptr)); }
  bool boolean(bool value) override { return place(Json(value)); }
  bool number_integer(number_integer_t value) override { return place(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return place(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return place(Json(value)); }
  bool string(string_t& value) override { return place(Json(std::move(value))); }
  bool binary(binary_t& value) override { return place(Json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  // The member starts as null; the next value event fills it through put.
  bool key(string_t& name) override {
    open_.back().members.emplace_back(std::move(name), Json());
    return true;
  }
  bool end_object() override {
    // `value` still points at the object: nothing was added to its parent while it was open, so
    // the parent's storage was not reallocated.
    Open& object = open_.back();
    object.value->get_ref<Json::object_t&>() = Json::object_t(std::make_move_iterator(object.members.begin()),
                                                               std::make_move_iterator(object.members.end()));
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  // Array items were placed directly as they came, so closing only ends the array.
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    // Syntax errors carry their byte position; any other library exception is taken as a number
    // out of range and reported at the handler's position.
    const auto* syntax = dynamic_cast<const Json::parse_error*>(&e);
    errorOffset = syntax ? syntax->byte : position;
    numberOverflow = !syntax;
    // Returning false stops the parse, and sax_parse then answers false.
    return false;
  }

  size_t errorOffset = 0;  // one past the byte where the text went wrong
  bool numberOverflow = false;

 private:
  // An open object or array; an object's members wait here until it closes.
  struct Open {
    Json* value;
    std::vector<std::pair<std::string, Json>> members;
  };

  // Where a value goes: the document itself, the end of the open array, or the member just named.
  Json* put(Json&& value) {
    if (open_.empty()) {
      *root_ = std::move(value);
      return root_;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      // The pointer stays valid while this item is open, because no sibling is added to the array
      // until it closes.
      return &items.back();
    }
    // A value inside an object always follows a key event, so the last member is the one just
    // named.
    Json& member = top.members.back().second;
    member = std::move(value);
    return &member;
  }
  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }
  bool open(Json&& container) {
    Json* placed = put(std::move(container));
    // The container is placed in its parent first, then remembered as the innermost open container
    // so that its children go into it.
    open_.push_back(Open{placed, {}});
    return true;
  }

  Json* root_;
  std::vector<Open> open_;  // innermost last
};

// Line and column of a byte offset, for parse errors.
std::string placeOf(const char* text, size_t length, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < length; i++) {
    if (text[i] == '\n') {
      line++;
      column = 1;
    } else {
      column++;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::unique_ptr<Attachment> AtlasAttachmentLoader::newAttachment(AttachmentKind kind, const std::string&,
                                                                 const std::string& path, std::string* error) {
  std::unique_ptr<Attachment> attachment;
  const AtlasRegion* region = nullptr;
  // Bounding boxes need no region; every other kind fails with the path when there is no atlas or
  // the atlas lacks the region.
  if (kind != AttachmentKind::BoundingBox) {
    region = atlas_ ? atlas_->findRegion(path) : nullptr;
    if (!region) {
      *error = "Region not found: " + path;
      return nullptr;
    }
  }
  switch (kind) {
    case AttachmentKind::Region: {
      auto region_attachment = std::make_unique<RegionAttachment>();
      region_attachment->region = region;
      attachment = std::move(region_attachment);
      break;
    }
    case AttachmentKind::BoundingBox: attachment = std::make_unique<BoundingBoxAttachment>(); break;
    case AttachmentKind::Mesh: {
      auto mesh = std::make_unique<MeshAttachment>();
      mesh->region = region;
      attachment = std::move(mesh);
      break;
    }
    case AttachmentKind::SkinnedMesh: {
      auto mesh = std::make_unique<SkinnedMeshAttachment>();
      mesh->region = region;
      attachment = std::move(mesh);
      break;
    }
  }
  return attachment;
}

// This loader is owned by the reader and uses the given atlas for regions.
SkeletonJson::SkeletonJson(const Atlas* atlas, float readScale)
    : scale(readScale), ownedLoader_(std::make_unique<AtlasAttachmentLoader>(atlas)), loader_(ownedLoader_.get()) {}

// The loader is only borrowed, so it must outlive this reader.
SkeletonJson::SkeletonJson(AttachmentLoader* loader, float readScale) : scale(readScale), loader_(loader) {}

SkeletonJson::~SkeletonJson() = default;

SkeletonData* SkeletonJson::readSkeletonData(const char* text, size_t length) {
  // Each call starts with an empty message, so the error string describes only the latest read.
  error_.clear();
  if (!text) {
    error_ = "no skeleton text";
    return nullptr;
  }
  Json root;
  DocumentBuilder builder(&root);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, text + length, &builder);
  } catch (const Json::exception&) {
    // When the library throws instead of calling parse_error, no byte position is known and the
    // message points at the start of the text.
    builder.errorOffset = 0;
  }
  if (!parsed) {
    // errorOffset is one past the offending byte, so one is taken off; 0 stays at the start.
    error_ = "Invalid JSON at " + placeOf(text, length, builder.errorOffset > 0 ? builder.errorOffset - 1 : 0);
    if (builder.numberOverflow) error_ += ": a number out of range";
    return nullptr;
  }
  auto data = std::make_unique<SkeletonData>();
  Reader reader(loader_, scale, &error_);
  // On failure the partly built data is destroyed with `data`, and the message is left in error_.
  if (!reader.read(root, data.get())) return nullptr;
  // The caller owns the returned data.
  return data.release();
}

}  // namespace skel
