// Setup and Setup 2 on the real dialogs: what each field shows at opening,
// what OK stores and which globals it sets.
#include <gtest/gtest.h>

#include <QWidget>

#include "config/settings.h"
#include "config/ui/setup_dialog.h"
#include "dialog_fixture.h"
#include "resources/ids.h"

namespace {

// A value for each Setup field. The lists end with a blank, the form in which OK writes them, and
// one switch says "Yes" with a capital to show that the comparison is exact.
const char* full_ini =
    "server=irc.a.net:7000 irc.b.net \n"
    "port=6667\nnickname=bob\nrealname=Bob Builder\nuserid=bobby\n"
    "notify=alice carol \npreferred_channels=#one #two \n"
    "interval=300\ndcc_send_size=1024\n"
    "disc_server_msg=Gone\nkick_msg=Out\naway_msg=Later\ndcc_default_path=/tmp/dcc/\n"
    "default_to_top_window=yes\ndefault_private_to_top_window=Yes\n"
    "default_notice_to_top_window=no\nautolaunch_private_window=yes\n"
    "beep_on_private_msg=yes\ndcc_receive_enable=yes\ndcc_chat_enable=no\n"
    "auto_connect=yes\nlang_filter=yes\n";

// Both helpers go through open(), so dlg_ is whichever dialog was opened last, and the control
// helpers of the base class act on that one.
class SetupDialogTest : public DialogTest {
 protected:
  pm::HWND open_setup() { return open(ChIniProc, ids::dlg_setup); }
  pm::HWND open_setup2() { return open(ChIni2Proc, ids::dlg_setup2); }
};

// Runs the same tables twice. With the keys present each field shows its value; without them the
// texts are empty and the boxes unticked, whatever the table says.
TEST_F(SetupDialogTest, SetupShowsEachFieldWithAndWithoutItsKey) {
  struct Row {
    int id;
    const char* with_key;
  };
  // For a list key the expected text is its first item alone; the whole list is checked further
  // down.
  const Row fields[] = {
      {ids::ctl_setup_servers, "irc.a.net:7000"}, {ids::ctl_setup_port, "6667"},
      {ids::ctl_setup_nick, "bob"},               {ids::ctl_setup_realname, "Bob Builder"},
      {ids::ctl_setup_userid, "bobby"},           {ids::ctl_setup_notify, "alice"},
      {ids::ctl_setup_preferred, "#one"},         {ids::ctl_setup_interval, "300"},
      {ids::ctl_setup_dcc_size, "1024"},          {ids::ctl_setup_disc_msg, "Gone"},
      {ids::ctl_setup_kick_msg, "Out"},           {ids::ctl_setup_away_msg, "Later"},
      {ids::ctl_setup_dcc_path, "/tmp/dcc/"},
  };
  // A box is ticked only by exactly "yes".
  const std::pair<int, bool> boxes[] = {
      {ids::ctl_setup_to_top, true},         {ids::ctl_setup_priv_to_top, false},
      {ids::ctl_setup_notice_to_top, false}, {ids::ctl_setup_autolaunch, true},
      {ids::ctl_setup_beep, true},           {ids::ctl_setup_dcc_receive, true},
      {ids::ctl_setup_dcc_chat, false},      {ids::ctl_setup_auto_connect, true},
      {ids::ctl_setup_lang_filter, true},
  };
  for (bool with_keys : {true, false}) {
    SCOPED_TRACE(with_keys ? "with the keys" : "without the keys");
    // The unrelated key gives a file that exists but holds none of the dialog's keys.
    write_settings(with_keys ? full_ini : "other=1\n");
    open_setup();
    for (const Row& f : fields) {
      SCOPED_TRACE(f.id);
      EXPECT_EQ(text(f.id), with_keys ? f.with_key : "");
    }
    for (auto [id, on] : boxes) {
      SCOPED_TRACE(id);
      EXPECT_EQ(ticked(id), with_keys && on);
    }
    // The lists keep the order of the file, and the blank at the end of the line makes no empty
    // item.
    if (with_keys) {
      EXPECT_EQ(items(ids::ctl_setup_servers),
                (std::vector<std::string>{"irc.a.net:7000", "irc.b.net"}));
      EXPECT_EQ(items(ids::ctl_setup_notify), (std::vector<std::string>{"alice", "carol"}));
    }
    // open() overwrites dlg_ in the next round, and TearDown() would then miss this dialog.
    pm::destroy_window(dlg_);
  }
}

TEST_F(SetupDialogTest, SetupLimitsAndTheHiddenLanguageFilter) {
  write_settings(full_ini);
  open_setup();
  // Limits are in characters. The port needs 6 to hold "+65535", the plus sign of a TLS port and
  // five digits.
  const std::pair<int, int> limits[] = {
      {ids::ctl_setup_servers, int(text::server_text_cap)},   {ids::ctl_setup_port, 6},       {ids::ctl_setup_nick, 32},
      {ids::ctl_setup_realname, 250}, {ids::ctl_setup_userid, 32},    {ids::ctl_setup_notify, 250},
      {ids::ctl_setup_preferred, 250},{ids::ctl_setup_interval, 4},   {ids::ctl_setup_dcc_size, 4},
      {ids::ctl_setup_disc_msg, 128}, {ids::ctl_setup_kick_msg, 128}, {ids::ctl_setup_away_msg, 128},
      {ids::ctl_setup_dcc_path, 32},
  };
  for (auto [id, n] : limits) {
    SCOPED_TRACE(id);
    EXPECT_EQ(limit(id), n);
  }
  // A child of a hidden window is not visible either, so the dialog has to be shown before the
  // check on the language filter means anything. The visible box on the last line proves that it
  // was shown.
  pm::set_window_pos(dlg_, {}, pm::SWP_SHOW);
  EXPECT_FALSE(pm::widget_of(pm::window_from_id(dlg_, ids::ctl_setup_lang_filter))->isVisible());
  EXPECT_TRUE(pm::widget_of(pm::window_from_id(dlg_, ids::ctl_setup_to_top))->isVisible());
}

// Each row types into one field, presses OK and looks at one key, so "" (the key is there, with no
// value) must be told apart from "<absent>" (no such line).
TEST_F(SetupDialogTest, SetupOkStoresByTheFieldRules) {
  struct Row {
    const char* name;
    int id;
    const char* typed;
    const char* key;
    const char* stored;  // "<absent>": not stored
  };
  // Emptying the port or the path stores an empty value, while an empty kick message is not stored
  // at all. Interval and send size need at least two characters: "30" is stored and "5" is not. An
  // interval keeps its first three, so "1000" becomes "100".
  const Row rows[] = {
      {"port", ids::ctl_setup_port, "7000", "port", "7000"},
      {"five-digit port", ids::ctl_setup_port, "16667", "port", "16667"},
      {"TLS port", ids::ctl_setup_port, "+65535", "port", "+65535"},
      {"empty port stored", ids::ctl_setup_port, "", "port", ""},
      {"interval of 2", ids::ctl_setup_interval, "30", "interval", "30"},
      {"interval of 1", ids::ctl_setup_interval, "5", "interval", "<absent>"},
      {"interval 1000", ids::ctl_setup_interval, "1000", "interval", "100"},
      {"send size", ids::ctl_setup_dcc_size, "2048", "dcc_send_size", "2048"},
      {"send size of 1", ids::ctl_setup_dcc_size, "8", "dcc_send_size", "<absent>"},
      {"kick", ids::ctl_setup_kick_msg, "Bye now", "kick_msg", "Bye now"},
      {"empty kick", ids::ctl_setup_kick_msg, "", "kick_msg", "<absent>"},
      {"dcc path", ids::ctl_setup_dcc_path, "/srv/in/", "dcc_default_path", "/srv/in/"},
      {"dcc path emptied", ids::ctl_setup_dcc_path, "", "dcc_default_path", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Written anew for each row, so no row sees what another stored. The old path is there to show
    // that an emptied field replaces it.
    write_settings("nickname=x\ndcc_default_path=/old/\n");
    open_setup();
    type(r.id, r.typed);
    press(ids::DID_OK);
    EXPECT_EQ(stored(r.key), r.stored);
    // An accepted OK destroys the dialog, so the loop has nothing to close.
    EXPECT_FALSE(pm::is_window(dlg_));
  }
}

// A port that is none keeps the dialog open and stores nothing.
TEST_F(SetupDialogTest, SetupOkRefusesAPortOutOfRange) {
  // 0 and 65536 lie just outside the range 1 to 65535, and 99999 fits the field but not the range.
  // "6x" has a character that is no digit, and "+" has no number after the sign.
  for (const char* typed : {"0", "65536", "99999", "6x", "+"}) {
    SCOPED_TRACE(typed);
    write_settings("port=6667\n");
    // The boxes pile up in one shared list, so it is emptied for the count of one below to concern
    // this round.
    shown_message_boxes().clear();
    open_setup();
    type(ids::ctl_setup_port, typed);
    press(ids::DID_OK);
    EXPECT_TRUE(pm::is_window(dlg_));
    ASSERT_EQ(shown_message_boxes().size(), 1u);
    EXPECT_EQ(shown_message_boxes()[0].rfind("Port: ", 0), 0u) << shown_message_boxes()[0];
    EXPECT_EQ(stored("port"), "6667");
    // A refused OK leaves the dialog open, so it is closed here before the next round opens
    // another.
    pm::destroy_window(dlg_);
  }
}

// Changes a few fields of a full dialog and presses OK, then checks the changed and the untouched
// ones, in the file and in settings().
TEST_F(SetupDialogTest, SetupOkStoresEveryKeyInOrderAndSetsTheGlobals) {
  write_settings(full_ini);
  // Differs from the "Out" in the file, so the checks can tell that the cleared field left both
  // places as they were: "Out" on disk and "old kick" in memory.
  settings().kick_message.set("old kick");
  open_setup();
  type(ids::ctl_setup_kick_msg, "");  // cleared: the old text stays everywhere
  type(ids::ctl_setup_away_msg, "Back soon");
  type(ids::ctl_setup_interval, "250");
  tick(ids::ctl_setup_dcc_chat, true);
  tick(ids::ctl_setup_auto_connect, false);
  press(ids::DID_OK);
  EXPECT_EQ(stored("kick_msg"), "Out");
  EXPECT_EQ(settings().kick_message.get(), "old kick");
  EXPECT_EQ(stored("away_msg"), "Back soon");
  EXPECT_EQ(settings().away_message.get(), "Back soon");
  // This text comes from disc_server_msg, whose field was not touched: OK sets the globals from
  // unchanged fields too.
  EXPECT_EQ(settings().quit_message.get(), "Gone");
  EXPECT_EQ(settings().notify_interval.load(), 250);
  // A list is written with a blank after each item, the last included, so an unchanged one comes
  // out just as it was read.
  EXPECT_EQ(stored("server"), "irc.a.net:7000 irc.b.net ");
  EXPECT_EQ(stored("notify"), "alice carol ");
  EXPECT_EQ(stored("realname"), "Bob Builder");
  // "Yes" opened unticked, so OK stores "no".
  EXPECT_EQ(stored("default_private_to_top_window"), "no");
  EXPECT_EQ(settings().private_to_top.load(), 0);
  EXPECT_EQ(stored("dcc_chat_enable"), "yes");
  EXPECT_EQ(settings().dcc_chat.load(), 1);
  EXPECT_EQ(stored("auto_connect"), "no");
  EXPECT_EQ(settings().auto_connect.load(), 0);
  EXPECT_EQ(stored("lang_filter"), "yes");
  EXPECT_EQ(settings().language_filter.load(), 1);
  // These two globals would otherwise stay switched on for the tests that follow.
  settings().language_filter.store(0);
  settings().dcc_chat.store(0);
}

TEST_F(SetupDialogTest, AddAndDeleteChangeTheListsThatOkStores) {
  // The key is present but empty, so the list starts with no items and stored() gives "" until OK
  // is pressed.
  write_settings("server=\n");
  open_setup();
  const pm::HWND servers = pm::window_from_id(dlg_, ids::ctl_setup_servers);
  // Add takes the text as a single item, blank and all. The blank matters only once the list has
  // been written, since it also separates items there.
  type(ids::ctl_setup_servers, "two words");
  press(ids::ctl_setup_server_add);
  type(ids::ctl_setup_servers, "irc.c.net");
  press(ids::ctl_setup_server_add);
  // Adding leaves the text in the entry field, so a second press adds it again. The items are not
  // listed in the order of adding: "irc.c.net" stands ahead of "two words".
  press(ids::ctl_setup_server_add);  // the same item twice is listed twice
  EXPECT_EQ(items(ids::ctl_setup_servers),
            (std::vector<std::string>{"irc.c.net", "irc.c.net", "two words"}));
  type(ids::ctl_setup_notify, "");
  press(ids::ctl_setup_notify_add);  // empty: nothing added
  EXPECT_TRUE(items(ids::ctl_setup_notify).empty());
  // Adding an item does not select it, so there is still no selection at this point.
  press(ids::ctl_setup_server_delete);  // nothing selected: nothing deleted
  EXPECT_EQ(items(ids::ctl_setup_servers).size(), 3u);
  // Selects the item at index 1, the second "irc.c.net". Delete goes by the selection and not by
  // the text, so its twin at index 0 stays.
  pm::send(servers, pm::LM_SELECTITEM, 1, 1);
  press(ids::ctl_setup_server_delete);
  EXPECT_EQ(items(ids::ctl_setup_servers),
            (std::vector<std::string>{"irc.c.net", "two words"}));
  // Nothing is stored before OK.
  EXPECT_EQ(stored("server"), "");
  press(ids::DID_OK);
  EXPECT_EQ(stored("server"), "irc.c.net two words ");
  // The empty notify list is stored as a key without a value; before OK the file had no such line.
  EXPECT_EQ(stored("notify"), "");
  // The item with a blank comes back as two.
  open_setup();
  EXPECT_EQ(items(ids::ctl_setup_servers),
            (std::vector<std::string>{"irc.c.net", "two", "words"}));
}

// A server whose password could not go out whole is not taken: one too
// long for a PASS line when it is added, and a list whose settings line
// would cut a password short when OK is pressed.
TEST_F(SetupDialogTest, AServerPasswordThatWouldBeCutIsRefused) {
  write_settings("server=\n");
  open_setup();
  const std::string too_long =
      "Servers: the password is too long: a server password can be at most 505 bytes (one PASS "
      "line).";
  // A line of the protocol holds 512 bytes: "PASS " takes 5 and the line end 2, which leaves 505.
  // So 506 is the smallest password that must be refused.
  for (std::size_t size : {506u, 510u, 600u}) {
    SCOPED_TRACE(size);
    shown_message_boxes().clear();
    // The size counts the password alone, the part after the second colon.
    type(ids::ctl_setup_servers, "irc.a.net:6667:" + std::string(size, 'p'));
    press(ids::ctl_setup_server_add);
    EXPECT_EQ(shown_message_boxes(), std::vector<std::string>{too_long});
    EXPECT_TRUE(items(ids::ctl_setup_servers).empty());
  }
  // Each fits a PASS line; together they do not fit the settings line.
  shown_message_boxes().clear();
  // Each item is 15 + 300 = 315 characters, well within the PASS limit. With a blank after each,
  // the two make a value of 632.
  const std::string first = "irc.a.net:6667:" + std::string(300, 'a');
  const std::string second = "irc.b.net:6667:" + std::string(300, 'b');
  for (const std::string& item : {first, second}) {
    type(ids::ctl_setup_servers, item);
    press(ids::ctl_setup_server_add);
  }
  ASSERT_EQ(items(ids::ctl_setup_servers).size(), 2u);
  EXPECT_TRUE(shown_message_boxes().empty());
  // The list as a whole is checked at OK: a refusal gives one box, keeps the dialog open and
  // leaves the stored value empty.
  press(ids::DID_OK);
  ASSERT_EQ(shown_message_boxes().size(), 1u);
  EXPECT_EQ(shown_message_boxes()[0].rfind("Servers: the list is too long for the settings file", 0),
            0u)
      << shown_message_boxes()[0];
  EXPECT_TRUE(pm::is_window(dlg_));
  EXPECT_EQ(stored("server"), "");
  // One of them fits and is stored whole.
  pm::send(pm::window_from_id(dlg_, ids::ctl_setup_servers), pm::LM_SELECTITEM, 0, 1);
  press(ids::ctl_setup_server_delete);
  shown_message_boxes().clear();
  // Read back from the list, so the checks hold whichever of the two was deleted.
  const std::string kept = items(ids::ctl_setup_servers).at(0);
  press(ids::DID_OK);
  EXPECT_TRUE(shown_message_boxes().empty());
  EXPECT_EQ(stored("server"), kept + " ");
  std::string value;
  // stored() looks at the raw file; read_ini() shows that the program's own reader also returns
  // the value uncut.
  read_ini("server", value);
  EXPECT_EQ(value, kept + " ");
}

// A settings file that cannot be written: OK says so once, and what was
// set holds for the run (the next opening shows it, the connection reads it).
TEST_F(SetupDialogTest, WithoutAWritableSettingsFileOkSaysSoAndTheValuesHold) {
  std::remove((dir_ + "/zolvo.ini").c_str());
  // Reloaded after the removal, so that the values written earlier are not still held in memory.
  reload_settings_file();
  shown_message_boxes().clear();
  open_setup();
  type(ids::ctl_setup_away_msg, "Out for lunch");
  type(ids::ctl_setup_port, "16667");
  type(ids::ctl_setup_nick, "later");
  tick(ids::ctl_setup_beep, true);
  press(ids::DID_OK);
  EXPECT_EQ(settings().away_message.get(), "Out for lunch");
  EXPECT_EQ(settings().beep_on_private_msg.load(), 1);
  // OK does not create the missing file.
  EXPECT_FALSE(std::ifstream(dir_ + "/zolvo.ini").good());
  // Four fields were changed, yet the failure is told in a single box.
  ASSERT_EQ(shown_message_boxes().size(), 1u);
  EXPECT_EQ(shown_message_boxes()[0],
            "The settings could not be saved (zolvo.ini: No such file or directory). The "
            "changes hold until Zolvo ends.");
  std::string value;
  // With no file on disk the value can only come from memory, and read_ini() still returns 1 for
  // it as for a key that was found.
  EXPECT_EQ(read_ini("port", value), 1);
  EXPECT_EQ(value, "16667");
  open_setup();
  EXPECT_EQ(text(ids::ctl_setup_nick), "later");
  EXPECT_EQ(text(ids::ctl_setup_port), "16667");
  settings().beep_on_private_msg.store(0);
}

TEST_F(SetupDialogTest, Setup2ShowsLongValuesAndTheFloodNumbers) {
  write_settings(
      "default_log_path=/var/log/z/\nalias_path=a\nscript_path=/s/\nsound_player=play\n"
      "sound_invocation=/snd/\nlog_channel=yes\nlog_private=YES\n");
  // The flood fields are filled from these globals; the settings written above have no line for
  // them.
  settings().ctcp_flood_count.store(5);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(30);
  open_setup2();
  EXPECT_EQ(text(ids::ctl_setup2_log_path), "/var/log/z/");
  EXPECT_EQ(text(ids::ctl_setup2_alias_path), "a");
  EXPECT_EQ(text(ids::ctl_setup2_script_path), "/s/");
  EXPECT_EQ(text(ids::ctl_setup2_sound_player), "play");
  EXPECT_EQ(text(ids::ctl_setup2_sound_path), "/snd/");
  EXPECT_EQ(text(ids::ctl_setup2_flood_count), "5");
  EXPECT_EQ(text(ids::ctl_setup2_flood_interval), "10");
  EXPECT_EQ(text(ids::ctl_setup2_flood_restore), "30");
  EXPECT_TRUE(ticked(ids::ctl_setup2_log_channel));
  // "YES" in capitals does not tick the box, by the same exact comparison as in Setup.
  EXPECT_FALSE(ticked(ids::ctl_setup2_log_private));
  EXPECT_EQ(limit(ids::ctl_setup2_log_path), 250);
  EXPECT_EQ(limit(ids::ctl_setup2_alias_path), 32);
}

// Follows each Setup 2 field both into the file and into settings(), where the two may differ.
TEST_F(SetupDialogTest, Setup2OkStoresPathsPlayerLoggingAndFloodControl) {
  write_settings("default_log_path=/old/logs/\nsound_invocation=/old/snd/\n");
  // Memory starts with the same folder as the file, so the cleared field has to empty both.
  settings().log_folder.set("/old/logs/");
  open_setup2();
  type(ids::ctl_setup2_log_path, "");  // cleared: no folder, in this run and the next
  type(ids::ctl_setup2_alias_path, "/al/");
  // The file and the global part ways here: the key gets "p" while the player in memory stays
  // empty.
  type(ids::ctl_setup2_sound_player, "p");  // one character: stored, no player
  type(ids::ctl_setup2_sound_path, "");
  tick(ids::ctl_setup2_log_channel, true);
  type(ids::ctl_setup2_flood_count, "123");  // the first two characters count
  type(ids::ctl_setup2_flood_interval, "");  // empty: the global stays
  type(ids::ctl_setup2_flood_restore, "45");
  // Set after the dialog was filled and before OK, so the 9 found later shows that the empty field
  // left the global alone.
  settings().ctcp_flood_interval.store(9);
  press(ids::DID_OK);
  EXPECT_EQ(settings().log_folder.get(), "");
  EXPECT_EQ(stored("default_log_path"), "");
  EXPECT_EQ(settings().alias_folder.get(), "/al/");
  EXPECT_EQ(stored("alias_path"), "/al/");
  EXPECT_EQ(stored("sound_player"), "p");
  EXPECT_EQ(settings().sound_player.get(), "");
  EXPECT_EQ(settings().sound_argument.get(), "");
  EXPECT_EQ(stored("sound_invocation"), "");
  EXPECT_EQ(stored("log_channel"), "yes");
  EXPECT_EQ(settings().log_channel.load(), 1);
  EXPECT_EQ(stored("log_private"), "no");
  EXPECT_EQ(settings().ctcp_flood_count.load(), 12);
  // The line is made from the resulting globals and not from the typed text: "123" was cut to 12,
  // the empty field gives the 9 already held, and 45 was taken as typed.
  EXPECT_EQ(stored("flood_control"), "12 9 45");
  // Later tests share these globals, so logging, the flood numbers and the alias folder are put
  // back to off or empty.
  settings().log_channel.store(0);
  settings().ctcp_flood_count.store(0);
  settings().ctcp_flood_interval.store(0);
  settings().ctcp_flood_pause.store(0);
  settings().alias_folder.set("");
}

}  // namespace
