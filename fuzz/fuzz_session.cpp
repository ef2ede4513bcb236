// The fuzz targets' windows without a toolkit: a session driven through the
// recording front end, which keeps each window's lines and nothing else.
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "fuzz_windows.h"
#include "headless/recording_front_end.h"
#include "protocol/ignore.h"
#include "protocol/numerics.h"
#include "windows/registry.h"

namespace fuzz {
namespace {

// Records of names inputs made stay with their session; past this many the
// fuzzing starts on a new one, so a long run stays within its memory.
constexpr std::size_t record_limit = 5000;

RecordingFrontEnd* screen = nullptr;
std::function<void()> attach_kept;

bool is_kept(const Conversation* r) {
  if (r == session().conversations.head()) return true;
  for (const std::string& name : window_names)
    if (name == r->name) return true;
  return false;
}

void open_windows() {
  Conversation* head = session().conversations.head();
  if (!head || head->window.load() == 0) screen->open_general_window(session());
  for (const std::string& name : window_names)
    if (!session().conversations.find(name) || session().conversations.find(name)->window.load() == 0) open_chat_window(session(), name);
}

void new_session() {
  client().renew_session();
  open_windows();
  if (attach_kept) attach_kept();
}

}  // namespace

Conversation* window(const std::string& name) {
  return name.empty() ? session().conversations.head() : session().conversations.find(name);
}

void on_new_session(std::function<void()> attach) { attach_kept = std::move(attach); }

void set_up(int*, char***) {
  char dir[] = "/tmp/zolvo-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  zclock::set_fake(1000000);
  auto owned = std::make_unique<RecordingFrontEnd>();
  screen = owned.get();
  screen->keep_calls(false);
  client().set_front_end(std::move(owned));
  init_startup();
  // Offers are parsed and checked, but open no dialog and connect nowhere;
  // a typed DCCSEND opens no port.
  client().dcc_sockets_off.store(true);
  open_windows();
  reset_settings();
  restore();
}

void restore() {
  screen->deliver();
  if (session().conversations.size() > record_limit) new_session();
  // Windows an input opened (a JOIN or QUERY) close again; the kept ones
  // open again when an input closed them.
  for (Conversation* r = session().conversations.head(); r; r = r->next.load()) {
    if (is_kept(r) || r->window.load() == 0) continue;
    screen->chat_window_closed(*r);
    r->window.store(0);
  }
  open_windows();
  reset_settings();
}

}  // namespace fuzz
