// Every test executable runs with a real application object on the
// offscreen platform, so tests exercise the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ui::start();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
