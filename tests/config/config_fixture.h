#pragma once
// The engine on the recording front end (see protocol/engine_fixture.h) in a
// temporary working folder, plus what the logging, script and filter tests
// need: writing files there, reading them back, and every switch they turn
// on turned off again.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/rexx.h"
#include "core/client.h"
#include "protocol/engine_fixture.h"

class ConfigFixture : public EngineFixture {
 protected:
  void TearDown() override {
    read_scr();  // no files: both lists empty again
    read_als();
    EngineFixture::TearDown();
  }

  static void write_file(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  // The whole file; empty when it does not exist.
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static bool exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
  }
};
