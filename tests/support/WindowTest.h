// A data-folder fixture with one offscreen game window for the whole suite, for tests that draw through
// data files. Header only.
#pragma once

#include "support/DataFolderTest.h"
#include "support/TestWindow.h"

template <int Size>
class WindowDataFolderTest : public DataFolderTest {
 protected:
  static void SetUpTestSuite() { window = openTestWindow(Size, Size, "test"); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    DataFolderTest::SetUp();
  }

  static inline KWindowD3D9* window = nullptr;
};
