#pragma once
// A case of its own in a fresh working folder, for the tests of the
// settings file: writing it, reading it back, and nothing left for the
// next case (no file, no value kept from a store that failed).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "core/client.h"

class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/zolvo-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    reload_settings_file();  // the last case's file is gone
  }
  void TearDown() override {
    {
      std::lock_guard lock(settings().unsaved.mutex);
      settings().unsaved.by_key.clear();
    }
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    reload_settings_file();
  }

  // The program reads the settings file again only when told to.
  static void write_file(const std::string& content, const char* name = "zolvo.ini") {
    std::ofstream(name, std::ios::binary) << content;
    reload_settings_file();
  }
  static std::string file() {
    std::ifstream in("zolvo.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_, old_dir_;
};
