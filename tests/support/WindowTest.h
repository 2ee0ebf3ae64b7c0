// A data-folder fixture with one offscreen game window (Size wide, Height high; the OpenGL renderer's when
// OpenGL) for the whole suite, for tests that draw through data files. Header only.
#pragma once

#include "support/DataFolderTest.h"
#include "support/TestWindow.h"

template <int Size, int Height = Size, bool OpenGL = false>
class WindowDataFolderTest : public DataFolderTest {
 protected:
  static void SetUpTestSuite() { window = openTestWindow(Size, Height, "test", OpenGL); }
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
