#pragma once
// Real IRC clients as the other party of end-to-end DCC tests, each in a
// temporary folder of its own and driven through its own control
// interface: WeeChat (headless, through its FIFO plugin) and irssi (through
// a Perl script that reads a FIFO and logs DCC events to a file). Both
// accept offered files and chats on their own.
#include <string>
#include <sys/types.h>

class PeerClient {
 public:
  virtual ~PeerClient();
  PeerClient(const PeerClient&) = delete;
  PeerClient& operator=(const PeerClient&) = delete;

  // False when the client could not be started or did not register.
  virtual bool start(int irc_port) = 0;
  // Runs one of the client's own commands ("/dcc send nick path").
  virtual void command(const std::string& line) = 0;
  // Says text in the DCC chat with nick.
  virtual void chat(const std::string& nick, const std::string& text) = 0;
  // Whether the chat with nick has shown `text` from the other side.
  virtual bool chat_shows(const std::string& nick, const std::string& text) = 0;
  // The path of a received file whose name ends in `name` ("" when none).
  std::string received(const std::string& name) const;
  // Where the client keeps a file `name` it is receiving from `sender` (a
  // part placed there is resumed).
  virtual std::string download_path(const std::string& sender, const std::string& name) const {
    return downloads_ + "/" + name;
  }
  // The bytes of a received file once it has `size` bytes ("" before).
  std::string received_bytes(const std::string& name, std::size_t size) const;

  const std::string& dir() const { return dir_; }
  const std::string& nick() const { return nick_; }
  virtual std::string log() const;  // what the client wrote, for failures
  void stop();

 protected:
  PeerClient(const char* kind, std::string nick);
  std::string dir_, nick_, downloads_;
  pid_t pid_ = -1;
};

class WeechatPeer : public PeerClient {
 public:
  explicit WeechatPeer(std::string nick = "wee") : PeerClient("weechat", std::move(nick)) {}
  ~WeechatPeer() override { stop(); }
  bool start(int irc_port) override;
  void command(const std::string& line) override;
  void chat(const std::string& nick, const std::string& text) override;
  bool chat_shows(const std::string& nick, const std::string& text) override;
  // WeeChat puts the sender's nickname in front of the name, and keeps a
  // file it is still receiving (the one it resumes) under ".part".
  std::string download_path(const std::string& sender, const std::string& name) const override {
    return downloads_ + "/" + sender + "." + name + ".part";
  }

 private:
  void fifo_line(const std::string& line);
};

class IrssiPeer : public PeerClient {
 public:
  explicit IrssiPeer(std::string nick = "irs") : PeerClient("irssi", std::move(nick)) {}
  ~IrssiPeer() override;
  bool start(int irc_port) override;
  void command(const std::string& line) override;
  void chat(const std::string& nick, const std::string& text) override;
  bool chat_shows(const std::string& nick, const std::string& text) override;
  std::string events() const;
  std::string log() const override { return events(); }

 private:
  int pty_ = -1;
  int drain_pid_ = -1;
};

// Whether the peer's program is installed.
bool weechat_available();
bool irssi_available();
