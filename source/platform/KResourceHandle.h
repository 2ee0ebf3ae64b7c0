// Holder of one open resource file, looked up through the mounted archives and then the file system.
#pragma once

class KResourceFile;

class KResourceHandle {
 public:
  KResourceHandle() = default;
  ~KResourceHandle();
  KResourceHandle(const KResourceHandle&) = delete;
  KResourceHandle& operator=(const KResourceHandle&) = delete;

  // 0, or K_RES_OPEN_FAILED when the resource is absent; a file held before is closed first.
  int open(const char* path);
  void close();

  // The open file, or null.
  KResourceFile* file() const { return m_file; }

 private:
  KResourceFile* m_file = nullptr;
};
