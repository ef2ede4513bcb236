// Desktop notifications against a stand-in notification service on a
// private session bus (a dbus-daemon of the test's own).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <csignal>
#include <cstdio>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/output.h"
#include "windows/ui/notifier.h"
#include "windows/ui/qt_front_end.h"

// What the desktop's notification service is asked: each Notify call.
class StandInNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    uint replaces;
    QString summary, body;
    QStringList actions;
    bool with_icon;  // by name, or as pixels
  };
  std::vector<Call> calls;

 public slots:
  uint Notify(const QString&, uint replaces, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
    calls.push_back({replaces, summary, body, actions,
                     !icon.isEmpty() || hints.contains(QStringLiteral("image-data"))});
    return replaces != 0 ? replaces : uint(100 + calls.size());
  }
};

namespace {

// A session bus of the test's own; none when dbus-daemon is missing.
class PrivateBus {
 public:
  // The daemon writes its address and then its pid to standard output, so the two reads must stay
  // in this order. With --fork the started process exits once the daemon runs in the background,
  // which lets pclose return. If the program is missing, nothing is read: the address stays empty
  // and the pid stays 0.
  PrivateBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out) return;
    char line[512];
    if (std::fgets(line, sizeof line, out)) address_ = QString::fromUtf8(line).trimmed();
    if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    ::pclose(out);
  }
  ~PrivateBus() {
    // A pid of 0 would send the signal to the test's own process group, so kill runs only with a
    // pid that was read.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const QString& address() const { return address_; }

 private:
  QString address_;
  int pid_ = 0;
};

// Serves the stand-in under the service's name on the private bus.
class Service {
  // First, so that it goes last: Qt closes a connection on its D-Bus thread
  // once its last reference goes, and a stand-in still alive then would be
  // reached from there while this thread destroys it. Gone first, it leaves
  // the connection here, as a registered object does.
  QDBusConnection bus_;

 public:
  explicit Service(const QString& address)
      : bus_(QDBusConnection::connectToBus(address, QStringLiteral("stand-in"))) {
    // The object goes on the bus before the name is claimed, so a caller that finds the name also
    // finds the object behind it.
    bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &standin,
                        QDBusConnection::ExportAllSlots);
    registered = bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  ~Service() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // Qt keeps connections by name. Without this, the next test's connectToBus would get the old
    // connection back, still tied to the previous test's bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
  }
  // The person chose notification `id`.
  void choose(uint id) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    // The signal carries the notification's id, then the key of the action; "default" is the key
    // the tests expect among the actions of Notify.
    signal << id << QStringLiteral("default");
    bus_.send(signal);
  }

  StandInNotifications standin;
  bool registered = false;
};

// Runs the event loop until `done` or `ms` pass.
template <class Done>
bool wait_for(Done done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(20);
  // Asks once more after the loop, so a condition that came true during the last wait still counts
  // even when the time is up.
  return done();
}

class NotifierTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon on this machine";
  }
  // Each test has its own fixture object and so its own daemon, which outlives the Service and
  // Notifier made in the test body.
  PrivateBus bus;
};

TEST_F(NotifierTest, LinesComingFastAreCoalescedIntoOneNotificationPerWindow) {
  Service service(bus.address());
  ASSERT_TRUE(service.registered);
  Notifier notifier(bus.address());
  std::vector<WindowId> chosen;
  notifier.on_chosen([&](WindowId w) { chosen.push_back(w); });

  notifier.notify(7, "Net: #chan", "<bob> walker: look <here> & now");
  ASSERT_TRUE(wait_for([&] { return service.standin.calls.size() == 1; }));
  const auto first = service.standin.calls[0];
  EXPECT_EQ(first.summary, "Net: #chan");
  EXPECT_EQ(first.body, "&lt;bob&gt; walker: look &lt;here&gt; &amp; now");
  EXPECT_EQ(first.replaces, 0u);
  EXPECT_TRUE(first.actions.contains("default"));
  EXPECT_TRUE(first.with_icon);

  // Three more at once: one call after the pause, replacing the first.
  for (int i = 0; i < 3; ++i) notifier.notify(7, "Net: #chan", QString("<bob> line %1").arg(i));
  QTest::qWait(300);
  EXPECT_EQ(service.standin.calls.size(), 1u);
  ASSERT_TRUE(wait_for([&] { return service.standin.calls.size() == 2; }));
  EXPECT_EQ(service.standin.calls[1].summary, "Net: #chan (3 new lines)");
  EXPECT_EQ(service.standin.calls[1].body, "&lt;bob&gt; line 2");
  EXPECT_EQ(service.standin.calls[1].replaces, 101u);
  QTest::qWait(Notifier::pace_ms + 300);
  EXPECT_EQ(service.standin.calls.size(), 2u);

  // A very long line is cut.
  notifier.notify(8, "Net: bob", QString(5000, 'x'));
  ASSERT_TRUE(wait_for([&] { return service.standin.calls.size() == 3; }));
  EXPECT_EQ(service.standin.calls[2].body.size(), Notifier::body_cap);

  service.choose(101);
  ASSERT_TRUE(wait_for([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<WindowId>{7});
}

TEST_F(NotifierTest, ABusWithoutTheServiceCostsOneCallAndNothingBreaks) {
  Notifier notifier(bus.address());
  for (int i = 0; i < 50; ++i) notifier.notify(7, "Net: #chan", "<bob> walker");
  QTest::qWait(Notifier::pace_ms + 500);
  // The service comes up: the notifier waits out its pause before it asks
  // again, so the lines of the last seconds are not sent at once.
  Service service(bus.address());
  notifier.notify(7, "Net: #chan", "<bob> walker again");
  // Longer than one pace, so a line merely held for the usual pause would have shown up by now.
  QTest::qWait(Notifier::pace_ms + 300);
  EXPECT_TRUE(service.standin.calls.empty());
}

TEST_F(NotifierTest, APrivateMessageOrHighlightBehindTellsTheDesktop) {
  Service service(bus.address());
  ASSERT_TRUE(service.registered);
  use_desktop_notifier(std::make_unique<Notifier>(bus.address()));
  session().nick.set("walker");
  Conversation* front = open_window("#front");
  Conversation* chan = open_window("#behind");
  Conversation* query = open_window("bob");
  ui::window(front->window.load())->activateWindow();
  QApplication::processEvents();

  print_said(chan, "<bob> nothing for you\n", Said{"bob", "nothing for you"});
  print_said(query, "<bob> are you there?\n", Said{"bob", "are you there?"});
  print_said(front, "<bob> walker: in front\n", Said{"bob", "walker: in front"});
  ASSERT_TRUE(wait_for([&] { return service.standin.calls.size() == 1; }));
  EXPECT_EQ(service.standin.calls[0].summary.toStdString(), network_name(session()) + ": bob");
  EXPECT_TRUE(service.standin.calls[0].body.endsWith("are you there?"));

  print_said(chan, "<carol> walker: ping\n", Said{"carol", "walker: ping"});
  ASSERT_TRUE(wait_for([&] { return service.standin.calls.size() == 2; }));
  EXPECT_EQ(service.standin.calls[1].summary.toStdString(), network_name(session()) + ": #behind");

  // Turned off: nothing more.
  write_ini("notifications", "no");
  print_said(query, "<bob> hello?\n", Said{"bob", "hello?"});
  QTest::qWait(Notifier::pace_ms + 300);
  EXPECT_EQ(service.standin.calls.size(), 2u);
  write_ini("notifications", "yes");
}

}  // namespace

#include "notifier_test.moc"
