#include "windows/ui/main_frame.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/version.h"
#include "core/client.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "dcc/ui/dcc_dialogs.h"
#include "protocol/connection.h"
#include "lists/ui/list_windows.h"
#include "protocol/leaving.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"
#include "windows/ui/nick_follow.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/qt_front_end.h"

namespace {

constexpr int prodinfo_timer = 1;
constexpr int prodinfo_ms = 5000;

const char* usage =
    "Usage: zolvo [-d DIR | --home DIR] [--help] [--version]\n"
    "  -d, --home DIR  work in DIR (settings, logs and scripts live there)\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

bool has_display() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

// Returns -1 to go on, otherwise the exit code.
int handle_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("%s %s\n", product::name, product::version);
      return 0;
    }
    if (!std::strcmp(argv[i], "-d") || !std::strcmp(argv[i], "--home")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zolvo: %s needs a folder\n%s", argv[i], usage);
        return 2;
      }
      if (chdir(argv[++i]) != 0) {
        std::fprintf(stderr, "zolvo: cannot work in %s: %s\n", argv[i], std::strerror(errno));
        return 1;
      }
      continue;
    }
    // Options of the toolkit itself (-platform, -style ...) pass through.
    if (argv[i][0] == '-' && std::strncmp(argv[i], "-platform", 9) != 0 &&
        std::strncmp(argv[i], "-style", 6) != 0 && std::strncmp(argv[i], "-geometry", 9) != 0) {
      std::fprintf(stderr, "zolvo: unknown option %s\n%s", argv[i], usage);
      return 2;
    }
  }
  return -1;
}

void read_main_position() {
  if (!read_position("main_window")) {
    swp = pm::query_task_size_pos();
    swp.cx = 400;
    swp.cy = 50;
  }
}

}  // namespace

pm::MRESULT DisplayMessage(const std::string& text) {
  pm::display_message(text);
  return pm::MBID_OK;
}

void SetSysMenu(pm::HWND) {}

pm::MRESULT ProdInfoDlgProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      pm::start_timer(hwnd, prodinfo_timer, prodinfo_ms);
      return 0;
    case pm::WM_TIMER:
      pm::stop_timer(hwnd, prodinfo_timer);
      pm::dismiss_dialog(hwnd, 1);
      return 0;
    case pm::WM_COMMAND:
      pm::dismiss_dialog(hwnd, 1);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

pm::MRESULT MyWindowProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case ids::msg_nick_list:
      delete_add_nick(nullptr, int(msg.mp1 & 0xFFFF), msg.text);
      return 0;
    case ids::msg_open_window:
      // Posted by the reader thread or a script (a rejoin, a remote
      // request): it opens behind the window the person types in. A window
      // the server's own event asks for counts against the remote limit.
      if (msg.mp1 == ids::open_for_remote)
        open_requested_window(msg.text);
      else
        create_chat_win(msg.text, Opener::remote);
      return 0;
    case ids::msg_deferred_line:
      // The second parameter holds the time the line arrived and its flag.
      show_deferred_line(reinterpret_cast<nick_corr*>(msg.mp1), int(msg.mp2 & 1), msg.mp2 >> 1,
                         std::move(msg.text));
      return 0;
    case ids::msg_nick_changed:
      apply_nick_change(msg.text);
      return 0;
    case ids::msg_channel_list_line:
      print_chan(std::move(msg.text));
      return 0;
    case ids::msg_dcc_chat_accept:
    case ids::msg_dcc_receive_offer:
      dcc_offer_arrived(msg.id, msg.text);
      return 0;
    case ids::msg_connection_lost:
      if (settings().auto_connect.load() == 1)
        reconnect_after_loss(session());
      else
        DisplayMessage("Connection to the IRC Server is lost");
      return 0;
    case pm::WM_CLOSE:
      pm::post(hwnd, pm::WM_QUIT);
      return 0;
    default:
      return 0;
  }
}

bool create_main_frame() {
  use_qt_front_end();
  hwndFrame = pm::create_hidden_window(MyWindowProc, "");
  register_dcc_services();
  return hwndFrame != 0;
}

int zolvo_main(int argc, char** argv) {
  if (int code = handle_options(argc, argv); code >= 0) return code;
  if (!has_display()) {
    std::fputs(
        "zolvo: no display found. Zolvo is a desktop program; without a desktop run it under\n"
        "a virtual display, for example:  xvfb-run -a zolvo\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  pm::initialize();
  init_startup();
  pm::dialog_box(pm::HWND_DESKTOP, ProdInfoDlgProc, ids::dlg_prodinfo);
  if (!create_main_frame()) {
    DisplayMessage("Could Not Create Main Window");
    return 1;
  }
  register_list_windows();
  init_general(hwndFrame);
  add_to_tasklist(hwndChatDlg, "Zolvo");
  pm::set_window_text(hwndFrame, "Zolvo");
  read_main_position();
  pm::run_message_loop();
  // Others see the person leave with the parting message, not a dropped
  // connection. Worker threads end with the process, so skip the
  // destructors they might still be using.
  quit_server(settings().quit_message.get());
  std::fflush(nullptr);
  std::_Exit(0);
}
