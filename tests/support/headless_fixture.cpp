/*
 * Runs the client against a front end that records calls, with queued work run only when deliver()
 * is called on the test's thread. lines() and wait_until() therefore deliver before they look,
 * while call_texts() reads just what is already recorded.
 */
#include "headless_fixture.h"

#include <chrono>
#include <memory>
#include <thread>

void HeadlessFixture::SetUp() {
  auto owned = std::make_unique<RecordingFrontEnd>();
  fe = owned.get();
  client().set_front_end(std::move(owned));
  SessionFixture::SetUp();
  fe->open_general_window(session());
}

void HeadlessFixture::TearDown() {
  // Queued work runs first, while the records it may refer to still exist.
  fe->deliver();
  // The records go with their session.
  client().renew_session();
  SessionFixture::TearDown();
}

std::vector<std::string> HeadlessFixture::lines(Conversation* rec) {
  fe->deliver();
  if (!rec) rec = general();
  return fe->stamped_lines(rec->window.load());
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
    // The deadline is tested after pred, so pred runs at least once even with zero seconds.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
