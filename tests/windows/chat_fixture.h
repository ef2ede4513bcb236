#pragma once
// Chat windows with a "server" at the other end of a socket pair: the
// connection globals point at one end, the test reads what the client sent
// from the other. Also the widgets of a chat window and a way to answer
// the next modal dialog.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "config/settings.h"
#include "core/client.h"
#include "net/transport.h"
#include "protocol/connection.h"
#include "protocol/parser.h"
#include "resources/ids.h"
#include "support/ui_fixture.h"
#include "windows/history.h"
#include "windows/output.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/entry_dialog.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/chat_windows.h"

class ChatFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    init_cmd_buf();
    command_services = {};
    pm::set_clipboard_text("");
  }

  void TearDown() override {
    if (server_ >= 0) {
      // The session lets go of the socket before it is closed.
      disconnect_from_server(session());
      ::close(client_);
      ::close(server_);
    }
    command_services = {};
    hwndListDlg.store(0);
    AddressDlg.store(0);
    TaskLstDlg = 0;
    UiFixture::TearDown();
  }

  // A line from the server, handled and shown.
  static void receive(std::string line) {
    parse_msg(session(), line);
    pm::process_posted();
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

  static pm::HWND control(Conversation* rec, int id) {
    return pm::window_from_id(rec->window.load(), id);
  }
  static QLineEdit* input(Conversation* rec) {
    return static_cast<QLineEdit*>(pm::widget_of(control(rec, ids::ctl_input)));
  }
  static ScrollbackView* scrollback(Conversation* rec) {
    return static_cast<ScrollbackView*>(pm::widget_of(control(rec, ids::ctl_scrollback)));
  }
  static std::string input_text(Conversation* rec) {
    return pm::query_window_text(control(rec, ids::ctl_input));
  }
  // Puts lines into a scrollback and selects the ones at `selected`.
  static void fill(Conversation* rec, const std::vector<std::string>& items,
                   const std::vector<int>& selected) {
    pm::HWND list = control(rec, ids::ctl_scrollback);
    for (const std::string& item : items) pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, item);
    for (int at : selected) pm::send(list, pm::LM_SELECTITEM, at, 1);
  }
  static int selection_count(Conversation* rec) {
    pm::HWND list = control(rec, ids::ctl_scrollback);
    int n = 0;
    for (pm::MRESULT at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST); at >= 0;
         at = pm::send(list, pm::LM_QUERYSELECTION, at))
      ++n;
    return n;
  }
  static void command(Conversation* rec, int id) {
    pm::send(rec->window.load(), pm::WM_COMMAND, id);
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
