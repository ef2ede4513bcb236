#include "session_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "windows/remote_windows.h"

void SessionFixture::SetUp() {
  char cwd[4096];
  old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
  char tmpl[] = "/tmp/zolvo-test-XXXXXX";
  dir_ = mkdtemp(tmpl);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // Every case starts with the settings of a new run, on a network of its
  // own.
  client().renew_settings();
  client().renew_session();
  // Lines to servers go out unpaced; the cases about the pace set one.
  client().send_burst.store(0);
  remote_window_gate().reset();
  remote_window_gate().set_limits({});
}

void SessionFixture::TearDown() {
  (void)chdir(old_dir_.c_str());
  std::filesystem::remove_all(dir_);
}

void SessionFixture::write_settings(const std::string& content) {
  std::ofstream(dir_ + "/zolvo.ini") << content;
  reload_settings_file();
}

Conversation* SessionFixture::open_window(const std::string& name) {
  open_chat_window(session(), name);
  return session().conversations.find(name);
}
