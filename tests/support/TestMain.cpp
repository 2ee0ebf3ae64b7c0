// The main of every test program. The cases of a folder share one process, so a case that leaves the
// process's environment changed would change what the cases after it see: such a case is named at the end
// and the run fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; entry++) {
    std::string text = *entry;
    size_t equals = text.find('=');
    variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
  }
  return variables;
}

class EnvironmentGuard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before = environment(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    std::map<std::string, std::string> after = environment();
    if (after == before) return;
    std::string names;
    for (const auto& [name, value] : after)
      if (!before.count(name) || before[name] != value) names += " " + name;
    for (const auto& [name, value] : before)
      if (!after.count(name)) names += " " + name;
    offences.push_back(std::string(test.test_suite_name()) + "." + test.name() + " left the environment changed:" +
                       names);
  }
  std::vector<std::string> offences;

 private:
  std::map<std::string, std::string> before;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto* guard = new EnvironmentGuard;  // owned by the listener list
  ::testing::UnitTest::GetInstance()->listeners().Append(guard);
  int result = RUN_ALL_TESTS();
  for (const std::string& offence : guard->offences) std::fprintf(stderr, "FAILED: %s\n", offence.c_str());
  return guard->offences.empty() ? result : 1;
}
