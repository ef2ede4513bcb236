// The connection dialog: what it shows, what OK puts into the connection
// globals, and that it starts nothing while connected.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "config/ui/connection_dialog.h"
#include "core/client.h"
#include "dialog_fixture.h"
#include "protocol/connection.h"
#include "resources/ids.h"
#include "windows/ui/chat_windows.h"

namespace {

class ConnectionDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The session outlives a single test, and the dialog prefers a text already set there to one
    // from the settings. Leftovers from an earlier test would hide what the settings supply.
    for (SharedText* t : {&session().server_host, &session().server_port, &session().server_password, &session().real_name, &session().user_id, &session().nick}) t->set("");
    // As if connected: OK must then start nothing.
    session().reader_id.store(4242);
    // Both ids are arbitrary non-zero marks, distinct so that a test can tell that OK left each
    // one alone.
    client().ident_thread_id.store(4243);
  }
  void TearDown() override {
    // The ids go back to zero before the base class cleans up, so no later test starts out looking
    // connected.
    session().reader_id.store(0);
    client().ident_thread_id.store(0);
    DialogTest::TearDown();
  }
  // This hides the base class's open, so the call has to name DialogTest. The tests then reach the
  // window through dlg_.
  pm::HWND open() { return DialogTest::open(EntSvrProc, ids::dlg_connection); }
};

TEST_F(ConnectionDialogTest, OpensWithTheSettingsWhereTheRunHasNoneYet) {
  struct Row {
    const char* name;
    const char* ini;          // nullptr: no settings file
    const char* serv;         // session().server_host before opening
    const char* port;         // session().server_port before opening
    const char* nick;         // session().nick before opening
    const char* shown_server, *shown_port, *shown_nick, *shown_real, *shown_userid;
    // Expected entries of the server list, one for each blank-separated item of the server
    // setting; the blank at its end adds none.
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
    // Deleting the file is not enough, because look-ups answer from what was last read. Without
    // the reload, a row with no file would still show the previous row's settings. The result of
    // the removal is ignored since the file may not exist yet.
    std::remove((dir_ + "/zolvo.ini").c_str());
    reload_settings_file();
    if (r.ini) write_settings(r.ini);
    session().server_host.set(r.serv);
    session().server_port.set(r.port);
    session().nick.set(r.nick);
    open();
    EXPECT_EQ(text(ids::ctl_conn_server), r.shown_server);
    EXPECT_EQ(text(ids::ctl_conn_port), r.shown_port);
    EXPECT_EQ(text(ids::ctl_conn_nick), r.shown_nick);
    EXPECT_EQ(text(ids::ctl_conn_realname), r.shown_real);
    EXPECT_EQ(text(ids::ctl_conn_userid), r.shown_userid);
    // The list comes from the settings even when the field itself shows the session's server: the
    // last row shows c.net above a list holding only a.net.
    EXPECT_EQ(items(ids::ctl_conn_server), r.list);
    // Cancel leaves the session as it was: the look-ups were only shown.
    press(ids::DID_CANCEL);
    EXPECT_EQ(session().server_host.get(), r.serv);
    EXPECT_EQ(session().server_port.get(), r.port);
    EXPECT_EQ(session().nick.get(), r.nick);
    EXPECT_EQ(session().real_name.get(), "");
    // Cancel closes the dialog without destroying it, so each row removes its own window before
    // the next one opens.
    pm::destroy_window(dlg_);
  }
}

// The dialog's own Cancel button closes it and takes nothing typed.
TEST_F(ConnectionDialogTest, ItsCancelButtonTakesNothing) {
  session().server_host.set("keep.example");
  open();
  pm::set_dlg_item_text(dlg_, ids::ctl_conn_server, "other.example");
  QPushButton* cancel = nullptr;
  // Looks for the real button by its label, without the mnemonic mark, so that the click takes the
  // path a user's click takes instead of sending the command id as press does.
  for (QPushButton* b : pm::widget_of(dlg_)->findChildren<QPushButton*>())
    if (b->text().remove('&') == "Cancel") cancel = b;
  ASSERT_NE(cancel, nullptr);
  QWidget* window = pm::widget_of(dlg_);
  // A window that was never shown is not visible either, so without this the check after the click
  // would pass even if Cancel did nothing.
  window->show();
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(session().server_host.get(), "keep.example");
  pm::destroy_window(dlg_);
}

TEST_F(ConnectionDialogTest, WithoutASettingsFileWhatWasTypedLastTimeStays) {
  // Neither text comes from a file here; the session is the only source, and the dialog must show
  // it instead of blanking the fields.
  session().real_name.set("Kept Name");
  session().user_id.set("kept");
  open();
  EXPECT_EQ(text(ids::ctl_conn_realname), "Kept Name");
  EXPECT_EQ(text(ids::ctl_conn_userid), "kept");
}

TEST_F(ConnectionDialogTest, LimitsOfTheFields) {
  open();
  EXPECT_EQ(limit(ids::ctl_conn_server), int(text::server_text_cap));
  EXPECT_EQ(limit(ids::ctl_conn_port), 6);  // "+65535"
  EXPECT_EQ(limit(ids::ctl_conn_nick), 32);
  EXPECT_EQ(limit(ids::ctl_conn_realname), 250);
  EXPECT_EQ(limit(ids::ctl_conn_userid), 32);
}

TEST_F(ConnectionDialogTest, OkSplitsTheServerTextAndTakesTheIdentity) {
  struct Row {
    const char* name;
    const char* server, *port_field, *userid;
    const char* serv, *port, *pass, *id;
  };
  const std::string v6 = "0000:0000:0000:0000:0000:0000:0000:0001";
  // 500 characters stay under the 505 a password may have. With the 39-character address,
  // brackets, colons and port, the typed text is 548 characters long, which the server field has
  // to take uncut.
  const std::string password(500, 'p');
  // The rows keep only pointers into these strings, so the strings must be named and outlive the
  // loop.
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
    // A leftover from an earlier connection. Rows that expect an empty password show that OK
    // overwrites it even when none was typed.
    session().server_password.set("old password");
    open();
    type(ids::ctl_conn_server, r.server);
    type(ids::ctl_conn_port, r.port_field);
    type(ids::ctl_conn_nick, "nicky");
    type(ids::ctl_conn_realname, "Nicky N");
    type(ids::ctl_conn_userid, r.userid);
    press(ids::DID_OK);
    EXPECT_EQ(session().server_host.get(), r.serv);
    EXPECT_EQ(session().server_port.get(), r.port);
    EXPECT_EQ(session().server_password.get(), r.pass);
    // An empty user id is not stored as such: OK puts "zu2dur" in its place.
    EXPECT_EQ(session().user_id.get(), r.id);
    EXPECT_EQ(session().nick.get(), "nicky");
    EXPECT_EQ(session().real_name.get(), "Nicky N");
    pm::destroy_window(dlg_);
  }
}

// A five-digit port is shown and used whole.
TEST_F(ConnectionDialogTest, AFiveDigitPortIsKeptWhole) {
  session().server_host.set("irc.a.net");
  session().server_port.set("+16667");
  open();
  EXPECT_EQ(text(ids::ctl_conn_port), "+16667");
  // The session and settings give no nickname here, and OK refuses an empty one, so the port would
  // never be stored without this.
  type(ids::ctl_conn_nick, "nicky");
  press(ids::DID_OK);
  EXPECT_EQ(session().server_port.get(), "+16667");
  EXPECT_TRUE(shown_message_boxes().empty());
}

// OK stays in the dialog, naming the field, for a port that is none or
// an empty nickname; nothing reaches the session.
TEST_F(ConnectionDialogTest, OkRefusesAPortOutOfRangeAndAnEmptyNickname) {
  struct Row {
    const char* name;
    const char* server, *port_field, *nick;
    // Start of the expected message. It names the field the bad port came from: "99999" typed
    // after the host is blamed on IRC Server, although the port field holds a valid 6667.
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
    // An accepted row leaves its host in the session, which would make the check for an untouched
    // session fail in a refused row.
    session().server_host.set("");
    // Messages pile up across rows; clearing them lets the count of one below speak for this row
    // alone.
    shown_message_boxes().clear();
    open();
    type(ids::ctl_conn_server, r.server);
    type(ids::ctl_conn_port, r.port_field);
    type(ids::ctl_conn_nick, r.nick);
    press(ids::DID_OK);
    if (std::string(r.box).empty()) {
      EXPECT_TRUE(shown_message_boxes().empty());
      EXPECT_EQ(session().server_host.get(), "irc.a.net");
    } else {
      ASSERT_EQ(shown_message_boxes().size(), 1u);
      // rfind from position 0 matches only at the start, so the wording after the prefix is left
      // open.
      EXPECT_EQ(shown_message_boxes()[0].rfind(r.box, 0), 0u) << shown_message_boxes()[0];
      EXPECT_EQ(session().server_host.get(), "");
      EXPECT_TRUE(pm::is_window(dlg_));
    }
    pm::destroy_window(dlg_);
  }
}

// A server password that cannot fit in one PASS line is refused as typed,
// in either form of the server text, never cut.
TEST_F(ConnectionDialogTest, OkRefusesAPasswordLongerThanAPassLine) {
  const struct {
    std::size_t size;
    const char* separator;  // "host:port:password" or "host:port password"
  } rows[] = {{505, ":"}, {506, ":"}, {510, " "}, {511, ":"}, {600, " "}};
  // 505 is the last size that fits: "PASS " takes 5 bytes and the line end 2, which makes 512, the
  // longest IRC line. 506 is the first one refused.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.size);
    session().server_host.set("");
    session().server_password.set("");
    shown_message_boxes().clear();
    open();
    // The port is part of the text, so the port field plays no role and only the password's length
    // can decide the row.
    type(ids::ctl_conn_server, "irc.a.net:6667" + std::string(r.separator) + std::string(r.size, 'p'));
    type(ids::ctl_conn_nick, "n");
    press(ids::DID_OK);
    if (r.size <= 505) {
      EXPECT_TRUE(shown_message_boxes().empty());
      EXPECT_EQ(session().server_password.get(), std::string(r.size, 'p'));
    } else {
      EXPECT_EQ(shown_message_boxes(),
                std::vector<std::string>{"IRC Server: the password is too long: a server password "
                                         "can be at most 505 bytes (one PASS line)."});
      EXPECT_EQ(session().server_host.get(), "");
      EXPECT_TRUE(pm::is_window(dlg_));
    }
    pm::destroy_window(dlg_);
  }
}

TEST_F(ConnectionDialogTest, OkWhileConnectedStartsNothingAndKeepsTheTitle) {
  pm::set_window_text(hwndChatDlg, "old.server");
  // Supplies the nickname OK insists on, as the session has none and the test types none. It is
  // also the content the file must still have at the end.
  write_settings("nickname=bob\n");
  open();
  type(ids::ctl_conn_server, "new.server:7000");
  press(ids::DID_OK);
  // OK does take the new server into the session while connected; only the threads and the window
  // title stay as they were.
  EXPECT_EQ(session().server_host.get(), "new.server");
  EXPECT_EQ(session().reader_id.load(), 4242u);
  EXPECT_EQ(client().ident_thread_id.load(), 4243u);
  EXPECT_EQ(pm::query_window_text(hwndChatDlg), "old.server");
  // Nothing goes into the settings file.
  EXPECT_EQ(settings_file(), "nickname=bob\n");
}

}  // namespace
