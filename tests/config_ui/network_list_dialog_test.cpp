// The Network List on the real widgets: filled as a person fills it, OK
// stores the list in zolvo.ini, Cancel leaves it, and what cannot be stored
// is said beside the field that needs mending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <fstream>
#include <sstream>
#include <string>

#include "config/networks.h"
#include "config/settings.h"
#include "config/ui/network_list_dialog.h"
#include "core/client.h"
#include "support/ui_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Works the network list dialog through its own widgets, then checks the settings file and the
// list the program runs with. Each test writes a settings file, opens the dialog, edits, and
// presses OK or Cancel or leaves a dialog for the teardown. The helpers process events after each
// step, so that the next one sees its outcome. Servers are entered in a second dialog reached from
// the first, and names in the editor that opens inside the list row.
class NetworkListDialogTest : public UiFixture {
 protected:
  // A test that stops at a failed ASSERT, or ends without OK or Cancel, leaves its dialog open. It
  // is deleted here so that the next test starts with none, and before the base class takes down
  // what it set up.
  void TearDown() override {
    if (NetworkListDialog* open = open_network_list_dialog()) delete open;
    UiFixture::TearDown();
  }

  NetworkListDialog* open_list() {
    open_network_list(session());
    NetworkListDialog* dialog = open_network_list_dialog();
    // Only an EXPECT, because ASSERT cannot be used in a function that returns a value. Callers
    // therefore check the pointer again with ASSERT.
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  // Read afresh on each call and in binary, so that the comparisons with the text written earlier
  // are exact.
  std::string file() {
    std::ifstream in(dir_ + "/zolvo.ini", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static void press(NetworkListDialog* dialog, const char* name) {
    QPushButton* b = dialog->button(name);
    // A failed ASSERT leaves only this helper, not the test that called it. The name in the
    // message tells which button was missing.
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
  }
  // Adds a server through its dialog, as typed there.
  static void add_server(NetworkListDialog* dialog, const QString& host, bool tls,
                         const QString& password) {
    press(dialog, "add_server");
    ServerDialog* server = dialog->server_dialog();
    ASSERT_NE(server, nullptr);
    server->host()->setText(host);
    // The port is never typed: the tests expect the dialog to give 6697 with TLS on and 6667 with
    // it off.
    server->tls()->setChecked(tls);
    server->password()->setText(password);
    server->accept();
    QApplication::processEvents();
  }
  // Types a name into the row's editor, as Add and Rename open it, and
  // presses Enter.
  static void type_name(NetworkListDialog* dialog, const QString& name) {
    // The editor exists only while a row is being edited, so "add" or "rename" has to be pressed
    // first.
    QLineEdit* editor = dialog->networks()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The old name is selected so that typing replaces it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Whether the dialog is still open (OK that refuses keeps it).
  static bool still_open() { return open_network_list_dialog() != nullptr &&
                                    open_network_list_dialog()->isVisible(); }
};

TEST_F(NetworkListDialogTest, FilledAndConfirmedTheFileHoldsTheList) {
  write_settings("nickname=me\nserver=old.example:7000\n");
  NetworkListDialog* dialog = open_list();
  ASSERT_NE(dialog, nullptr);
  // The server line of an older file shows as a network of its own.
  ASSERT_EQ(dialog->networks()->count(), 1);
  // The network takes its name from the host. The port, after a colon in the old line, is shown
  // after a slash.
  EXPECT_EQ(dialog->networks()->item(0)->text(), "old.example");
  EXPECT_EQ(dialog->servers()->item(0)->text(), "old.example/7000");

  press(dialog, "add");
  // The new network goes below the others and becomes the current row, so the fields filled in
  // next belong to it.
  ASSERT_EQ(dialog->networks()->currentRow(), 1);
  type_name(dialog, "Libera.Chat");
  EXPECT_EQ(dialog->networks()->currentItem()->text(), "Libera.Chat");
  add_server(dialog, "irc.libera.chat", true, "serverpw");
  // Brackets are accepted when typed but neither shown nor stored. The slash before the port keeps
  // it apart from the colons of the address.
  add_server(dialog, "[2001:db8::1]", false, "");
  EXPECT_EQ(dialog->servers()->item(0)->text(), "irc.libera.chat/6697  TLS  password");
  EXPECT_EQ(dialog->servers()->item(1)->text(), "2001:db8::1/6667");
  dialog->nick()->setText("libnick");
  // Commas may separate the names here, while the file separates them with blanks.
  dialog->alternates()->setText("libnick_, libnick__");
  dialog->sasl_user()->setText("account");
  dialog->sasl_password()->setText("saslpw");
  // A channel typed without its sign gets one: "zolvo" is stored as "#zolvo", and "#linux" stays
  // as it is.
  dialog->channels()->setText("zolvo #linux");
  dialog->connect_at_start()->setChecked(true);
  press(dialog, "ok");
  // The refusal is read only if the check fails, which means the dialog is still open. After an OK
  // that worked, the pointer must not be used.
  ASSERT_FALSE(still_open()) << dialog->refusal()->text().toStdString();

  const std::string stored = file();
  EXPECT_THAT(stored, HasSubstr("network.1.name=old.example\nnetwork.1.server.1=old.example/7000\n"));
  // One long string, so the order of the lines is checked too, and that nothing stands between
  // them. Numbers count from 1 in list order, and the plus sign before a port marks TLS.
  EXPECT_THAT(stored, HasSubstr("network.2.name=Libera.Chat\n"
                                "network.2.server.1=irc.libera.chat/+6697\n"
                                "network.2.server.1.password=serverpw\n"
                                "network.2.server.2=2001:db8::1/6667\n"
                                "network.2.nick=libnick\n"
                                "network.2.alternates=libnick_ libnick__\n"
                                "network.2.sasl_user=account\n"
                                "network.2.sasl_password=saslpw\n"
                                "network.2.channels=#zolvo #linux\n"
                                "network.2.connect_at_start=yes\n"));
  EXPECT_THAT(stored, HasSubstr("server=old.example:7000\n"));  // for an older version
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/zolvo.ini").c_str(), &st), 0);
  // The mask picks out the rights of group and others. Mode 0600 gives 0 and passes, while 0640
  // would leave 040 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // The program runs with it at once.
  const std::shared_ptr<const NetworkEntry> libera = network_named("libera.chat");
  ASSERT_NE(libera, nullptr);
  EXPECT_EQ(libera->channels, (std::vector<std::string>{"#zolvo", "#linux"}));
  EXPECT_TRUE(libera->connect_at_start);
}

TEST_F(NetworkListDialogTest, CancelLeavesTheFileAsItWas) {
  // The second server of One has a blank in its host and cannot be read. Cancel must keep even
  // that line, as the whole file is compared below.
  const std::string before =
      "network.1.name=One\nnetwork.1.server.1=one.example/6667\nnetwork.1.nick=first\n"
      "network.1.server.2=bad host/6667\n"
      "network.2.name=Two\nnetwork.2.server.1=two.example/+6697\n";
  write_settings(before);
  NetworkListDialog* dialog = open_list();
  ASSERT_NE(dialog, nullptr);
  // A line the list cannot read is named, since OK would drop it.
  QLabel* unread = dialog->findChild<QLabel*>("unread");
  ASSERT_NE(unread, nullptr);
  EXPECT_THAT(unread->text().toStdString(), HasSubstr("network.1.server.2: Host:"));
  EXPECT_EQ(dialog->nick()->text(), "first");
  dialog->nick()->setText("changed");
  // The moved network stays current, so "remove" takes away One, not Two. With the nickname, that
  // makes three kinds of edit for Cancel to forget.
  press(dialog, "down");
  press(dialog, "remove");
  press(dialog, "cancel");
  EXPECT_FALSE(still_open());
  EXPECT_EQ(file(), before);
  // The list in memory must be untouched as well, not only the file.
  EXPECT_EQ(network_list()->networks.size(), 2u);
  EXPECT_EQ(network_list()->networks[0].nick, "first");
}

TEST_F(NetworkListDialogTest, ReorderedRenamedAndRemovedAsShown) {
  write_settings(
      "network.1.name=One\nnetwork.1.server.1=one.example/6667\n"
      "network.2.name=Two\nnetwork.2.server.1=two.example/6667\nnetwork.2.channels=#two\n"
      "network.3.name=Three\nnetwork.3.server.1=three.example/6667\n");
  NetworkListDialog* dialog = open_list();
  ASSERT_NE(dialog, nullptr);
  dialog->networks()->setCurrentRow(1);
  press(dialog, "up");  // Two, One, Three
  EXPECT_EQ(dialog->channels()->text(), "#two");  // the moved network stays shown
  dialog->networks()->setCurrentRow(2);
  press(dialog, "remove");  // Two, One
  dialog->networks()->setCurrentRow(1);
  press(dialog, "rename");
  type_name(dialog, "Uno");
  dialog->servers()->setCurrentRow(0);
  // One has no server between this step and the next, which the dialog must allow while it is
  // being edited.
  press(dialog, "remove_server");
  add_server(dialog, "uno.example", false, "");
  press(dialog, "ok");
  ASSERT_FALSE(still_open()) << dialog->refusal()->text().toStdString();
  const std::shared_ptr<const NetworkList> list = network_list();
  ASSERT_EQ(list->networks.size(), 2u);
  EXPECT_EQ(list->networks[0].name, "Two");
  EXPECT_EQ(list->networks[0].channels, std::vector<std::string>{"#two"});
  EXPECT_EQ(list->networks[1].name, "Uno");
  EXPECT_EQ(list->networks[1].servers, (std::vector<NetworkServer>{{"uno.example", 6667, false, ""}}));
  // Three networks were stored and two are left, now numbered 1 and 2. Old lines under number 3
  // would bring Three back at the next reading.
  EXPECT_THAT(file(), Not(HasSubstr("network.3.")));
}

TEST_F(NetworkListDialogTest, WhatCannotBeStoredIsSaidAtItsField) {
  const std::string before = "network.1.name=One\nnetwork.1.server.1=one.example/6667\n";
  write_settings(before);
  NetworkListDialog* dialog = open_list();
  ASSERT_NE(dialog, nullptr);

  // A server dialog keeps a host it cannot take, and says why.
  press(dialog, "add_server");
  ServerDialog* server = dialog->server_dialog();
  ASSERT_NE(server, nullptr);
  server->host()->setText("bad host");
  server->accept();
  QApplication::processEvents();
  EXPECT_TRUE(server->isVisible());
  EXPECT_THAT(server->refusal()->text().toStdString(), HasSubstr("Host: a host name cannot hold blanks"));
  // Asks the dialog for its own focus field, which does not depend on the dialog being the active
  // window.
  EXPECT_EQ(server->focusWidget(), server->host());
  server->reject();
  QApplication::processEvents();
  EXPECT_EQ(dialog->servers()->count(), 1);

  struct Row {
    const char* name;
    // A pointer to the getter lets one loop fill and check a different field for each row.
    QLineEdit* (NetworkListDialog::*getter)() const;
    const char* value;
    const char* said;
  } const rows[] = {
      {"channel", &NetworkListDialog::channels, "#a:b",
       "One: Channels: #a:b: the channel name holds a character a channel cannot have"},
      {"nickname", &NetworkListDialog::nick, "9lives",
       "One: Nickname: a nickname cannot start with a digit"},
      {"SASL password alone", &NetworkListDialog::sasl_password, "pw",
       "One: SASL user: a login needs the user as well as the password"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QLineEdit* field = (dialog->*row.getter)();
    field->setText(row.value);
    press(dialog, "ok");
    ASSERT_TRUE(still_open());
    EXPECT_TRUE(dialog->refusal()->isVisible());
    EXPECT_THAT(dialog->refusal()->text().toStdString(), HasSubstr(row.said));
    // A password without a user is refused at the user field, since that is the one left to fill
    // in. The other rows expect the focus on the field they filled.
    QWidget* expected = row.getter == &NetworkListDialog::sasl_password
                            ? static_cast<QWidget*>(dialog->sasl_user())
                            : static_cast<QWidget*>(field);
    EXPECT_EQ(dialog->focusWidget(), expected);
    // Emptied so that the next row is refused for its own value and not for this one.
    field->clear();
    // A refused OK must write nothing, not even the parts that were valid.
    EXPECT_EQ(file(), before);
  }
}

TEST_F(NetworkListDialogTest, PasswordsAreHiddenAndEveryFieldIsNamed) {
  write_settings("network.1.name=One\nnetwork.1.server.1=one.example/6667\n"
                 "network.1.server.1.password=srvpw\nnetwork.1.sasl_user=u\n"
                 "network.1.sasl_password=saslpw\n");
  NetworkListDialog* dialog = open_list();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->sasl_password()->echoMode(), QLineEdit::Password);
  dialog->show_sasl_password()->setChecked(true);
  EXPECT_EQ(dialog->sasl_password()->echoMode(), QLineEdit::Normal);
  dialog->show_sasl_password()->setChecked(false);
  EXPECT_EQ(dialog->sasl_password()->echoMode(), QLineEdit::Password);
  // The server row says that there is a password, never which.
  EXPECT_THAT(dialog->servers()->item(0)->text().toStdString(), Not(HasSubstr("srvpw")));
  // No server row is chosen first, so this relies on the dialog having made the only one current.
  press(dialog, "edit_server");
  ServerDialog* server = dialog->server_dialog();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->password()->echoMode(), QLineEdit::Password);
  // Hiding changes only what is drawn: text() still gives the real password, so an edit can keep
  // it.
  EXPECT_EQ(server->password()->text(), "srvpw");

  // Every field is reached from a label that names it, and has a name of
  // its own for a screen reader.
  for (QWidget* window : {static_cast<QWidget*>(dialog), static_cast<QWidget*>(server)}) {
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
      // A spin box has a line edit of its own inside. A label would name the spin box and not that
      // inner field, so it is skipped.
      if (field->parent() && qobject_cast<QSpinBox*>(field->parent())) continue;
      EXPECT_FALSE(field->accessibleName().isEmpty()) << field->placeholderText().toStdString();
      bool labelled = false;
      for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == field) labelled = true;
      EXPECT_TRUE(labelled) << field->accessibleName().toStdString();
    }
    // Either a text or an accessible name will do, so a button fails only when it has neither.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty());
  }
  server->reject();
}

}  // namespace
