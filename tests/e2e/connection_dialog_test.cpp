// The connection dialog against a real IRC server: chosen from the menu,
// filled in and confirmed, it connects and registers; after the server is
// lost, the client comes back to that server by itself, and with coming
// back turned off the same dialog brings it back without a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <functional>

#include "config/settings.h"
#include "windows/ui/message_boxes.h"
#include "config/ui/connection_dialog.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "windows/ui/command_ids.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "support/ngircd.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/window_ids.h"

namespace {

// Chooses "Connect to server" in `general`; while the modal dialog runs,
// `fill` types into it and OK is pressed. False when no dialog came.
bool run_connection_dialog_with(WindowId general, const std::function<void(ConnectionDialog&)>& fill) {
  bool filled = false;
  // Owned here, so that a timer whose dialog never came dies with the call.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<ConnectionDialog*>(w);
      if (!dlg || !dlg->isVisible() || dlg->windowTitle() != "Connection Information") continue;
      fill(*dlg);
      filled = true;
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    }
  });
  timer.start(50);
  chat_command(general, ids::cmd_connect);
  return filled;
}

class ConnectionDialogE2E : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
    // No server in the list: nothing connects until the dialog says so.
    start_client("");
    settings().auto_connect.store(0);
  }

  // Chooses "Connect to server"; while the modal dialog runs, types the
  // server and identity into it and presses OK. False when no dialog came.
  bool connect_through_dialog(const std::string& server, const std::string& nick) {
    return run_connection_dialog_with(general_->window.load(), [&](ConnectionDialog& dlg) {
      dlg.server()->setEditText(QString::fromStdString(server));
      dlg.nick()->setText(QString::fromStdString(nick));
      dlg.real_name()->setText("Dialog User");
      dlg.user_id()->clear();
    });
  }

  Ngircd irc_{"Hello from the dialog test server"};
};

TEST_F(ConnectionDialogE2E, ConnectsRegistersAndComesBackAfterALoss) {
  const std::string server = "127.0.0.1:" + std::to_string(irc_.port());
  ASSERT_TRUE(connect_through_dialog(server, "dlgnick"));
  ASSERT_TRUE(wait_shown(general_, "dlgnick!~zu2dur@")) << scrollback();
  EXPECT_TRUE(wait_shown(general_, "Hello from the dialog test server"));
  EXPECT_EQ(ui::window(general_->window.load())->windowTitle().toStdString(), "127.0.0.1");

  // The server sees the identity typed into the dialog; no user id became
  // the default one.
  IrcPeer peer(irc_.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS dlgnick");
  const std::string whois = peer.wait_for(" 311 ");
  EXPECT_NE(whois.find("zu2dur"), std::string::npos) << whois;
  EXPECT_NE(whois.find(":Dialog User"), std::string::npos) << whois;

  // While connected the command only asks what to do; No to both does nothing.
  static std::vector<std::string> asked;
  ui::answer_boxes([](const std::string& text, bool) {
    asked.push_back(text);
    return false;
  });
  EXPECT_FALSE(connect_through_dialog(server, "other"));
  ui::answer_boxes([](const std::string&, bool) { return true; });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.front(), "Connect to another network as well?");

  // The server goes and comes back: the one the dialog chose comes back by
  // itself, with the identity typed into the dialog.
  irc_.stop();
  ASSERT_TRUE(wait_shown(general_, "lost; reconnecting now")) << scrollback();
  ASSERT_TRUE(irc_.start()) << irc_.log();
  ASSERT_TRUE(wait_shown(general_, "dlgnick!~zu2dur@", 2, 60)) << scrollback();

  // With coming back turned off, the same dialog brings it back.
  std::ofstream(dir_ + "/zolvo.ini", std::ios::app) << "reconnect=no\n";
  reload_settings_file();
  irc_.stop();
  ASSERT_TRUE(wait_shown(general_, "Connection to the IRC Server is lost")) << scrollback();
  EXPECT_EQ(session().reader_id.load(), 0u);
  ASSERT_TRUE(irc_.start()) << irc_.log();
  ASSERT_TRUE(connect_through_dialog(server, "dlgnick")) << scrollback();
  EXPECT_TRUE(wait_shown(general_, "dlgnick!~zu2dur@", 3)) << scrollback();
}

// Connecting while connected, answered "add a network": a second session
// with its own general window connects beside the first, which stays.
TEST_F(ConnectionDialogE2E, ConnectingWhileConnectedCanAddANetwork) {
  ASSERT_TRUE(connect_through_dialog("127.0.0.1:" + std::to_string(irc_.port()), "dlgnick"));
  ASSERT_TRUE(wait_shown(general_, "dlgnick!~zu2dur@")) << scrollback();
  Ngircd second{"Hello from the added network"};
  ASSERT_TRUE(second.start()) << second.log();

  ui::answer_boxes([](const std::string&, bool) { return true; });
  const bool filled = connect_through_dialog("127.0.0.1:" + std::to_string(second.port()), "addnick");
  ui::answer_boxes([](const std::string&, bool) { return true; });
  ASSERT_TRUE(filled);
  ASSERT_EQ(client().sessions().size(), 2u);
  Conversation* added = client().sessions()[1]->conversations.head();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->window.load(), general_->window.load());
  EXPECT_TRUE(wait_shown(added, "Hello from the added network")) << scrollback(added);
  EXPECT_FALSE(shows(general_, "Hello from the added network"));
  EXPECT_NE(session().reader_id.load(), 0u);
  EXPECT_EQ(client().sessions()[1]->nick.get(), "addnick");
}

// The TLS box and the Server Password field reach the server: a wrong
// password is turned away by a server that wants one, the right one
// registers; ticked, TLS carries the connection to the port typed bare.
class SecureConnectionDialogE2E : public ClientFixture {
 protected:
  // The dialog filled with a host, a bare port, the TLS box and a password.
  bool connect(const std::string& host, int port, bool tls, const std::string& password) {
    return run_connection_dialog_with(general_->window.load(), [&](ConnectionDialog& dlg) {
      dlg.server()->setEditText(QString::fromStdString(host));
      dlg.port()->setText(QString::number(port));
      dlg.tls()->setChecked(tls);
      dlg.password()->setText(QString::fromStdString(password));
      dlg.nick()->setText("secnick");
    });
  }
};

TEST_F(SecureConnectionDialogE2E, TheServerPasswordIsSentAndAWrongOneIsRefused) {
  Ngircd irc{"Hello to those who know the word", "[Global]\nPassword = sesame\n"};
  ASSERT_TRUE(irc.start()) << irc.log();
  start_client("", "reconnect=no\nauto_connect=no\n");
  settings().auto_connect.store(0);
  ASSERT_TRUE(connect("127.0.0.1", irc.port(), false, "wrong"));
  ASSERT_TRUE(wait_until([] { return session().reader_id.load() == 0; }, 20)) << scrollback();
  EXPECT_FALSE(shows(general_, "Hello to those who know the word")) << scrollback();
  ASSERT_TRUE(connect("127.0.0.1", irc.port(), false, "sesame"));
  EXPECT_TRUE(wait_shown(general_, "Hello to those who know the word")) << scrollback();
  EXPECT_EQ(session().own_entry.get(), "127.0.0.1:" + std::to_string(irc.port()) + ":sesame");
}

TEST_F(SecureConnectionDialogE2E, TheTlsBoxConnectsWithTls) {
  IrcServer irc{IrcServer::Kind::inspircd, "Hello over TLS"};
  ASSERT_TRUE(irc.make_self_signed("localhost")) << irc.log();
  ASSERT_TRUE(irc.start()) << irc.log();
  start_client("", "tls_accept_invalid=yes\nauto_connect=no\n");
  settings().auto_connect.store(0);
  ASSERT_TRUE(connect("localhost", irc.port(), true, ""));
  ASSERT_TRUE(wait_shown(general_, "Hello over TLS")) << scrollback() << irc.log();
  EXPECT_TRUE(shows(general_, "TLS connection established (TLSv1.")) << scrollback();
  EXPECT_EQ(session().server_port.get(), "+" + std::to_string(irc.port()));
}

}  // namespace
