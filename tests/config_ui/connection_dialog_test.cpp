// The connection dialog: what it shows, what OK puts into the connection
// globals, and that it starts nothing while connected.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "config/ui/connection_dialog.h"
#include "core/client.h"
#include "dialog_fixture.h"
#include "protocol/connection.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/window_ids.h"

namespace {

class ConnectionDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    for (SharedText* t : {&session().server_host, &session().server_port, &session().server_password, &session().real_name, &session().user_id, &session().nick}) t->set("");
    // As if connected: OK must then start nothing.
    session().reader_id.store(4242);
    client().ident_thread_id.store(4243);
  }
  void TearDown() override {
    dialog_.reset();
    session().reader_id.store(0);
    client().ident_thread_id.store(0);
    DialogTest::TearDown();
  }
  // A fresh dialog on the screen, as the menu command opens it.
  ConnectionDialog& open() {
    dialog_ = std::make_unique<ConnectionDialog>(ConnectionTarget{});
    dialog_->show();
    return *dialog_;
  }
  // OK as the person presses it; true when the dialog stayed open.
  bool press_ok() {
    QTest::mouseClick(dialog_->ok_button(), Qt::LeftButton);
    return dialog_->isVisible();
  }
  void fill(const std::string& server, const std::string& port, const std::string& nick) {
    type(dialog_->server(), server);
    type(dialog_->port(), port);
    type(dialog_->nick(), nick);
  }

  std::unique_ptr<ConnectionDialog> dialog_;
};

TEST_F(ConnectionDialogTest, OpensWithTheSettingsWhereTheRunHasNoneYet) {
  struct Row {
    const char* name;
    const char* ini;          // nullptr: no settings file
    const char* serv;         // session().server_host before opening
    const char* port;         // session().server_port before opening
    const char* nick;         // session().nick before opening
    const char* shown_server, *shown_port, *shown_nick, *shown_real, *shown_userid;
    std::vector<std::string> list;
  };
  const Row rows[] = {
      {"every key", "server=a.net:7000 b.net \nport=6667\nnickname=bob\nrealname=Bob B\nuserid=bb\n",
       "", "", "", "a.net:7000", "6667", "bob", "Bob B", "bb", {"a.net:7000", "b.net"}},
      {"no keys", "other=1\n", "", "", "", "", "", "", "", "", {}},
      {"no settings file", nullptr, "", "", "", "", "", "", "", "", {}},
      {"globals already set win", "server=a.net \nport=6667\nnickname=bob\n", "c.net", "7001",
       "carol", "c.net", "7001", "carol", "", "", {"a.net"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::remove((dir_ + "/zolvo.ini").c_str());
    reload_settings_file();
    if (r.ini) write_settings(r.ini);
    session().server_host.set(r.serv);
    session().server_port.set(r.port);
    session().nick.set(r.nick);
    ConnectionDialog& d = open();
    EXPECT_EQ(text(d.server()), r.shown_server);
    EXPECT_EQ(text(d.port()), r.shown_port);
    EXPECT_EQ(text(d.nick()), r.shown_nick);
    EXPECT_EQ(text(d.real_name()), r.shown_real);
    EXPECT_EQ(text(d.user_id()), r.shown_userid);
    EXPECT_EQ(items(d.server()), r.list);
    EXPECT_FALSE(d.tls()->isChecked());
    EXPECT_EQ(text(d.password()), "");
    // Escape leaves the session as it was: the look-ups were only shown.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(session().server_host.get(), r.serv);
    EXPECT_EQ(session().server_port.get(), r.port);
    EXPECT_EQ(session().nick.get(), r.nick);
    EXPECT_EQ(session().real_name.get(), "");
  }
}

// The dialog's own Cancel button closes it and takes nothing typed.
TEST_F(ConnectionDialogTest, ItsCancelButtonTakesNothing) {
  session().server_host.set("keep.example");
  ConnectionDialog& d = open();
  type(d.server(), "other.example");
  EXPECT_EQ(d.cancel_button()->text(), "Cancel");
  EXPECT_EQ(d.ok_button()->text(), "&OK");
  QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(session().server_host.get(), "keep.example");
}

TEST_F(ConnectionDialogTest, WithoutASettingsFileWhatWasTypedLastTimeStays) {
  session().real_name.set("Kept Name");
  session().user_id.set("kept");
  ConnectionDialog& d = open();
  EXPECT_EQ(text(d.real_name()), "Kept Name");
  EXPECT_EQ(text(d.user_id()), "kept");
}

// Every field is labelled, its label its buddy; the password is never shown.
TEST_F(ConnectionDialogTest, LimitsLabelsAndTheHiddenPassword) {
  ConnectionDialog& d = open();
  EXPECT_EQ(limit(d.server()), int(text::server_text_cap));
  EXPECT_EQ(limit(d.port()), 6);  // "+65535"
  EXPECT_EQ(limit(d.nick()), 32);
  EXPECT_EQ(limit(d.real_name()), 250);
  EXPECT_EQ(limit(d.user_id()), 32);
  EXPECT_EQ(d.password()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.tls()->text(), "TLS");
  std::vector<std::string> labels;
  for (QLabel* label : d.findChildren<QLabel*>())
    if (label->buddy()) labels.push_back(label->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"IRC Server", "Port", "Server Password", "Nickname",
                                              "Real Name", "Userid"}));
  EXPECT_EQ(d.windowTitle(), "Connection Information");
}

TEST_F(ConnectionDialogTest, OkSplitsTheServerTextAndTakesTheIdentity) {
  struct Row {
    const char* name;
    const char* server, *port_field, *userid;
    const char* serv, *port, *pass, *id;
  };
  const std::string v6 = "0000:0000:0000:0000:0000:0000:0000:0001";
  const std::string password(500, 'p');
  const std::string typed_v6 = "[" + v6 + "]:+6697:" + password;
  const Row rows[] = {
      {"host alone takes the port field", "irc.a.net", "6668", "me", "irc.a.net", "6668", "", "me"},
      {"a port in the text wins", "irc.a.net:7000", "6668", "me", "irc.a.net", "7000", "", "me"},
      {"colon password", "irc.a.net:7000:pw", "6668", "me", "irc.a.net", "7000", "pw", "me"},
      {"blank password", "irc.a.net:7000 pw", "6668", "me", "irc.a.net", "7000", "pw", "me"},
      {"empty user id", "irc.a.net", "6667", "", "irc.a.net", "6667", "", "zu2dur"},
      {"IPv6 literal and a long password", typed_v6.c_str(), "6668", "me", v6.c_str(), "+6697",
       password.c_str(), "me"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    session().server_password.set("old password");
    ConnectionDialog& d = open();
    fill(r.server, r.port_field, "nicky");
    type(d.real_name(), "Nicky N");
    type(d.user_id(), r.userid);
    EXPECT_FALSE(press_ok());
    EXPECT_EQ(session().server_host.get(), r.serv);
    EXPECT_EQ(session().server_port.get(), r.port);
    EXPECT_EQ(session().server_password.get(), r.pass);
    EXPECT_EQ(session().user_id.get(), r.id);
    EXPECT_EQ(session().nick.get(), "nicky");
    EXPECT_EQ(session().real_name.get(), "Nicky N");
  }
}

// TLS is the box, or a port written "+6697"; the password is the field's,
// else the one typed after the port. The network comes back to the same.
TEST_F(ConnectionDialogTest, TheTlsBoxAndThePasswordFieldGoWithTheServer) {
  struct Row {
    const char* name;
    const char* server, *port_field;
    bool tls;
    const char* password_field;
    const char* port, *pass, *entry;
  };
  const Row rows[] = {
      {"plain", "irc.a.net", "6667", false, "", "6667", "", "irc.a.net:6667"},
      {"box ticked", "irc.a.net", "6697", true, "", "+6697", "", "irc.a.net:+6697"},
      {"box and a typed port", "irc.a.net:7000", "6667", true, "", "+7000", "", "irc.a.net:+7000"},
      {"plus typed, box clear", "irc.a.net", "+6697", false, "", "+6697", "", "irc.a.net:+6697"},
      {"password field", "irc.a.net", "6697", true, "sesame", "+6697", "sesame",
       "irc.a.net:+6697:sesame"},
      {"field wins over typed", "irc.a.net:7000:typed", "6667", false, "field", "7000", "field",
       "irc.a.net:7000:field"},
      {"typed when the field is empty", "irc.a.net:7000:typed", "6667", false, "", "7000", "typed",
       "irc.a.net:7000:typed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ConnectionDialog& d = open();
    fill(r.server, r.port_field, "nicky");
    d.tls()->setChecked(r.tls);
    type(d.password(), r.password_field);
    EXPECT_FALSE(press_ok());
    EXPECT_EQ(session().server_host.get(), "irc.a.net");
    EXPECT_EQ(session().server_port.get(), r.port);
    EXPECT_EQ(session().server_password.get(), r.pass);
    EXPECT_EQ(session().own_entry.get(), r.entry);
  }
}

// The dialog opens with the TLS box for a "+" port, the port shown without
// it; a five-digit port is shown and used whole.
TEST_F(ConnectionDialogTest, ATlsPortOpensTickedAndIsKeptWhole) {
  session().server_host.set("irc.a.net");
  session().server_port.set("+16667");
  ConnectionDialog& d = open();
  EXPECT_EQ(text(d.port()), "16667");
  EXPECT_TRUE(d.tls()->isChecked());
  type(d.nick(), "nicky");
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(session().server_port.get(), "+16667");
  EXPECT_TRUE(shown_message_boxes().empty());
}

// The list shows servers without their passwords; picking one puts its
// host, port, TLS and password in their fields.
TEST_F(ConnectionDialogTest, AServerPickedFromTheListFillsItsFields) {
  write_settings("server=secret.net:+6697:hunter2 plain.net:7000 bare.net \nport=6667\n");
  ConnectionDialog& d = open();
  EXPECT_EQ(items(d.server()),
            (std::vector<std::string>{"secret.net:+6697", "plain.net:7000", "bare.net"}));
  // The first is shown at opening, its password in the hidden field.
  EXPECT_EQ(text(d.server()), "secret.net:+6697");
  EXPECT_EQ(text(d.password()), "hunter2");
  EXPECT_TRUE(d.tls()->isChecked());
  d.server()->setCurrentIndex(1);
  emit d.server()->activated(1);
  EXPECT_EQ(text(d.server()), "plain.net");
  EXPECT_EQ(text(d.port()), "7000");
  EXPECT_FALSE(d.tls()->isChecked());
  EXPECT_EQ(text(d.password()), "");
  d.server()->setCurrentIndex(0);
  emit d.server()->activated(0);
  EXPECT_EQ(text(d.server()), "secret.net");
  EXPECT_EQ(text(d.port()), "6697");
  EXPECT_TRUE(d.tls()->isChecked());
  type(d.nick(), "nicky");
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(session().own_entry.get(), "secret.net:+6697:hunter2");
  // A server without a port picked after one with a password does not take
  // that password along.
  ConnectionDialog& again = open();
  for (int pick : {0, 2}) {
    again.server()->setCurrentIndex(pick);
    emit again.server()->activated(pick);
  }
  EXPECT_EQ(text(again.server()), "bare.net");
  EXPECT_EQ(text(again.password()), "");
}

// OK stays in the dialog, naming the field, for a port that is none or
// an empty nickname; nothing reaches the session.
TEST_F(ConnectionDialogTest, OkRefusesAPortOutOfRangeAndAnEmptyNickname) {
  struct Row {
    const char* name;
    const char* server, *port_field, *nick;
    const char* box;  // "" when accepted
  };
  const Row rows[] = {
      {"lowest port", "irc.a.net", "1", "n", ""},
      {"highest port", "irc.a.net", "65535", "n", ""},
      {"TLS port", "irc.a.net", "+6697", "n", ""},
      {"port zero", "irc.a.net", "0", "n", "Port: \"0\" is no port"},
      {"port too high", "irc.a.net", "65536", "n", "Port: \"65536\" is no port"},
      {"empty port", "irc.a.net", "", "n", "Port: \"\" is no port"},
      {"letters", "irc.a.net", "66a", "n", "Port: \"66a\" is no port"},
      {"typed port too high", "irc.a.net:99999", "6667", "n", "IRC Server: \"99999\" is no port"},
      {"empty nickname", "irc.a.net", "6667", "", "Nickname: a nickname is needed"},
      {"blank nickname", "irc.a.net", "6667", "  ", "Nickname: a nickname is needed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    session().server_host.set("");
    shown_message_boxes().clear();
    open();
    fill(r.server, r.port_field, r.nick);
    const bool stayed = press_ok();
    if (std::string(r.box).empty()) {
      EXPECT_TRUE(shown_message_boxes().empty());
      EXPECT_EQ(session().server_host.get(), "irc.a.net");
      EXPECT_FALSE(stayed);
    } else {
      ASSERT_EQ(shown_message_boxes().size(), 1u);
      EXPECT_EQ(shown_message_boxes()[0].rfind(r.box, 0), 0u) << shown_message_boxes()[0];
      EXPECT_EQ(session().server_host.get(), "");
      EXPECT_TRUE(stayed);
    }
  }
}

// A server password that cannot fit in one PASS line is refused as typed,
// in either form of the server text or in its own field, never cut.
TEST_F(ConnectionDialogTest, OkRefusesAPasswordLongerThanAPassLine) {
  const struct {
    std::size_t size;
    const char* separator;  // "host:port:password", "host:port password", or "" for the field
  } rows[] = {{505, ":"}, {506, ":"}, {510, " "}, {511, ":"}, {600, " "},
              {505, ""},  {506, ""},  {600, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.size) + " \"" + r.separator + "\"");
    session().server_host.set("");
    session().server_password.set("");
    shown_message_boxes().clear();
    ConnectionDialog& d = open();
    const std::string password(r.size, 'p');
    const bool in_field = std::string(r.separator).empty();
    fill("irc.a.net:6667" + (in_field ? std::string() : r.separator + password), "", "n");
    if (in_field) type(d.password(), password);
    const bool stayed = press_ok();
    if (r.size <= 505) {
      EXPECT_TRUE(shown_message_boxes().empty());
      EXPECT_EQ(session().server_password.get(), password);
    } else {
      EXPECT_EQ(shown_message_boxes(),
                std::vector<std::string>{std::string(in_field ? "Server Password" : "IRC Server") +
                                         ": the password is too long: a server password "
                                         "can be at most 505 bytes (one PASS line)."});
      EXPECT_EQ(session().server_host.get(), "");
      EXPECT_TRUE(stayed);
    }
  }
}

TEST_F(ConnectionDialogTest, OkWhileConnectedStartsNothingAndKeepsTheTitle) {
  ui::window(ui_windows().general_window)->setWindowTitle("old.server");
  write_settings("nickname=bob\n");
  ConnectionDialog& d = open();
  type(d.server(), "new.server:7000");
  EXPECT_FALSE(press_ok());
  EXPECT_EQ(session().server_host.get(), "new.server");
  EXPECT_EQ(session().reader_id.load(), 4242u);
  EXPECT_EQ(client().ident_thread_id.load(), 4243u);
  EXPECT_EQ(ui::window(ui_windows().general_window)->windowTitle().toStdString(), "old.server");
  // Nothing goes into the settings file.
  EXPECT_EQ(settings_file(), "nickname=bob\n");
}

}  // namespace
