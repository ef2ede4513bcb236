#pragma once
// DCC tests on real loopback sockets, through the recording front end:
// offers are captured instead of going to a server, status texts are the
// front end's calls for each dialog handle, and a raw peer plays the other
// client where a test needs to misbehave.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/client.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "net/sockets.h"
#include "support/headless_fixture.h"
#include "windows/output.h"

// Commands the workers hand to the interpreter (the offers).
inline std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
inline std::vector<std::string>& sunk_commands() {
  static std::vector<std::string> v;
  return v;
}
inline void capture_command(const std::string& c) {
  std::lock_guard lock(sink_mutex());
  sunk_commands().push_back(c);
}

class DccFixture : public HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    {
      std::lock_guard lock(sink_mutex());
      sunk_commands().clear();
    }
    set_dcc_command_sink(capture_command);
    client().dcc_loopback_only.store(true);
    session().dcc_local_addr.store(htonl(INADDR_LOOPBACK));
  }
  void TearDown() override {
    set_dcc_command_sink(nullptr);
    HeadlessFixture::TearDown();
  }

  // A status dialog's handle: one the front end never gives a window.
  WindowId recorder() { return next_dialog_++; }

  // The texts item `id` of dialog `stat` received, in order.
  std::vector<std::string> texts(WindowId stat, int id) {
    fe->deliver();
    const std::string item = std::to_string(id) + " ";
    std::vector<std::string> out;
    for (const RecordingFrontEnd::Call& c : fe->calls("dcc_status"))
      if (c.window == stat && c.text.compare(0, item.size(), item) == 0)
        out.push_back(c.text.substr(item.size()));
    return out;
  }
  std::string last_text(WindowId stat, int id) {
    auto t = texts(stat, id);
    return t.empty() ? std::string() : t.back();
  }
  // Waits until item `id` of `stat` shows one of `ends`.
  bool wait_text(WindowId stat, int id, std::vector<std::string> ends, double seconds = 60) {
    return wait_until([&] {
      for (auto& t : texts(stat, id))
        for (auto& e : ends)
          if (t == e) return true;
      return false;
    }, seconds);
  }

  // Waits until a transfer has ended: "Complete" on the button or a
  // failure text in the byte count.
  bool wait_end(WindowId stat, double seconds = 120) {
    return wait_until([&] {
      if (!texts(stat, dcc_item::button).empty()) return true;
      const std::string t = last_text(stat, dcc_item::count);
      return t.find("Error") != std::string::npos || t.find("Failed") != std::string::npos;
    }, seconds);
  }

  // The port of the n-th CTCP offer captured (0 when there is none yet).
  int offered_port(std::size_t n = 0) {
    std::lock_guard lock(sink_mutex());
    std::size_t seen = 0;
    for (const std::string& c : sunk_commands()) {
      const std::size_t at = c.find("\x01" "DCC ");
      if (at == std::string::npos) continue;
      if (seen++ != n) continue;
      std::vector<std::string> words;
      std::string w;
      for (char ch : c.substr(at + 1)) {
        if (ch == ' ' || ch == '\x01') {
          if (!w.empty()) words.push_back(w);
          w.clear();
        } else {
          w += ch;
        }
      }
      if (!w.empty()) words.push_back(w);
      // DCC SEND name addr port size / DCC CHAT chat addr port
      return words.size() >= 5 ? std::stoi(words[4]) : 0;
    }
    return 0;
  }
  int wait_offer(std::size_t n = 0) {
    int port = 0;
    wait_until([&] { return (port = offered_port(n)) != 0; }, 20);
    return port;
  }
  std::vector<std::string> commands() {
    std::lock_guard lock(sink_mutex());
    return sunk_commands();
  }

  bool general_shows(const std::string& part) {
    for (const std::string& l : lines(general()))
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  WindowId next_dialog_ = 1'000'000;
};

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A plain TCP connection to a loopback port, for a peer that misbehaves.
inline int connect_loopback(int port) {
  int s = net::make_stream_socket();
  if (net::connect_ipv4(s, htonl(INADDR_LOOPBACK), std::uint16_t(port)) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline void send_ack(int sock, std::uint32_t count) {
  const std::uint32_t v = htonl(count);
  net::send_all(sock, reinterpret_cast<const char*>(&v), 4);
}
