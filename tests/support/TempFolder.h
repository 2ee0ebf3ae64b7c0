// A fresh folder under the system's temporary folder, removed with everything in it at the end of scope.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempFolder {
 public:
  TempFolder() {
    // The counter separates folders made within one clock tick in this process, while the
    // timestamp and random number separate processes.
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = std::filesystem::temp_directory_path() /
             ("ho_test_" + std::to_string(stamp) + "_" + std::to_string(std::random_device{}()) + "_" +
              std::to_string(counter++));
    std::filesystem::create_directories(folder);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
    std::filesystem::remove_all(folder, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }
  std::string str() const { return folder.string(); }
  // Joins a name under the folder and returns it as a string, ready for file functions.
  std::string operator/(const std::string& name) const { return (folder / name).string(); }

 private:
  std::filesystem::path folder;
};
