#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "settings_folder.h"
#include "protocol/connection.h"
#include "core/client.h"
#include "config_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh working folder of its own.
class SettingsTest : public SettingsFolderTest {
 protected:
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }
};

TEST_F(SettingsTest, LookupFollowsTheLineRules) {
  write_file(
      ":kick_msg=in a comment\n"
      " server=indented comment\n"
      "SERVER=irc.one.example:6667\n"
      "server=irc.two.example\n"
      "server =blank before equals\n"
      "kick_msg=\n"
      "away_msg=gone = back soon \n"
      "nickname=abc\r\n"
      "realname\n"
      "port=6667");
  struct Row {
    const char* name;
    const char* key;
    int result;
    const char* value;
  } rows[] = {
      {"capitals match, first line wins", "server", 1, "irc.one.example:6667"},
      {"blank before equals belongs to the key", "server ", 1, "blank before equals"},
      {"empty value reads as one blank", "kick_msg", 1, " "},
      {"value runs from the first equals to the end", "away_msg", 1, "gone = back soon "},
      {"carriage return is not part of the value", "nickname", 1, "abc"},
      {"last line without line feed", "PORT", 1, "6667"},
      {"line without equals is no setting", "realname", 0, " "},
      {"comment lines never match", ":kick_msg", 0, " "},
      {"absent key", "userid", 0, " "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string dst = "unchanged";
    EXPECT_EQ(read_ini(row.key, dst), row.result);
    EXPECT_EQ(dst, row.value);
  }
}

TEST_F(SettingsTest, LongLineRemainderIsALineOfItsOwn) {
  const std::string head = "filler=" + std::string(511 - 7, 'a');
  write_file(head + "kick_msg=tail\n" + "away_msg=" + std::string(511 - 9, 'b') + "\n");
  std::string dst;
  EXPECT_EQ(read_ini("filler", dst), 1);
  EXPECT_EQ(dst, head.substr(7));
  EXPECT_EQ(read_ini("kick_msg", dst), 1);
  EXPECT_EQ(dst, "tail");
  EXPECT_EQ(read_ini("away_msg", dst), 1);
  EXPECT_EQ(dst, std::string(502, 'b'));
}

TEST_F(SettingsTest, NoFileLeavesDestinationAndCreatesNothing) {
  std::string dst = "unchanged";
  EXPECT_EQ(read_ini("server", dst), 0);
  EXPECT_EQ(dst, "unchanged");
  EXPECT_NE(write_ini("server", "irc.example.org"), 0);
  EXPECT_TRUE(folder().empty());
}

TEST_F(SettingsTest, StoreReplacesEveryMatchKeepsTheRestAndAppendsNewKeys) {
  write_file(
      ": my settings\n"
      " nickname=commented out\n"
      "NICKNAME=first\r\n"
      "server=irc.example.org\n"
      "nickname=second\n"
      "nickname =not this key\n"
      "port=6667");
  EXPECT_EQ(write_ini("nickname", "zed"), 0);
  EXPECT_EQ(write_ini("kick_msg", "bye"), 0);
  EXPECT_EQ(write_ini("userid", "zu"), 0);
  EXPECT_EQ(write_ini("KICK_MSG", "again"), 0);
  EXPECT_EQ(file(),
            ": my settings\n"
            " nickname=commented out\n"
            "nickname=zed\n"
            "server=irc.example.org\n"
            "nickname=zed\n"
            "nickname =not this key\n"
            "port=6667\n"
            "KICK_MSG=again\n"
            "userid=zu\n");
}

TEST_F(SettingsTest, StoredValueStaysOnOneLine) {
  write_file("server=a\n");
  EXPECT_EQ(write_ini("away_msg", "out\nserver=evil.example"), 0);
  EXPECT_EQ(file(), "server=a\naway_msg=out\n");
}

TEST_F(SettingsTest, StoreReplacesTheFileWholeWithItsPermissions) {
  write_file("server=a\n");
  ASSERT_EQ(chmod("zolvo.ini", 0640), 0);
  EXPECT_EQ(write_ini("server", "b"), 0);
  struct stat st {};
  ASSERT_EQ(stat("zolvo.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(file(), "server=b\n");
  EXPECT_EQ(folder(), std::vector<std::string>{"zolvo.ini"});
}

// A file that holds a login password is written for its owner alone;
// one without keeps its bits.
TEST_F(SettingsTest, StoreOfAFileHoldingALoginPasswordIsForTheOwnerOnly) {
  write_file("server=a\nsasl_user=me\n");
  ASSERT_EQ(chmod("zolvo.ini", 0644), 0);
  struct stat st {};
  ASSERT_EQ(write_ini("server", "b"), 0);
  ASSERT_EQ(stat("zolvo.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(write_ini("SASL_Password", "hunter2"), 0);
  ASSERT_EQ(stat("zolvo.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(file(), "server=b\nsasl_user=me\nSASL_Password=hunter2\n");
  // Any later store keeps it private while the password is in the file.
  ASSERT_EQ(chmod("zolvo.ini", 0664), 0);
  ASSERT_EQ(write_ini("nickname", "n"), 0);
  ASSERT_EQ(stat("zolvo.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Whichever key holds it: a server entry's password counts like the SASL
// one, a server list without passwords does not.
TEST_F(SettingsTest, FilesHoldingAPasswordAreStoredForTheOwnerOnly) {
  struct Row {
    const char* name;
    const char* content;
    unsigned mode;
  } const rows[] = {
      {"server entry with a password", "server=irc.example:6667:secret\n", 0600},
      {"bouncer password after other entries",
       "server=a.example b.example:+6697:userx/libera:pw\n", 0600},
      {"IPv6 entry with a password", "server=[::1]:6667:pw\n", 0600},
      {"entries without passwords", "server=a.example:6667 b.example c.example:\n", 0644},
      {"empty SASL password", "sasl_password=\n", 0644},
      {"a comment line names no password", ":server=a:6667:pw\n", 0644},
      {"a listed network's server password", "network.1.server.2.password=pw\n", 0600},
      {"a listed network's SASL password", "network.3.sasl_password=pw\n", 0600},
      {"the continuation of a long one", "NETWORK.1.sasl_password+=pw\n", 0600},
      {"an empty one", "network.1.sasl_password=\n", 0644},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_file(r.content);
    ASSERT_EQ(chmod("zolvo.ini", 0644), 0);
    ASSERT_EQ(write_ini("nickname", "n"), 0);
    struct stat st {};
    ASSERT_EQ(stat("zolvo.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.mode);
  }
}

TEST_F(SettingsTest, FailedStoreKeepsTheOldFile) {
  // A write limit below the file's size fails the copy the way a full disk
  // would.
  const std::string old = "server=a\nnotify=" + std::string(4000, 'n') + "\n";
  write_file(old);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = saved;
  low.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const int result = write_ini("server", "b");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_NE(result, 0);
  EXPECT_EQ(file(), old);
  EXPECT_EQ(folder(), std::vector<std::string>{"zolvo.ini"});
}

TEST_F(SettingsTest, StoreThroughALinkReplacesTheLinkedFile) {
  fs::create_directory("real");
  write_file("server=a\n", "real/settings");
  fs::create_symlink("real/settings", "zolvo.ini");
  EXPECT_EQ(write_ini("server", "b"), 0);
  EXPECT_TRUE(fs::is_symlink("zolvo.ini"));
  EXPECT_EQ(file(), "server=b\n");
  EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "settings");
}

// The file is read once: a change made behind the program's back shows only
// after a reload, while a store reads the file as it is, and what it wrote
// (and any change it found) shows at once, in look-ups and in the typed
// settings those keys fill. A typed setting whose key did not change keeps
// what the program set for the run.
TEST_F(SettingsTest, TheFileIsReadOnceAndStoresShowAtOnce) {
  write_file("nickname=ann\nkick_msg=old\ndcc_send_size=512\n");
  settings().log_channel = 1;  // set for the run; the file has no log_channel
  std::ofstream("zolvo.ini", std::ios::binary)
      << "nickname=bob\nkick_msg=new\ndcc_send_size=512\nuserid=u\n";
  std::string value;
  EXPECT_EQ(read_ini("nickname", value), 1);
  EXPECT_EQ(value, "ann");
  EXPECT_EQ(read_ini("userid", value), 0);
  EXPECT_EQ(settings().kick_message.get(), "old");

  ASSERT_EQ(write_ini("dcc_send_size", "300"), 0);
  EXPECT_EQ(settings().dcc_block_size, 300);
  EXPECT_EQ(read_ini("dcc_send_size", value), 1);
  EXPECT_EQ(value, "300");
  EXPECT_EQ(read_ini("nickname", value), 1);
  EXPECT_EQ(value, "bob");
  EXPECT_EQ(settings().kick_message.get(), "new");
  EXPECT_EQ(settings().log_channel, 1);

  // Gone from the disk, the values stay until the program reads it again.
  ASSERT_EQ(std::remove("zolvo.ini"), 0);
  EXPECT_EQ(settings_file()->find("userid"), "u");
  reload_settings_file();
  EXPECT_EQ(settings_file()->find("userid"), std::nullopt);
  EXPECT_EQ(settings().dcc_block_size, 1024);
  EXPECT_EQ(settings().kick_message.get(), " ");
  EXPECT_EQ(settings().log_channel, 1);
}

// Readers on other threads hold whole snapshots while stores and reloads
// swap them: a snapshot never changes under its reader (both keys of one
// file always agree), and the typed settings stay readable throughout.
TEST_F(SettingsTest, SnapshotsSwapWhileOtherThreadsRead) {
  write_file("a=0\nb=0\ndcc_send_size=256\n");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, seen{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!done.load()) {
        const std::shared_ptr<const IniValues> file = settings_file();
        const std::optional<std::string> a = file->find("a");
        if (a != file->find("b")) torn.fetch_add(1);
        const int block = settings().dcc_block_size.load();
        if (block < 256 || block > 2048) torn.fetch_add(1);
        (void)settings().kick_message.get();
        seen.fetch_add(1);
      }
    });
  for (int n = 1; n <= 200; ++n) {
    const std::string v = std::to_string(n);
    // A whole new file, moved into place, then read again.
    std::ofstream("next.ini", std::ios::binary) << "a=" << v << "\nb=" << v << "\n"
                                                << "dcc_send_size=256\n";
    ASSERT_EQ(std::rename("next.ini", "zolvo.ini"), 0);
    reload_settings_file();
    ASSERT_EQ(write_ini("dcc_send_size", std::to_string(256 + n)), 0);
    ASSERT_EQ(write_ini("kick_msg", v), 0);
  }
  while (seen.load() < 100) std::this_thread::yield();
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(settings_file()->find("a"), "200");
  EXPECT_EQ(settings().dcc_block_size, 456);
  EXPECT_EQ(settings().kick_message.get(), "200");
}

// ---- start-up ---------------------------------------------------------------

void scramble_globals() {
  settings().notify_interval = 7;
  settings().ctcp_flood_count = settings().ctcp_flood_interval = settings().ctcp_flood_pause = 9;
  settings().log_private = settings().log_channel = settings().dcc_chat = 1;
  settings().kick_message.set("stale");
  settings().log_folder.set("stale/");
  settings().ident_port = 1;
  client().ident_thread_id = 5;
}

TEST_F(SettingsTest, StartupWithoutFileUsesDefaults) {
  scramble_globals();
  init_startup();
  EXPECT_EQ(settings().notify_interval, 400);
  EXPECT_EQ(settings().ctcp_flood_count + settings().ctcp_flood_interval + settings().ctcp_flood_pause, 0);
  EXPECT_EQ(settings().log_private + settings().log_channel + settings().dcc_chat, 0);
  EXPECT_EQ(settings().kick_message.get(), " ");
  EXPECT_EQ(settings().quit_message.get(), " ");
  EXPECT_EQ(settings().away_message.get(), " ");
  EXPECT_EQ(settings().log_folder.get(), "");
  EXPECT_EQ(settings().dcc_folder.get(), "");
  EXPECT_EQ(settings().ident_port, 113);
  EXPECT_EQ(client().ident_thread_id, 0u);
  EXPECT_EQ(PING, "\x01PING");
  EXPECT_EQ(VERSIONL, "\x01version");
  EXPECT_EQ(DCCSEND, "\x01" "DCC SEND");
  EXPECT_EQ(DCCCHAT, "\x01" "DCC CHAT");
  EXPECT_EQ(ACTION, "\x01" "ACTION");
}

// What a store that was killed leaves beside the file goes at the next
// start; files that only look alike stay.
TEST_F(SettingsTest, StartupRemovesTemporariesAnInterruptedStoreLeft) {
  write_file("server=a\n");
  for (const char* name : {".zolvo.ini.Ab3xYz", ".zolvo.ini.123456", ".zolvo.ini.toolong1",
                           ".zolvo.ini.short", "zolvo.ini.Ab3xYz", ".other.ini.Ab3xYz"})
    write_file("half", name);
  fs::create_directory(".zolvo.ini.folder");
  init_startup();
  std::vector<std::string> left = folder();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".other.ini.Ab3xYz", ".zolvo.ini.folder",
                                            ".zolvo.ini.short", ".zolvo.ini.toolong1",
                                            "zolvo.ini", "zolvo.ini.Ab3xYz"}));
}

TEST_F(SettingsTest, StartupReadsSettings) {
  scramble_globals();
  write_file(
      "log_channel=YES\n"
      "log_private=no\n"
      "dcc_chat_enable=Yes\n"
      "beep_on_private_msg=yes please\n"
      "kick_msg=\n"
      "away_msg=" + std::string(200, 'a') + "\n"
      "sound_invocation=" + std::string(40, 's') + "\n"
      "default_log_path=logs/\n"
      "dcc_default_path=\n"
      "ident_port=1113\n");
  init_startup();
  EXPECT_EQ(settings().log_channel, 1);
  EXPECT_EQ(settings().log_private, 0);
  EXPECT_EQ(settings().dcc_chat, 1);
  EXPECT_EQ(settings().beep_on_private_msg, 0);
  EXPECT_EQ(settings().kick_message.get(), " ");
  EXPECT_EQ(settings().away_message.get(), std::string(127, 'a'));
  EXPECT_EQ(settings().sound_argument.get(), std::string(31, 's'));
  EXPECT_EQ(settings().log_folder.get(), "logs/");
  EXPECT_EQ(settings().dcc_folder.get(), "");
  EXPECT_EQ(settings().ident_port, 1113);
}

TEST_F(SettingsTest, StartupNumbers) {
  struct Row {
    const char* name;
    const char* lines;
    int interval, count, within, refuse;
  } rows[] = {
      {"absent keys", "", 400, 0, 0, 0},
      {"two flood numbers", "flood_control=5 10\n", 400, 5, 10, 0},
      {"flood numbers in other bases", "flood_control=0x10 010 -3\n", 400, 16, 8, -3},
      {"flood text that is no number", "flood_control=many\n", 400, 0, 0, 0},
      {"interval digits", "interval=30\n", 30, 0, 0, 0},
      {"interval with trailing text", "interval=45s\n", 45, 0, 0, 0},
      {"interval not starting with a digit", "interval=x5\n", 0, 0, 0, 0},
      {"interval with a leading blank", "interval= 30\n", 0, 0, 0, 0},
      {"empty interval", "interval=\n", 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scramble_globals();
    write_file(row.lines);
    init_startup();
    EXPECT_EQ(settings().notify_interval, row.interval);
    EXPECT_EQ(settings().ctcp_flood_count, row.count);
    EXPECT_EQ(settings().ctcp_flood_interval, row.within);
    EXPECT_EQ(settings().ctcp_flood_pause, row.refuse);
  }
}

// ---- with the general window ------------------------------------------------

class SettingsWindowTest : public ConfigFixture {};

// The file is read whole for every key: one over 1 MB is neither read nor
// rewritten, and the general window says why, once.
TEST_F(SettingsWindowTest, AFileOverOneMegabyteIsRefused) {
  const std::string big = "nickname=bob\n" + std::string(1 << 20, '#') + "\n";
  write_settings(big);
  std::string value = "unchanged";
  EXPECT_EQ(read_ini("nickname", value), 0);
  EXPECT_EQ(value, "unchanged");
  EXPECT_NE(write_ini("nickname", "eve"), 0);
  EXPECT_EQ(read_file("zolvo.ini"), big);
  const std::string told =
      "zolvo.ini is larger than 1 MB and is not read: the settings are the defaults until it is "
      "smaller";
  const std::vector<std::string> shown = lines(general());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), told), 1);

  // The value that could not be stored holds for the run, until a store
  // of that key works.
  write_settings("nickname=bob\n");
  EXPECT_EQ(read_ini("nickname", value), 1);
  EXPECT_EQ(value, "eve");
  EXPECT_EQ(write_ini("nickname", "carol"), 0);
  EXPECT_EQ(read_file("zolvo.ini"), "nickname=carol\n");
  write_settings("nickname=bob\n");
  EXPECT_EQ(read_ini("nickname", value), 1);
  EXPECT_EQ(value, "bob");
}

// A value holding a NUL or a carriage return is absent wherever it is read,
// look-ups and typed settings alike (the first line of its key still wins),
// and its key is named once however often it is read or the file read again.
// A file grown past 1 MB gives nothing, typed settings included.
TEST_F(SettingsWindowTest, RefusedValuesAreAbsentEverywhereAndNamedOnce) {
  write_settings("kick_msg=bye\rQUIT\nkick_msg=later\naway_msg=a" + std::string(1, '\0') +
                 "b\ndcc_send_ahead=yes\rno\ndcc_send_size=512\n");
  std::string value = "unchanged";
  EXPECT_EQ(read_ini("kick_msg", value), 0);
  EXPECT_EQ(value, " ");
  EXPECT_EQ(settings_file()->find("AWAY_MSG"), std::nullopt);
  EXPECT_EQ(settings().kick_message.get(), " ");
  EXPECT_EQ(settings().away_message.get(), " ");
  EXPECT_EQ(settings().dcc_send_ahead, 0);
  EXPECT_EQ(settings().dcc_block_size, 512);
  init_startup();  // every typed setting filled again
  reload_settings_file();
  EXPECT_EQ(read_ini("kick_msg", value), 0);
  const std::vector<std::string> shown = lines(general());
  for (const char* key : {"kick_msg", "away_msg", "dcc_send_ahead"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "Setting " + std::string(key) +
                             " ignored: its value holds a NUL or a line break"),
              1);
  }

  write_settings("dcc_send_size=512\n" + std::string(1 << 20, '#') + "\n");
  EXPECT_EQ(settings().dcc_block_size, 1024);
  EXPECT_EQ(settings_file()->find("dcc_send_size"), std::nullopt);
}

}  // namespace
