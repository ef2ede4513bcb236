/*
 * Settles at start-up whether this process hands its address to one already running on the same
 * folder or becomes the one that listens. The claim's lock spans both halves: it is taken before
 * another process is looked for, and given up in serve() once listening has been tried. From then
 * on each connection sends one line, gets one answer and is closed, and an accepted request
 * reaches the callback from the event loop. The listener lives in one file-wide pointer until
 * stop() clears it.
 */
#include "windows/ui/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace single_instance {

namespace {

// A start that opens the socket and says nothing is cut off after this.
constexpr int request_wait_ms = 3000;
// Starts talking at once beyond this are turned away.
constexpr int max_talking = 8;

// With a null buffer getcwd allocates the result itself, so it must go back through free. A
// failure gives an empty string.
std::string working_folder() {
  char* here = ::getcwd(nullptr, 0);
  std::string folder = here ? here : "";
  std::free(here);
  return folder;
}

// Listens for later starts on the same folder.
class Listener : public QObject {
 public:
  Listener(std::function<void(const handover::Request&)> take) : take_(std::move(take)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(max_talking);
    connect(&server_, &QLocalServer::newConnection, this, &Listener::accept);
  }
  ~Listener() override { server_.close(); }

  bool listen(const std::string& path) {
    if (server_.listen(QString::fromStdString(path))) return true;
    std::fprintf(stderr, "zolvo: later starts on this folder will not find this one: %s\n",
                 server_.errorString().toLocal8Bit().constData());
    return false;
  }

 private:
  void accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // Sockets turned away here never enter talking_. The disconnected connection above has to
      // exist first, since abort() relies on it to delete the socket.
      if (talking_ >= max_talking || !handover::peer_is_this_user(int(socket->socketDescriptor()))) {
        socket->abort();
        continue;
      }
      ++talking_;
      // Counting down on destruction covers every ending alike: answered, timed out or dropped by
      // the other side.
      connect(socket, &QObject::destroyed, this, [this] { --talking_; });
      auto talk = std::make_shared<Talk>();
      QPointer<QLocalSocket> guard(socket);
      // The time runs from the connection and is not renewed by data, so sending slowly does not
      // extend it.
      QTimer::singleShot(request_wait_ms, socket, [guard] {
        if (guard) guard->abort();
      });
      connect(socket, &QLocalSocket::readyRead, socket, [this, socket, talk] { read(socket, *talk); });
    }
  }

  // What one start has said so far.
  struct Talk {
    QByteArray buffer;
    bool answered = false;
  };

  // May run several times for one request, as bytes arrive in pieces; talk carries them over. Only
  // the first line counts, and whatever follows the answer is read and dropped.
  void read(QLocalSocket* socket, Talk& talk) {
    QByteArray& buffer = talk.buffer;
    if (talk.answered) {
      socket->readAll();
      return;
    }
    // Reads no more than the room left, so the buffer cannot outgrow max_request. A full buffer
    // without a newline falls through to the refusal.
    buffer += socket->read(qint64(handover::max_request) - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() < qsizetype(handover::max_request)) return;
    std::string why = "the request is too long";
    std::optional<handover::Request> request;
    if (end >= 0)
      request = handover::parse_request(std::string_view(buffer.constData(), std::size_t(end)), &why);
    talk.answered = true;
    const QByteArray answer = request ? QByteArray("ok\n") : "refused " + QByteArray::fromStdString(why) + "\n";
    socket->write(answer);
    socket->flush();
    socket->disconnectFromServer();
    // The start that asked ends on the answer; the request is taken after.
    if (request)
      QTimer::singleShot(0, this, [this, r = std::move(*request)] { take_(r); });
  }

  QLocalServer server_;
  std::function<void(const handover::Request&)> take_;
  int talking_ = 0;
};

std::unique_ptr<Listener> listener;

}  // namespace

// Returns 0 when handed over, 2 when refused and 1 when the exchange failed. Without a socket path
// or the lock it returns -1, so that trouble does not keep the program from starting.
int hand_over_or_claim(handover::Claim& claim, const std::string& address) {
  std::string why;
  const std::string path = handover::socket_path(working_folder(), std::getenv("XDG_RUNTIME_DIR"), &why);
  if (path.empty()) {
    std::fprintf(stderr, "zolvo: %s\n", why.c_str());
    return -1;
  }
  if (!claim.lock(path, &why)) {
    std::fprintf(stderr, "zolvo: %s\n", why.c_str());
    return -1;
  }
  std::string answer;
  switch (handover::hand_over(path, handover::request_line(address), &answer)) {
    case handover::Outcome::handed:
      return 0;
    case handover::Outcome::refused:
      std::fprintf(stderr, "zolvo: the Zolvo running on this folder refused it: %s\n", answer.c_str());
      return 2;
    case handover::Outcome::failed:
      std::fprintf(stderr, "zolvo: a Zolvo is running on this folder but %s\n", answer.c_str());
      return 1;
    case handover::Outcome::no_one:
      break;
  }
  // Left behind by a program that did not end cleanly.
  if (!claim.clear_stale(&why)) {
    std::fprintf(stderr, "zolvo: %s; later starts on this folder will not find this one\n",
                 why.c_str());
    claim.abandon();
  }
  return -1;
}

void serve(handover::Claim& claim, std::function<void(const handover::Request&)> take) {
  if (claim.path().empty()) return;
  auto made = std::make_unique<Listener>(std::move(take));
  if (made->listen(claim.path())) listener = std::move(made);
  // Released only after listen(), so a start waiting for the lock finds the socket already
  // answering.
  claim.release();
}

void stop() { listener.reset(); }

}  // namespace single_instance
