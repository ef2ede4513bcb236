/*
 * Drives the window layer through its messages and reads back the items, text and handles that
 * result. The tests work mostly on the scrollback list and the input field of the chat dialog,
 * found by their ids. A sent message has its result on return, so it is checked at once, while a
 * posted one waits until process_posted runs. Two tests use a second thread to show that text
 * handed over is no longer tied to the sender's buffer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "resources/ids.h"
#include "support/ui_fixture.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

namespace {

class PmTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Looked up after the base SetUp, because the dialog has to exist before its child can be
    // found.
    list = pm::window_from_id(hwndChatDlg, ids::ctl_scrollback);
  }
  // `where` is either an index, such as 0 for the front, or one of the LIT_ codes for the end or a
  // sorted place.
  void add(const char* text, pm::MPARAM where = pm::LIT_END) {
    pm::send(list, pm::LM_INSERTITEM, where, 0, text);
  }
  pm::HWND list = 0;
};

TEST_F(PmTest, ListBoxInsertsAtEndIndexAndSorted) {
  add("beta");
  add("alpha", 0);
  // The list is alpha, beta at this point. Charlie sorts behind beta, and BRAVO then goes between
  // the two. Comparing plain bytes would put both capitals in front of alpha.
  add("Charlie", pm::LIT_SORTASCENDING);
  add("BRAVO", pm::LIT_SORTASCENDING);
  EXPECT_EQ(pm::list_items(list),
            (std::vector<std::string>{"alpha", "beta", "BRAVO", "Charlie"}));
}

TEST_F(PmTest, PrefixSearchIgnoresCase) {
  add("Alice H a@b");
  add("bob H b@c");
  auto search = [&](const char* prefix) {
    // The result is the index of the first item that starts with the prefix, counted from 0, or
    // LIT_NONE. "BO" therefore gives 1 for the second item.
    return pm::send(list, pm::LM_SEARCHSTRING, pm::LSS_PREFIX, pm::LIT_FIRST, prefix);
  };
  EXPECT_EQ(search("alice"), 0);
  EXPECT_EQ(search("BO"), 1);
  EXPECT_EQ(search("carol"), pm::LIT_NONE);
}

TEST_F(PmTest, QueriesAndDeletesItems) {
  add("one");
  add("two");
  // The message is passed as an object because the answer comes back in its text field. The 1 is
  // the index of the item asked for.
  pm::Msg query{pm::LM_QUERYITEMTEXT, 1, 0, {}};
  pm::send(list, query);
  EXPECT_EQ(query.text, "two");
  pm::send(list, pm::LM_DELETEITEM, 0);
  EXPECT_EQ(pm::send(list, pm::LM_QUERYITEMCOUNT), 1);
  pm::send(list, pm::LM_DELETEALL);
  EXPECT_EQ(pm::send(list, pm::LM_QUERYITEMCOUNT), 0);
}

TEST_F(PmTest, EntryFieldKeepsItsLimit) {
  pm::HWND input = pm::window_from_id(hwndChatDlg, ids::ctl_input);
  pm::send(input, pm::EM_SETTEXTLIMIT, 5);
  // Text that is too long is cut, not refused: eight characters go in and the first five stay.
  pm::set_window_text(input, "abcdefgh");
  EXPECT_EQ(pm::query_window_text(input), "abcde");
}

TEST_F(PmTest, PostedMessagesArriveInOrderAndOwnTheirText) {
  std::thread producer([&] {
    std::string line;
    for (int i = 0; i < 500; ++i) {
      line = "item " + std::to_string(i);
      pm::post(list, pm::LM_INSERTITEM, pm::LIT_END, 0, line);
      line.assign(10, '#');  // reusing the buffer must not change what was posted
    }
  });
  // The producer has ended before anything is handled, so all 500 messages wait in the queue
  // together and their order is put to the test.
  producer.join();
  pm::process_posted();
  auto items = pm::list_items(list);
  ASSERT_EQ(items.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(items[std::size_t(i)], "item " + std::to_string(i));
}

// A worker's message box and beep reach the user-interface thread with the
// text whole, after the worker has let go of its own copy.
TEST_F(PmTest, MessageFromAWorkerThreadShowsOnTheUserInterfaceThread) {
  // The worker runs on until the box has been shown, as a worker of the
  // program does: nothing but the hand-off itself orders the two threads.
  std::atomic<bool> shown{false};
  std::thread worker([&shown] {
    std::string text = "DCC connection is lost";
    pm::display_message(text);
    text.assign(10, '#');
    pm::beep(950, 5);
    while (!shown.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // A box that never comes makes the test fail after 20 seconds instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shown_message_boxes().empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);  // the beep
  // Set even when the deadline has passed, since the worker loops until it sees this and join
  // would otherwise wait for ever.
  shown.store(true);
  worker.join();
  EXPECT_EQ(shown_message_boxes(), (std::vector<std::string>{"DCC connection is lost"}));
}

TEST_F(PmTest, PostingToAClosedWindowDoesNothing) {
  pm::HWND dlg = pm::load_dialog(hwndFrame, nullptr, ids::dlg_chat);
  // The child's handle is fetched while the dialog still exists. After the destroy it names a
  // window that is gone, which is the case the post below needs.
  pm::HWND gone_list = pm::window_from_id(dlg, ids::ctl_scrollback);
  pm::destroy_window(dlg);
  EXPECT_FALSE(pm::is_window(dlg));
  EXPECT_EQ(pm::window_from_id(dlg, ids::ctl_scrollback), 0u);
  pm::post(gone_list, pm::LM_INSERTITEM, pm::LIT_END, 0, "lost");
  pm::process_posted();
  // There is nothing left to read back, so getting this far without a crash is the result.
  SUCCEED();
}

TEST_F(PmTest, ShownTextIsDecodedOnce) {
  // UTF-8 stays UTF-8; anything else is Windows-1252; a TAB is a blank.
  struct Row {
    const char* name;
    std::string bytes;
    std::string shown;  // as UTF-8
  };
  // Some literals are split before "ber" because b and e are hex digits and would be taken into
  // the escape in front of them. In the cut row the lone \xc3 makes the whole text invalid UTF-8,
  // so it is read as Windows-1252, where that byte is a letter whose UTF-8 form is \xc3\x83.
  const Row rows[] = {
      {"utf8", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3"},
      {"latin1", "caf\xe9 na\xefve \xfc" "ber \xa3", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3"},
      {"cp1252_specials", "\x80 \x93q\x94 \x85", "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\xa6"},
      {"utf8_cut_in_a_character", "ok\xc3", "ok\xc3\x83"},
      {"swedish_letters", "\xe5\xe4\xf6\xc5\xc4\xd6", "\xc3\xa5\xc3\xa4\xc3\xb6\xc3\x85\xc3\x84\xc3\x96"},
      {"tab", "a\tb", "a b"},
  };
  pm::HWND dlg = hwndChatDlg;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pm::set_window_text(dlg, row.bytes);
    EXPECT_EQ(pm::query_window_text(dlg), row.shown);
  }
}

}  // namespace
