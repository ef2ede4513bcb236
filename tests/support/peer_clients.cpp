/*
 * Runs two real IRC clients, WeeChat and irssi, as child processes steered from the test. Each
 * peer has a temporary folder: commands go in through a FIFO there, and results are read back from
 * files, either WeeChat's buffer logs or the event log written by a script loaded into irssi.
 * start() prepares the folder, launches the client and waits up to 30 s for it to register, so
 * commands and chats come after it.
 */
#include "peer_clients.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/client_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* weechat_binary = "/usr/bin/weechat-headless";
constexpr const char* irssi_binary = "/usr/bin/irssi";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool wait_for(const std::function<bool()>& pred, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the deadline, in case the condition came true during the final sleep.
  return pred();
}

// Writes one line to a FIFO that the client reads (never blocks for long:
// the client holds the FIFO open).
void write_fifo(const std::string& path, const std::string& line) {
  // With O_NONBLOCK, opening a FIFO for writing fails at once when no process has it open for
  // reading; the line is then dropped.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  std::string l = line + "\n";
  (void)!::write(fd, l.data(), l.size());
  ::close(fd);
}

}  // namespace

bool weechat_available() { return ::access(weechat_binary, X_OK) == 0; }
bool irssi_available() { return ::access(irssi_binary, X_OK) == 0; }

PeerClient::PeerClient(const char* kind, std::string nick) : nick_(std::move(nick)) {
  std::string tmpl = std::string("/tmp/zolvo-") + kind + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  dir_ = ::mkdtemp(buf.data());
  downloads_ = dir_ + "/downloads";
  fs::create_directories(downloads_);
}

PeerClient::~PeerClient() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of a destructor.
  fs::remove_all(dir_, ec);
}

void PeerClient::stop() {
  stop_child(pid_);
  pid_ = -1;
}

std::string PeerClient::log() const { return read_all(dir_ + "/client.log"); }

std::string PeerClient::received(const std::string& name) const {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(downloads_, ec)) {
    const std::string f = e.path().filename().string();
    // Only the end of the file name has to match, because a client may put a prefix before it:
    // "a.txt" also finds "bob.a.txt".
    if (f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0)
      return e.path().string();
  }
  return {};
}

std::string PeerClient::received_bytes(const std::string& name, std::size_t size) const {
  const std::string path = received(name);
  if (path.empty()) return {};
  std::error_code ec;
  // A file still being written has another size and gives an empty string, so a caller can poll
  // this until the download is whole.
  if (fs::file_size(path, ec) != size) return {};
  return read_all(path);
}

// ---- WeeChat ----------------------------------------------------------------------

bool WeechatPeer::start(int irc_port) {
  // The commands run in order, so the download, auto-accept and log settings are in place before
  // the connect. A flush delay of 0 makes log lines reach the disk at once, which start() and
  // chat_shows() depend on. The server name "t" is part of the buffer and log names used below.
  const std::string setup =
      "/set fifo.file.path " + dir_ + "/fifo"
      ";/set xfer.file.download_path " + downloads_ +
      ";/set xfer.file.auto_accept_files on"
      ";/set xfer.file.auto_accept_chats on"
      ";/set xfer.file.auto_resume on"
      ";/set logger.file.flush_delay 0"
      ";/set logger.file.path " + dir_ + "/logs" +
      ";/server add t 127.0.0.1/" + std::to_string(irc_port) + " -notls"
      ";/set irc.server.t.nicks " + nick_ +
      ";/connect t";
  pid_ = spawn_child({weechat_binary, "--dir", dir_ + "/home", "-r", setup}, dir_ + "/client.log",
                     false);
  if (pid_ <= 0) return false;
  // Registered once the server buffer's log shows the welcome.
  return wait_for([&] {
    return read_all(dir_ + "/logs/irc.server.t.weechatlog").find("Welcome") != std::string::npos;
  }, 30);
}

void WeechatPeer::fifo_line(const std::string& line) { write_fifo(dir_ + "/fifo", line); }

void WeechatPeer::command(const std::string& line) { fifo_line("irc.server.t *" + line); }

void WeechatPeer::chat(const std::string& nick, const std::string& text) {
  fifo_line("xfer.irc_dcc.t." + nick + " *" + text);
}

bool WeechatPeer::chat_shows(const std::string& nick, const std::string& text) {
  // The log is searched from its beginning, so text from an earlier chat with the same nick also
  // counts.
  const std::string log = read_all(dir_ + "/logs/xfer.irc_dcc.t." + nick + ".weechatlog");
  return log.find(text) != std::string::npos;
}

// ---- irssi --------------------------------------------------------------------------

namespace {
// Runs the commands written to the FIFO "ctl" and logs what DCC does.
constexpr const char* irssi_script = R"(use strict;
use Irssi;
use Fcntl;
my $dir = $ENV{ZCTL_DIR};
sub note { open(my $f, ">>", "$dir/events.log"); print $f "@_\n"; close $f; }
sysopen(my $fifo, "$dir/ctl", O_RDWR | O_NONBLOCK) or die "fifo: $!";
my $pending = "";
Irssi::input_add(fileno($fifo), Irssi::INPUT_READ, sub {
  my $buf;
  while (sysread($fifo, $buf, 4096)) { $pending .= $buf; }
  while ($pending =~ s/^(.*)\n//) {
    my $line = $1;
    my $server = (Irssi::servers())[0];
    if ($server) { $server->command($line); } else { Irssi::command($line); }
  }
}, undef);
Irssi::signal_add("event 001", sub { note("registered"); });
Irssi::signal_add("dcc connected", sub { my $d = shift; note("connected $d->{type} $d->{nick}"); });
Irssi::signal_add("dcc closed", sub { my $d = shift; note("closed $d->{type} $d->{nick} $d->{transfd}"); });
Irssi::signal_add("dcc chat message", sub { my ($d, $msg) = @_; note("chat $d->{nick} $msg"); });
Irssi::signal_add("print text", sub {
  my ($dest, $text, $stripped) = @_;
  note("shown $dest->{target} $stripped") if $dest->{target} =~ /^=/;
});
Irssi::signal_add("dcc request", sub { my ($d) = @_; note("request $d->{type} $d->{nick}"); });
Irssi::command("set dcc_autoget on");
Irssi::command("set dcc_autoresume on");
Irssi::command("set dcc_autochat_masks *");
Irssi::command("set dcc_download_path $dir/downloads");
note("loaded");
)";
}  // namespace

IrssiPeer::~IrssiPeer() {
  // irssi goes first. Closing pty_ releases only this process's copy of the terminal; the draining
  // child holds its own and is ended and reaped separately.
  stop();
  if (pty_ >= 0) ::close(pty_);
  stop_child(drain_pid_);
}

bool IrssiPeer::start(int irc_port) {
  fs::create_directories(dir_ + "/home/scripts/autorun");
  std::ofstream(dir_ + "/home/scripts/autorun/zolvo_ctl.pl") << irssi_script;
  std::ofstream(dir_ + "/home/config") << "settings = { core = { real_name = \"irssi peer\"; }; };\n";
  // The FIFO must exist before irssi starts, since the script opens it while loading and dies if
  // it can't. mkfifo fails on an existing path, so a second start() on the same peer returns
  // false.
  if (::mkfifo((dir_ + "/ctl").c_str(), 0600) != 0) return false;
  // irssi wants a terminal; it gets a pseudo-terminal whose output a
  // child process discards. Control and observation go through the FIFO
  // and the event log only.
  const std::string zctl = "ZCTL_DIR=" + dir_;
  // The strings are built before the fork, so the child need not build them in a copy of a process
  // that may have had other threads running.
  const std::string home = "--home=" + dir_ + "/home";
  const std::string port = "--port=" + std::to_string(irc_port);
  const std::string nick = "--nick=" + nick_;
  const pid_t parent = ::getpid();
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test process ended before prctl took effect, no death signal would come; a changed
    // parent pid reveals that case.
    if (::getppid() != parent) ::_exit(127);
    ::close_range(3, ~0U, 0);
    ::putenv(const_cast<char*>(zctl.c_str()));
    ::putenv(const_cast<char*>("TERM=xterm"));
    const char* argv[] = {irssi_binary, home.c_str(), "--connect=127.0.0.1", port.c_str(),
                          nick.c_str(), nullptr};
    ::execv(irssi_binary, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  if (pid < 0) return false;
  pid_ = pid;
  pty_ = master;
  // Someone must keep reading the terminal: once its buffer filled up, irssi would block while
  // drawing its screen.
  drain_pid_ = ::fork();
  if (drain_pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    char buf[4096];
    // The loop ends when irssi's side of the terminal closes and read returns 0 or an error.
    while (::read(master, buf, sizeof buf) > 0) {
    }
    ::_exit(0);
  }
  // The script notes "registered" when the server's 001 reply arrives.
  return wait_for([&] { return events().find("registered") != std::string::npos; }, 30);
}

std::string IrssiPeer::events() const { return read_all(dir_ + "/events.log"); }

void IrssiPeer::command(const std::string& line) {
  // The script hands the line to irssi's command call without a slash, so "/join #a" and "join #a"
  // both go out as "join #a".
  write_fifo(dir_ + "/ctl", line[0] == '/' ? line.substr(1) : line);
}

void IrssiPeer::chat(const std::string& nick, const std::string& text) {
  // In irssi a "=" before the nick addresses the DCC chat rather than a private message through
  // the server.
  command("msg =" + nick + " " + text);
}

bool IrssiPeer::chat_shows(const std::string& nick, const std::string& text) {
  // Lines arrive as "chat" events; actions only as text shown in the
  // chat's query window.
  std::istringstream in(events());
  // The space after the nick keeps "bob" from matching lines about "bobby".
  for (std::string line; std::getline(in, line);)
    if ((line.rfind("chat " + nick + " ", 0) == 0 || line.rfind("shown =" + nick + " ", 0) == 0) &&
        line.find(text) != std::string::npos)
      return true;
  return false;
}
