// Start-up of an installed program: irc:// addresses from the command line,
// the folder chosen without -d, and the settings a new user starts with.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "core/startup.h"

namespace {

using startup::FolderReason;
using startup::IrcUrl;

struct Accepted {
  const char* text;
  const char* host;
  int port;
  bool tls;
  const char* channel;
};

TEST(IrcUrl, AddressesThatAreTaken) {
  const Accepted table[] = {
      {"irc://irc.libera.chat", "irc.libera.chat", 6667, false, ""},
      {"irc://irc.libera.chat/", "irc.libera.chat", 6667, false, ""},
      {"ircs://irc.libera.chat", "irc.libera.chat", 6697, true, ""},
      {"irc://127.0.0.1:6668/#zolvo", "127.0.0.1", 6668, false, "#zolvo"},
      {"irc://127.0.0.1:6668/%23zolvo", "127.0.0.1", 6668, false, "#zolvo"},
      {"irc://127.0.0.1:6668/zolvo", "127.0.0.1", 6668, false, "#zolvo"},
      {"ircs://irc.oftc.net:7000/%23debian-next", "irc.oftc.net", 7000, true, "#debian-next"},
      {"IRC://Example.ORG/#Chan", "Example.ORG", 6667, false, "#Chan"},
      {"IrCs://example.org:1/#a", "example.org", 1, true, "#a"},
      {"irc://example.org:65535/##c++", "example.org", 65535, false, "##c++"},
      {"irc://[::1]:6667/#v6", "::1", 6667, false, "#v6"},
      {"ircs://[2001:db8::1]/#v6", "2001:db8::1", 6697, true, "#v6"},
      {"irc://[::ffff:127.0.0.1]", "::ffff:127.0.0.1", 6667, false, ""},
      {"irc://localhost/#a%5Bb%5D", "localhost", 6667, false, "#a[b]"},
      {"irc://a-b.c-d.example:06667/#x", "a-b.c-d.example", 6667, false, "#x"},
  };
  for (const Accepted& row : table) {
    std::string why;
    const std::optional<IrcUrl> url = startup::parse_irc_url(row.text, &why);
    ASSERT_TRUE(url) << row.text << ": " << why;
    EXPECT_EQ(url->host, row.host) << row.text;
    EXPECT_EQ(url->port, row.port) << row.text;
    EXPECT_EQ(url->tls, row.tls) << row.text;
    EXPECT_EQ(url->channel, row.channel) << row.text;
  }
}

TEST(IrcUrl, AddressesThatAreRefused) {
  const char* const table[] = {
      "",
      "irc:",
      "irc:/host",
      "irc://",
      "irc:///#chan",
      "http://example.org/#chan",
      "ircx://example.org",
      "irc://example.org:0",
      "irc://example.org:65536",
      "irc://example.org:99999999999",
      "irc://example.org:-1",
      "irc://example.org:+6697",
      "irc://example.org:",
      "irc://example.org:66a7",
      "irc://user@example.org",
      "irc://user:pass@example.org/#c",
      "irc://example.org/#chan?key=secret",
      "irc://example.org/#chan,needkey",
      "irc://example.org/nick,isnick",
      "irc://example.org/#a b",
      "irc://example.org/#a%20b",
      "irc://example.org/#a%0D%0AQUIT",
      "irc://example.org/#a%0aPRIVMSG",
      "irc://example.org/#a%07",
      "irc://example.org/#a%2Cb",
      "irc://example.org/#a%3Ab",
      "irc://example.org/#a/b",
      "irc://example.org/#caf%C3%A9",
      "irc://example.org/#bad%2",
      "irc://example.org/#bad%zz",
      "irc://example.org/&local",
      "irc://example.org/+modeless",
      "irc://example.org/!safe",
      "irc://example.org/#",
      "irc://example.org/%23",
      "irc://exa mple.org/#c",
      "irc://example.org\t/#c",
      "irc://-example.org",
      "irc://example-.org",
      "irc://example..org",
      "irc://.example.org",
      "irc://example.org.",
      "irc://exa_mple.org",
      "irc://example.org;rm -rf ~",
      "irc://$(reboot)",
      "irc://`id`.example.org",
      "irc://999.0.0.1",
      "irc://1.2.3",
      "irc://[::1",
      "irc://[not-v6]:6667",
      "irc://[::1]x",
      "irc://[fe80::1%25eth0]",
      "irc://\xc3\xa9xample.org",
  };
  for (const char* text : table) {
    std::string why;
    const std::optional<IrcUrl> url = startup::parse_irc_url(text, &why);
    EXPECT_FALSE(url) << "taken: " << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(IrcUrl, LongNamesAreRefused) {
  const std::string label(63, 'a'), long_label(64, 'a');
  EXPECT_TRUE(startup::parse_irc_url("irc://" + label + ".example", nullptr));
  EXPECT_FALSE(startup::parse_irc_url("irc://" + long_label + ".example", nullptr));
  std::string host;
  while (host.size() < 250) host += label + ".";
  EXPECT_FALSE(startup::parse_irc_url("irc://" + host + "org", nullptr));

  EXPECT_TRUE(startup::parse_irc_url("irc://h/#" + std::string(49, 'c'), nullptr));
  EXPECT_FALSE(startup::parse_irc_url("irc://h/#" + std::string(50, 'c'), nullptr));
  EXPECT_FALSE(startup::parse_irc_url("irc://h/" + std::string(600, 'c'), nullptr));
}

TEST(IrcUrl, PortTextMarksTls) {
  IrcUrl url;
  url.port = 6667;
  EXPECT_EQ(startup::port_text(url), "6667");
  url.tls = true;
  url.port = 6697;
  EXPECT_EQ(startup::port_text(url), "+6697");
}

TEST(IrcUrl, WhatCountsAsAnAddressOnTheCommandLine) {
  EXPECT_TRUE(startup::looks_like_irc_url("irc://h"));
  EXPECT_TRUE(startup::looks_like_irc_url("IRCS://h"));
  EXPECT_TRUE(startup::looks_like_irc_url("irc:bad"));
  EXPECT_FALSE(startup::looks_like_irc_url("ircd"));
  EXPECT_FALSE(startup::looks_like_irc_url("/home/irc://"));
  EXPECT_FALSE(startup::looks_like_irc_url("-d"));
}

TEST(Folder, ConfigFolderFollowsXdgConfigHome) {
  EXPECT_EQ(startup::config_folder("/x/conf", "/home/u", "/pw"), "/x/conf/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, "/home/u", "/pw"), "/home/u/.config/zolvo");
  EXPECT_EQ(startup::config_folder("", "/home/u", "/pw"), "/home/u/.config/zolvo");
  // A relative XDG_CONFIG_HOME is ignored.
  EXPECT_EQ(startup::config_folder("conf", "/home/u", "/pw"), "/home/u/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, "/home/u/", "/pw"), "/home/u/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, nullptr, "/pw"), "/pw/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, "", "/pw"), "/pw/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, "relative", "/pw"), "/pw/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, "/", ""), "/.config/zolvo");
  EXPECT_EQ(startup::config_folder(nullptr, nullptr, ""), "");
}

TEST(Folder, ChoiceRule) {
  auto given = startup::choose_folder(true, true, "/start", "/conf");
  EXPECT_EQ(given.reason, FolderReason::given);
  auto start = startup::choose_folder(false, true, "/start", "/conf");
  EXPECT_EQ(start.reason, FolderReason::start_folder);
  EXPECT_EQ(start.path, "/start");
  auto config = startup::choose_folder(false, false, "/start", "/conf");
  EXPECT_EQ(config.reason, FolderReason::config);
  EXPECT_EQ(config.path, "/conf");
}

TEST(Settings, IdentityFromTheLoginName) {
  const std::string shipped = "nickname=@NICK@\nuserid=@USERID@\nserver=a\n";
  EXPECT_EQ(startup::fill_identity(shipped, "alice"), "nickname=alice\nuserid=alice\nserver=a\n");
  EXPECT_EQ(startup::fill_identity(shipped, "j.doe-2"), "nickname=jdoe-2\nuserid=jdoe2\nserver=a\n");
  EXPECT_EQ(startup::fill_identity(shipped, "42-x"), "nickname=x\nuserid=42x\nserver=a\n");
  EXPECT_EQ(startup::fill_identity(shipped, "averyveryverylongloginname"),
            "nickname=averyveryverylo\nuserid=averyveryv\nserver=a\n");
  EXPECT_EQ(startup::fill_identity(shipped, ""), "nickname=zolvo\nuserid=zolvo\nserver=a\n");
  EXPECT_EQ(startup::fill_identity(shipped, "1234"), "nickname=zolvo\nuserid=1234\nserver=a\n");
  // Nothing of a hostile login name reaches a line of its own.
  EXPECT_EQ(startup::fill_identity(shipped, "a\nserver=evil"),
            "nickname=aserverevil\nuserid=aserverevi\nserver=a\n");
}

TEST(Settings, TheShippedSettingsNameNoLocalServerAndHaveAnIdentityToFill) {
  const std::string shipped = startup::shipped_settings();
  EXPECT_NE(shipped.find("nickname=@NICK@\n"), std::string::npos);
  EXPECT_NE(shipped.find("userid=@USERID@\n"), std::string::npos);
  EXPECT_EQ(shipped.find("@PORT@"), std::string::npos);
  EXPECT_EQ(shipped.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(shipped.find("\nserver=irc.libera.chat:+6697"), std::string::npos);
}

// A temporary folder, and the working folder and environment restored after.
class StartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-start-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    old_dir_ = std::filesystem::current_path();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* v = std::getenv(var)) saved_[var] = v;
    std::filesystem::create_directories(root_ + "/home");
    std::filesystem::create_directories(root_ + "/start");
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::current_path(root_ + "/start");
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
      auto it = saved_.find(var);
      if (it != saved_.end())
        ::setenv(var, it->second.c_str(), 1);
      else
        ::unsetenv(var);
    }
    std::filesystem::remove_all(root_);
  }
  static unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool empty_folder(const std::string& path) {
    return std::filesystem::is_empty(path);
  }

  std::string root_;
  std::filesystem::path old_dir_;
  std::map<std::string, std::string> saved_;
};

TEST_F(StartFolder, FirstStartMakesTheConfigFolderAndMovesThere) {
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(false, &d, &why)) << why;
  const std::string config = root_ + "/home/.config/zolvo";
  EXPECT_EQ(d.folder.reason, FolderReason::config);
  EXPECT_EQ(d.folder.path, config);
  EXPECT_TRUE(d.made_settings);
  EXPECT_EQ(std::filesystem::current_path(), config);
  EXPECT_EQ(mode_of(root_ + "/home/.config"), 0700u);
  EXPECT_EQ(mode_of(config), 0700u);
  EXPECT_EQ(mode_of(config + "/zolvo.ini"), 0600u);
  const std::string settings = read(config + "/zolvo.ini");
  EXPECT_EQ(settings.find('@'), std::string::npos) << "a placeholder left";
  EXPECT_NE(settings.find("\nnickname="), std::string::npos);
  EXPECT_TRUE(empty_folder(root_ + "/start"));
  EXPECT_NE(startup::folder_notice(d).find(config), std::string::npos);

  // The second start finds its settings and keeps them as they are.
  std::ofstream(config + "/zolvo.ini", std::ios::app) << "nickname=changed\n";
  std::filesystem::current_path(root_ + "/start");
  startup::Decision again;
  ASSERT_TRUE(startup::enter_folder(false, &again, &why)) << why;
  EXPECT_FALSE(again.made_settings);
  EXPECT_NE(read(config + "/zolvo.ini").find("nickname=changed\n"), std::string::npos);
  EXPECT_EQ(startup::folder_notice(again), "");
  EXPECT_TRUE(empty_folder(root_ + "/start"));
}

TEST_F(StartFolder, XdgConfigHomeIsUsedAndMadeWhenMissing) {
  ::setenv("XDG_CONFIG_HOME", (root_ + "/xdg/conf").c_str(), 1);
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(false, &d, &why)) << why;
  EXPECT_EQ(std::filesystem::current_path(), root_ + "/xdg/conf/zolvo");
  EXPECT_TRUE(std::filesystem::exists(root_ + "/xdg/conf/zolvo/zolvo.ini"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/home/.config"));
}

TEST_F(StartFolder, AStartFolderWithSettingsIsKeptAndSaidOnce) {
  std::ofstream("zolvo.ini") << "nickname=old\n";
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(false, &d, &why)) << why;
  EXPECT_EQ(d.folder.reason, FolderReason::start_folder);
  EXPECT_EQ(std::filesystem::current_path(), root_ + "/start");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/home/.config"));
  const std::string notice = startup::folder_notice(d);
  EXPECT_NE(notice.find(root_ + "/start"), std::string::npos) << notice;
  EXPECT_NE(notice.find("zolvo.ini"), std::string::npos) << notice;
}

TEST_F(StartFolder, StartingInsideTheConfigFolderSaysNothing) {
  std::filesystem::create_directories(root_ + "/home/.config/zolvo");
  std::ofstream(root_ + "/home/.config/zolvo/zolvo.ini") << "nickname=me\n";
  std::filesystem::current_path(root_ + "/home/.config/zolvo");
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(false, &d, &why)) << why;
  EXPECT_EQ(startup::folder_notice(d), "");
}

TEST_F(StartFolder, AGivenFolderIsLeftAlone) {
  std::ofstream("zolvo.ini") << "nickname=old\n";
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(true, &d, &why)) << why;
  EXPECT_EQ(d.folder.reason, FolderReason::given);
  EXPECT_EQ(std::filesystem::current_path(), root_ + "/start");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/home/.config"));
  EXPECT_EQ(startup::folder_notice(d), "");
}

TEST_F(StartFolder, AStartFolderWhoseSettingsNameIsAFolderIsNotTaken) {
  std::filesystem::create_directories("zolvo.ini");
  startup::Decision d;
  std::string why;
  ASSERT_TRUE(startup::enter_folder(false, &d, &why)) << why;
  EXPECT_EQ(d.folder.reason, FolderReason::config);
}

TEST_F(StartFolder, AConfigFolderThatCannotBeMadeIsAnError) {
  std::ofstream(root_ + "/home/.config") << "a file, not a folder\n";
  startup::Decision d;
  std::string why;
  EXPECT_FALSE(startup::enter_folder(false, &d, &why));
  EXPECT_NE(why.find(".config"), std::string::npos) << why;
  EXPECT_EQ(std::filesystem::current_path(), root_ + "/start");
  EXPECT_TRUE(empty_folder(root_ + "/start"));
}

TEST_F(StartFolder, ASettingsNameThatIsNoFileIsAnError) {
  std::filesystem::create_directories(root_ + "/home/.config/zolvo/zolvo.ini");
  startup::Decision d;
  std::string why;
  EXPECT_FALSE(startup::enter_folder(false, &d, &why));
  EXPECT_NE(why.find("zolvo.ini"), std::string::npos) << why;
}

TEST_F(StartFolder, ASettingsLinkIsNotFollowedWhenWritingTheFirstSettings) {
  // A dangling link in the place of the settings file: nothing is written
  // through it.
  std::filesystem::create_directories(root_ + "/home/.config/zolvo");
  std::filesystem::create_symlink(root_ + "/elsewhere.ini", root_ + "/home/.config/zolvo/zolvo.ini");
  bool made = true;
  std::string why;
  EXPECT_FALSE(startup::prepare_folder(root_ + "/home/.config/zolvo", "x=1\n", &made, &why));
  EXPECT_FALSE(made);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/elsewhere.ini"));
}

}  // namespace
