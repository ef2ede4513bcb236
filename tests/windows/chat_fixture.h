#pragma once
// Chat windows with a "server" at the other end of a socket pair: the
// connection globals point at one end, the test reads what the client sent
// from the other. Also the widgets of a chat window and a way to answer
// the next modal dialog.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/client.h"
#include "net/transport.h"
#include "protocol/connection.h"
#include "protocol/parser.h"
#include "windows/ui/command_ids.h"
#include "support/ui_fixture.h"
#include "windows/history.h"
#include "windows/output.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/entry_dialog.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/text_codec.h"
#include <QClipboard>
#include <QGuiApplication>
#include "windows/ui/scrollback_view.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
// Until every window has left the window-message layer, the tests of the
// ones still on it reach it through this header.
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

class ChatFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    init_cmd_buf();
    ui_windows().command_services = {};
    QGuiApplication::clipboard()->setText("");
  }

  void TearDown() override {
    if (server_ >= 0) {
      // The session lets go of the socket before it is closed.
      disconnect_from_server(session());
      ::close(client_);
      ::close(server_);
    }
    ui_windows().command_services = {};
    ui_windows().channel_list.store(0);
    ui_windows().url_list.store(0);
    ui_windows().window_list = 0;
    UiFixture::TearDown();
  }

  // A channel window shown and active, 600 by 300, holding `lines`, once
  // the screen has caught up with them.
  Conversation* shown_channel(const std::string& name, const std::vector<std::string>& lines) {
    Conversation* chan = open_window(name);
    QWidget* window = ui::window(chan->window.load());
    window->resize(600, 300);
    window->show();
    window->activateWindow();
    for (const std::string& line : lines) print_msg(0, chan, line);
    ui::process_posted();
    settle();
    return chan;
  }
  // Lets the event loop run for about a tenth of a second.
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      QTest::qWait(5);
    }
  }

  // A line from the server, handled and shown.
  static void receive(std::string line) {
    parse_msg(session(), line);
    ui::process_posted();
  }

  // Marks the client connected to the test's end of a socket pair.
  void connect() {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    client_ = fds[0];
    server_ = fds[1];
    session().socket.store(client_);
    session().reader_id.store(4242);
    session().send_queue.open(std::make_shared<Transport>(client_), client().server_pace(), true);
  }

  // Everything the client has sent since the last call.
  std::string sent() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(server_, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, size_t(n));
    return got;
  }

  static ChatWindow* window(Conversation* rec) { return ChatWindow::of(rec->window.load()); }
  static QLineEdit* input(Conversation* rec) { return window(rec)->input(); }
  static ScrollbackView* scrollback(Conversation* rec) { return window(rec)->scrollback(); }
  static std::string input_text(Conversation* rec) { return encode_typed(input(rec)->text()); }
  // Puts lines into a scrollback and selects the ones at `selected`.
  static void fill(Conversation* rec, const std::vector<std::string>& items,
                   const std::vector<int>& selected) {
    for (const std::string& item : items) window(rec)->append_line(item);
    for (int at : selected)
      scrollback(rec)->selectionModel()->select(window(rec)->lines()->index(at), QItemSelectionModel::Select);
  }
  static int selection_count(Conversation* rec) {
    return int(scrollback(rec)->selectionModel()->selectedRows().size());
  }
  static void command(Conversation* rec, int id) { window(rec)->run_command(id); }
  // A right click at `at` (in `widget`), as the platform reports it.
  static void right_click(QWidget* widget, QPoint at = QPoint(5, 5)) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &e);
  }

  // Runs `act` on the next modal dialog once it is up (polling for two
  // seconds).
  static void answer_next_dialog(std::function<void(QWidget*)> act, int tries = 400) {
    QTimer::singleShot(5, [act, tries] {
      if (QWidget* modal = QApplication::activeModalWidget())
        act(modal);
      else if (tries > 0)
        answer_next_dialog(act, tries - 1);
    });
  }

  int client_ = -1;
  int server_ = -1;
};
