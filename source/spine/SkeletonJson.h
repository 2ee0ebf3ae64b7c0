// Reads skeleton data from its JSON text: bones, inverse-kinematics constraints, slots, skins and their
// attachments (through an attachment loader), events and animations. Every name, index and count in the
// text is checked; a text that does not describe a whole skeleton gives no data and an error text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "spine/Attachment.h"

namespace skel {

class Atlas;
class SkeletonData;

class AttachmentLoader {
 public:
  virtual ~AttachmentLoader() = default;
  // A new attachment of the kind for a skin's slot; null with `error` set when it cannot be made.
  virtual std::unique_ptr<Attachment> newAttachment(AttachmentKind kind, const std::string& name,
                                                    const std::string& path, std::string* error) = 0;
};

// Gives regions and meshes the atlas region named by their path.
class AtlasAttachmentLoader : public AttachmentLoader {
 public:
  explicit AtlasAttachmentLoader(const Atlas* atlas) : atlas_(atlas) {}
  std::unique_ptr<Attachment> newAttachment(AttachmentKind kind, const std::string& name, const std::string& path,
                                            std::string* error) override;

 private:
  const Atlas* atlas_;
};

class SkeletonJson {
 public:
  // A reader with its own atlas attachment loader.
  explicit SkeletonJson(const Atlas* atlas, float scale = 1);
  // A reader with the caller's loader.
  explicit SkeletonJson(AttachmentLoader* loader, float scale = 1);
  ~SkeletonJson();
  SkeletonJson(const SkeletonJson&) = delete;
  SkeletonJson& operator=(const SkeletonJson&) = delete;

  // The skeleton the text describes, owned by the caller; null with error() set when it cannot be read.
  SkeletonData* readSkeletonData(const char* text, size_t length);
  const std::string& error() const { return error_; }
  void setError(std::string text) { error_ = std::move(text); }

  float scale;

 private:
  std::unique_ptr<AttachmentLoader> ownedLoader_;
  AttachmentLoader* loader_;
  std::string error_;
};

}  // namespace skel
