/*
 * Checks how hostOpenKind sorts a target: http or https addresses in any letter case count as web
 * addresses, existing files and folders count as files, and everything else is refused. It also
 * checks that hostOpenWithDesktop returns false for refused targets and for null.
 */
#include "host/system/HostOpener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TempFolder.h"

TEST(HostOpener, OnlyWebAddressesAndExistingFilesMayBeOpened) {
  TempFolder folder;
  std::string file = folder / "manual.pdf";
  std::ofstream(file) << "x";
  struct Case {
    std::string target;
    HostOpenKind kind;
  } cases[] = {
      {"http://example.org/survey?id=1", HOST_OPEN_WEB_ADDRESS},
      {"HTTPS://example.org/", HOST_OPEN_WEB_ADDRESS},
      {"https://example.org/a b", HOST_OPEN_REFUSED},      // a blank would split an argument elsewhere
      {"https://example.org/\n--x", HOST_OPEN_REFUSED},
      {"http:/example.org", HOST_OPEN_REFUSED},
      {"ftp://example.org/file", HOST_OPEN_REFUSED},
      {"file:///etc/passwd", HOST_OPEN_REFUSED},
      {"javascript:alert(1)", HOST_OPEN_REFUSED},
      {"example.org & rm -rf ~", HOST_OPEN_REFUSED},
      {"--help", HOST_OPEN_REFUSED},
      {"", HOST_OPEN_REFUSED},
      {folder / "missing.pdf", HOST_OPEN_REFUSED},
      {file, HOST_OPEN_FILE},
      {folder.str(), HOST_OPEN_FILE},
  };
  // Each target is printed on failure, so a failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(hostOpenKind(c.target.c_str()), c.kind) << c.target;
  // Null is refused rather than read.
  EXPECT_EQ(hostOpenKind(nullptr), HOST_OPEN_REFUSED);
}

TEST(HostOpener, RefusedTargetsStartNothing) {
  // Both a refused scheme and a missing file give false.
  EXPECT_FALSE(hostOpenWithDesktop("ftp://example.org/file"));
  EXPECT_FALSE(hostOpenWithDesktop("/no/such/file/anywhere.txt"));
  EXPECT_FALSE(hostOpenWithDesktop(nullptr));
}
