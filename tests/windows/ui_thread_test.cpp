#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/ui_fixture.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/ui_windows.h"

namespace {

class UiThreadTest : public UiFixture {
 protected:
  ChatWindow* general_window() { return ChatWindow::of(ui_windows().general_window); }
};

TEST_F(UiThreadTest, CallsFromAnotherThreadArriveInOrderWithWhatTheyHold) {
  const WindowId window = ui_windows().general_window;
  std::thread producer([window] {
    std::string line;
    for (int i = 0; i < 500; ++i) {
      line = "item " + std::to_string(i);
      ui::post(window, [window, text = line] { ChatWindow::of(window)->append_line(text); }, line.size());
      line.assign(10, '#');  // reusing the buffer must not change what was posted
    }
  });
  producer.join();
  ui::process_posted();
  const std::vector<std::string> items = scrollback_lines(window);
  ASSERT_EQ(items.size(), 201u);  // the scrollback keeps its newest lines
  for (int i = 0; i < 201; ++i) EXPECT_EQ(items[std::size_t(i)], "item " + std::to_string(299 + i));
}

// What a queued call holds, held in place or on the heap, is run once and
// destroyed once, however often the queue moves the call.
TEST_F(UiThreadTest, AQueuedCallRunsOnceAndLetsGoOfWhatItHolds) {
  struct Counted {
    std::shared_ptr<int> runs;
    std::unique_ptr<int> move_only = std::make_unique<int>(0);
    void operator()() { ++*runs; }
  };
  struct Big : Counted {
    char bulk[ui::Call::held_bytes * 2] = {};
  };
  auto held = std::make_shared<int>(0), heap = std::make_shared<int>(0);
  for (int i = 0; i < 300; ++i) {  // more than one batch of the queue
    ui::post(Counted{held});
    ui::post(Big{{heap}});
  }
  ui::process_posted();
  EXPECT_EQ(*held, 300);
  EXPECT_EQ(*heap, 300);
  EXPECT_EQ(held.use_count(), 1) << "a held call was not destroyed";
  EXPECT_EQ(heap.use_count(), 1) << "a call on the heap was not destroyed";
}

// A producer waits while a large amount is queued, and goes on as the
// user-interface thread takes it; nothing is lost. The user-interface
// thread itself never waits.
TEST_F(UiThreadTest, AFullQueueHoldsTheProducerBackAndLosesNothing) {
  constexpr int calls = 40;
  constexpr std::size_t each = 1u << 20;  // 40 MiB in all, well past the bound
  std::atomic<int> posted{0}, ran{0};
  std::vector<int> order;
  std::thread producer([&] {
    for (int i = 0; i < calls; ++i) {
      ui::post([&order, &ran, i] {
        order.push_back(i);
        ran.fetch_add(1);
      }, each);
      posted.fetch_add(1);
    }
  });
  // Until the user-interface thread takes some, the producer stops short.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline && posted.load() < calls)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LT(posted.load(), calls);
  EXPECT_EQ(ran.load(), 0);
  while (ran.load() < calls) {
    ui::process_posted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  producer.join();
  ASSERT_EQ(order.size(), std::size_t(calls));
  for (int i = 0; i < calls; ++i) EXPECT_EQ(order[std::size_t(i)], i);

  // From the user-interface thread the same amount goes in at once.
  int here = 0;
  for (int i = 0; i < calls; ++i) ui::post([&here] { ++here; }, each);
  EXPECT_EQ(here, 0);
  ui::process_posted();
  EXPECT_EQ(here, calls);
}

TEST_F(UiThreadTest, ACallForAWindowThatIsGoneIsDropped) {
  auto* chat = new ChatWindow(ChatWindow::Kind::chat);
  const WindowId gone = chat->id();
  bool ran_for_gone = false, ran_for_none = false;
  ui::post(gone, [&] { ran_for_gone = true; });
  ui::post([&] { ran_for_none = true; });
  ui::discard(gone);
  EXPECT_FALSE(ui::exists(gone));
  EXPECT_EQ(ChatWindow::of(gone), nullptr);
  ui::process_posted();
  EXPECT_FALSE(ran_for_gone);
  EXPECT_TRUE(ran_for_none);
}

// A scrollback closed and another made in the same delivery slice (a kick
// and the rejoin's window) often lands at the same address: each shows its
// own lines at the slice's end.
TEST_F(UiThreadTest, AScrollbackMadeWhereAnotherWentInTheSameSliceShowsItsLines) {
  ScrollbackView* second = nullptr;
  const void* first_at = nullptr;
  ui::post([&] {
    auto* first = new ScrollbackView();
    first->setModel(new LineModel(first));
    first->append_line("to the closed one");
    first_at = first;
    delete first;
    second = new ScrollbackView();
    second->setModel(new LineModel(second));
    second->append_line("to the new one");
  });
  ui::process_posted();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->model()->rowCount(), 1) << (first_at == second ? "same address" : "another address");
  second->append_line("and the next");
  EXPECT_EQ(second->model()->rowCount(), 2);
  delete second;
}

// A worker's message box reaches the user-interface thread with the text
// whole, after the worker has let go of its own copy.
TEST_F(UiThreadTest, AMessageFromAWorkerThreadShowsOnTheUserInterfaceThread) {
  // The worker runs on until the box has been shown, as a worker of the
  // program does: nothing but the hand-off itself orders the two threads.
  std::atomic<bool> shown{false};
  std::thread worker([&shown] {
    std::string text = "DCC connection is lost";
    ui::display_message(text);
    text.assign(10, '#');
    while (!shown.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shown_message_boxes().empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  shown.store(true);
  worker.join();
  EXPECT_EQ(shown_message_boxes(), (std::vector<std::string>{"DCC connection is lost"}));
}

TEST_F(UiThreadTest, ShownTextIsDecodedOnce) {
  // UTF-8 stays UTF-8; anything else is Windows-1252; a TAB is a blank.
  struct Row {
    const char* name;
    std::string bytes;
    std::string shown;  // as UTF-8
  };
  const Row rows[] = {
      {"utf8", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3"},
      {"latin1", "caf\xe9 na\xefve \xfc" "ber \xa3", "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xc2\xa3"},
      {"cp1252_specials", "\x80 \x93q\x94 \x85", "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\xa6"},
      {"utf8_cut_in_a_character", "ok\xc3", "ok\xc3\x83"},
      {"swedish_letters", "\xe5\xe4\xf6\xc5\xc4\xd6", "\xc3\xa5\xc3\xa4\xc3\xb6\xc3\x85\xc3\x84\xc3\x96"},
      {"tab", "a\tb", "a b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    general_window()->set_title(row.bytes);
    EXPECT_EQ(general_window()->title(), row.shown);
  }
}

}  // namespace
