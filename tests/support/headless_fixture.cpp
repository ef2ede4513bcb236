#include "headless_fixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "windows/remote_windows.h"

void HeadlessFixture::SetUp() {
  char cwd[4096];
  old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
  char tmpl[] = "/tmp/zolvo-test-XXXXXX";
  dir_ = mkdtemp(tmpl);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  auto owned = std::make_unique<RecordingFrontEnd>();
  fe = owned.get();
  client().set_front_end(std::move(owned));
  // Every case starts with the settings of a new run, on a network of its
  // own.
  client().renew_settings();
  client().renew_session();
  remote_window_gate().reset();
  remote_window_gate().set_limits({});
  fe->open_general_window(session());
}

void HeadlessFixture::TearDown() {
  fe->deliver();
  // The records go with their session.
  client().renew_session();
  (void)chdir(old_dir_.c_str());
  std::filesystem::remove_all(dir_);
}

void HeadlessFixture::write_settings(const std::string& content) {
  std::ofstream(dir_ + "/zolvo.ini") << content;
}

nick_corr* HeadlessFixture::open_window(const std::string& name) {
  create_chat_win(session(), name);
  return session().windows.find(name);
}

std::vector<std::string> HeadlessFixture::lines(nick_corr* rec) {
  fe->deliver();
  if (!rec) rec = general();
  return fe->stamped_lines(rec->hwnd.load());
}

std::vector<std::string> HeadlessFixture::call_texts(const std::string& what) const {
  std::vector<std::string> texts;
  for (const RecordingFrontEnd::Call& c : fe->calls(what)) texts.push_back(c.text);
  return texts;
}

bool HeadlessFixture::wait_until(const std::function<bool()>& pred, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    fe->deliver();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
