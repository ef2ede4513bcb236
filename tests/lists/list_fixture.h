#pragma once
// The list windows registered as the program registers them, a connected
// "server" end, and helpers to feed server lines and read the lists.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/client.h"
#include "lists/channel_list.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/list_windows.h"
#include "lists/window_list.h"
#include "protocol/parser.h"
#include "windows/chat_fixture.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"

class ListFixture : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    register_list_windows();
    connect();
  }
  void TearDown() override {
    for (WindowId id : {ui_windows().channel_list.load(), ui_windows().window_list.load(), ui_windows().url_list.load()})
      delete ui::window(id);
    ChatFixture::TearDown();
  }

  // One line from the server, handled as far as the windows.
  static void from_server(std::string line) {
    parse_msg(session(), line);
    ui::process_posted();
  }
  static void list_reply(const std::string& channel, const std::string& users,
                         const std::string& topic) {
    from_server(":irc.example.net 322 me " + channel + " " + users + " :" + topic);
  }
  static ChannelListWindow* channel_window() { return channel_list_window(ui_windows().channel_list.load()); }
  // The Channel List's lines as shown; none while it is closed.
  static std::vector<std::string> channel_lines() {
    ChannelListWindow* w = channel_window();
    return w ? w->shown_lines() : std::vector<std::string>{};
  }

  // "~List channels" with the search dialog filled in and confirmed.
  void list_channels_with(const std::string& name, const std::string& topic,
                          const std::string& min, const std::string& max) {
    answer_next_dialog([=](QWidget* dlg) {
      const auto fields = dlg->findChildren<QLineEdit*>();
      EXPECT_EQ(fields.size(), 4);
      const std::string values[] = {name, topic, min, max};
      for (int i = 0; i < 4 && i < fields.size(); ++i)
        QTest::keyClicks(fields[i], QString::fromStdString(values[i]));
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    command(general(), ids::cmd_list_channels);
    ui::process_posted();
  }
};
