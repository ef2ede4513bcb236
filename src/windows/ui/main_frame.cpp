#include "windows/ui/main_frame.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

#include "common/version.h"
#include "core/client.h"
#include "core/startup.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "dcc/ui/dcc_dialogs.h"
#include "protocol/connection.h"
#include "lists/ui/list_windows.h"
#include "protocol/leaving.h"
#include "windows/ui/command_ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"
#include "windows/ui/accessibility.h"
#include "windows/ui/nick_follow.h"
#include "windows/ui/product_box.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_places.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/qt_front_end.h"
#include "windows/ui/single_instance.h"
#include "windows/ui/tray_icon.h"

namespace {

// A signal to end the program (the desktop's logout, kill, Ctrl+C in a
// terminal) leaves as Quit does: the message loop ends and every network
// hears the parting message. The handler only writes a byte; the loop
// reads it. A second signal while leaving ends the program at once.
int end_signal_pipe[2] = {-1, -1};

extern "C" void on_end_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(end_signal_pipe[1], &byte, 1);
}

void leave_on_end_signals() {
  if (::pipe2(end_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(end_signal_pipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
    char drained[16];
    while (::read(end_signal_pipe[0], drained, sizeof drained) > 0) {
    }
    notifier->setEnabled(false);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    leave_program();
  });
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

const char* usage =
    "Usage: zolvo [-d DIR | --home DIR] [--help] [--version] [irc://HOST[:PORT][/CHANNEL]]\n"
    "  -d, --home DIR  work in DIR (settings, logs and scripts live there); without it,\n"
    "                  in $XDG_CONFIG_HOME/zolvo (~/.config/zolvo), or in the start\n"
    "                  folder when that holds a zolvo.ini\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "  irc://HOST[:PORT][/CHANNEL], ircs://...\n"
    "                  connect to HOST (ircs: with TLS) and join CHANNEL; while Zolvo\n"
    "                  runs on the same folder, that Zolvo does it and this start ends\n";

// What the command line asks of start-up.
struct StartOptions {
  bool home_given = false;
  std::optional<startup::IrcUrl> url;
  std::string url_text;  // as given, for a program already running
};

// Options of the toolkit that take the next word as their value.
bool toolkit_option_with_value(const char* arg) {
  for (const char* option :
       {"-platform", "-platformpluginpath", "-platformtheme", "-style", "-stylesheet", "-geometry"})
    if (!std::strcmp(arg, option)) return true;
  return false;
}

bool has_display() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

// Returns -1 to go on, otherwise the exit code.
int handle_options(int argc, char** argv, StartOptions& options) {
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
      options.home_given = true;
      continue;
    }
    // An irc:// or ircs:// address, as a desktop hands over a link. It
    // comes from outside: only an address that passes every check is used.
    if (startup::looks_like_irc_url(argv[i])) {
      std::string why;
      std::optional<startup::IrcUrl> url = startup::parse_irc_url(argv[i], &why);
      if (!url) {
        std::fprintf(stderr, "zolvo: cannot open that address: %s\n", why.c_str());
        return 2;
      }
      if (options.url) {
        std::fprintf(stderr, "zolvo: only one irc:// or ircs:// address is taken\n");
        return 2;
      }
      options.url = std::move(url);
      options.url_text = argv[i];
      continue;
    }
    if (argv[i][0] != '-') {
      std::fprintf(stderr, "zolvo: unexpected argument (an irc:// or ircs:// address is taken)\n%s",
                   usage);
      return 2;
    }
    // Options of the toolkit itself (-platform, -style ...) pass through.
    if (argv[i][0] == '-' && std::strncmp(argv[i], "-platform", 9) != 0 &&
        std::strncmp(argv[i], "-style", 6) != 0 && std::strncmp(argv[i], "-geometry", 9) != 0) {
      std::fprintf(stderr, "zolvo: unknown option %s\n%s", argv[i], usage);
      return 2;
    }
    if (toolkit_option_with_value(argv[i]) && i + 1 < argc) ++i;
  }
  return -1;
}

}  // namespace

void leave_program() {
  // What is queued now runs first, and what it queues in turn.
  ui::post([] { ui::post([] { ui::quit(); }); });
}

ui::Place main_window_place() {
  if (const auto saved = read_position("main_window")) return *saved;
  return {ui::screen_width() / 8, ui::screen_height() / 4, 400, 50};
}

void start_user_interface() {
  use_qt_front_end();
  register_dcc_services();
}

int zolvo_main(int argc, char** argv) {
  StartOptions options;
  if (int code = handle_options(argc, argv, options); code >= 0) return code;
  if (!has_display()) {
    std::fputs(
        "zolvo: no display found. Zolvo is a desktop program; without a desktop run it under\n"
        "a virtual display, for example:  xvfb-run -a zolvo\n",
        stderr);
    return 1;
  }
  // Without -d: the user's configuration folder, made on first start.
  startup::Decision folder;
  if (std::string why; !startup::enter_folder(options.home_given, &folder, &why)) {
    std::fprintf(stderr, "zolvo: %s\n", why.c_str());
    return 1;
  }
  // Zolvo already running on this folder takes the address, and this start ends.
  handover::Claim instance;
  if (int code = single_instance::hand_over_or_claim(instance, options.url_text); code >= 0)
    return code;
  QApplication app(argc, argv);
  // The desktop entry and icon an installed program is known by.
  QGuiApplication::setDesktopFileName(ZOLVO_APP_ID);
  QApplication::setWindowIcon(program_icon());
  ui::start();
  accessibility::install();
  init_startup();
  start_user_interface();
  register_list_windows();
  leave_on_end_signals();
  // The word on the folder comes first; then an address on the command
  // line is connected to instead of the first server of the settings.
  init_general(false);
  if (std::string notice = startup::folder_notice(folder); !notice.empty())
    print_msg(1, &program_conversation(), std::move(notice));
  if (options.url)
    startup::connect_to_url(client().session(), *options.url);
  else
    connect_at_start();
  single_instance::serve(instance);
  start_tray_icon();
  add_to_tasklist(ui_windows().general_window, "Zolvo");
  // The product box shows over windows already connecting, until its
  // time is up, a click or a key.
  show_product_info();
  ui::run();
  single_instance::stop();
  // Others see the person leave with the parting message, not a dropped
  // connection. Worker threads end with the process, so skip the
  // destructors they might still be using.
  quit_all_servers(settings().quit_message.get());
  std::fflush(nullptr);
  std::_Exit(0);
}
