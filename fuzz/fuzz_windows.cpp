#include "core/client.h"
#include "fuzz_windows.h"

#include <QApplication>
#include <cstdlib>
#include <unistd.h>

#include "common/clock.h"
#include "config/settings.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "dcc/ui/dcc_dialogs.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/task_list.h"
#include "lists/ui/who_is_here.h"
#include "protocol/connection.h"
#include "protocol/ignore.h"
#include "protocol/numerics.h"
#include "windows/ui/command_ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

// The windows live for the whole run, as they do in the program, so the
// check at exit (after the window table is gone) would only report them;
// leaks are looked for after each input instead. Font configuration keeps
// a few allocations of its own that it never frees.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace fuzz {
namespace {

// The offscreen platform warns at every window raise; nothing to learn.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Kept {
  std::string name;
  WindowId window = 0;
};
std::vector<Kept> kept;
WindowId who_dialog = 0, url_dialog = 0, channel_dialog = 0;



// #chan's "Who is here" window, as the person opens it.
WindowId who_window() { return open_who_is_here(*session().conversations.find("#chan")); }

// The Channel List and the URL List start each input empty again.
void clear_lists() {
  clear_channel_list(channel_dialog);
  if (TaskListWindow* urls = task_list_window(url_dialog)) urls->list()->clear();
}

void open_kept_window(Kept& k) {
  open_chat_window(session(), k.name);
  k.window = session().conversations.find(k.name)->window.load();
}

}  // namespace

// The windows here stay with the one session of the run.
void on_new_session(std::function<void()>) {}

Conversation* window(const std::string& name) {
  return name.empty() ? session().conversations.head() : session().conversations.find(name);
}

void set_up(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quiet);
  new QApplication(*argc, *argv);
  ui::start();
  ui::answer_boxes([](const std::string&, bool) { return true; });
  char dir[] = "/tmp/zolvo-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  zclock::set_fake(1000000);

  init_startup();
  start_user_interface();
  // Offers are parsed and checked, but open no dialog and connect nowhere;
  // a typed DCCSEND opens no port.
  set_dcc_offer_handler([](bool, const DccOffer&) {});
  client().dcc_sockets_off.store(true);
  ui_windows().general_window = (new ChatWindow(ChatWindow::Kind::general))->id();
  Conversation* head = session().conversations.add("");
  head->window.store(ui_windows().general_window);
  head->width.store(width_rule(560, 80));
  for (const std::string& name : window_names) {
    kept.push_back({name, 0});
    open_kept_window(kept.back());
  }
  who_dialog = who_window();
  url_dialog = open_url_list_window();
  channel_dialog = open_channel_list_window();
  session().conversations.find("#chan")->who_window.store(who_dialog);
  ui_windows().url_list.store(url_dialog);
  ui_windows().channel_list.store(channel_dialog);
  reset_settings();
  restore();
}

void restore() {
  ui::process_posted();
  // The toolkit's own queue: queued calls (beeps) and the deletion of
  // closed windows, which only a running event loop would otherwise do.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  for (Kept& k : kept) {
    Conversation* rec = session().conversations.find(k.name);
    if (rec->window.load() != 0) continue;
    if (ui::exists(k.window))
      rec->window.store(k.window);  // detached by a PART: still on the screen
    else
      open_kept_window(k);
  }
  Conversation* chan = session().conversations.find("#chan");
  if (!ui::exists(who_dialog)) who_dialog = who_window();
  chan->who_window.store(who_dialog);

  // Windows an input opened (a JOIN or QUERY) close again; their records
  // stay, as every record does.
  for (Conversation* r = session().conversations.head(); r; r = r->next.load()) {
    if (r == session().conversations.head()) continue;
    bool is_kept = false;
    for (const Kept& k : kept) is_kept |= k.name == r->name;
    if (is_kept) continue;
    if (WindowId h = r->window.exchange(0)) ui::discard(h);
    if (WindowId h = r->who_window.exchange(0)) ui::discard(h);
  }
  session().conversations.head()->window.store(ui_windows().general_window);

  // An input may have closed a list window (a typed LIST then CLOSE).
  if (!ui::exists(url_dialog)) url_dialog = open_url_list_window();
  if (!ui::exists(channel_dialog)) channel_dialog = open_channel_list_window();
  ui_windows().url_list.store(url_dialog);
  ui_windows().channel_list.store(channel_dialog);
  clear_lists();
  reset_settings();
  ui::process_posted();
}

}  // namespace fuzz
