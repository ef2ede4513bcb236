// The question the reader asks before a SASL password goes over a
// connection without TLS, as the person meets it: a real message box on
// the user-interface thread, while the reader waits.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/client.h"
#include "windows/ui/message_boxes.h"
#include "protocol/connection.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"

namespace {

using ::testing::HasSubstr;

class LoginQuestionTest : public ReaderFixture {
 protected:
  // Acts on the next message box once it is up (the real one: no hook).
  static void when_a_box_is_up(std::function<void(QMessageBox*)> act, int tries = 2000) {
    QTimer::singleShot(5, [act, tries] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        act(box);
      else if (tries > 0)
        when_a_box_is_up(act, tries - 1);
    });
  }
};

// No is the default button: Enter typed as the box appears answers No and
// the login is called off; the Yes button lets the password go.
TEST_F(LoginQuestionTest, AMessageBoxWhoseDefaultIsNo) {
  ui::answer_boxes(nullptr);
  const std::string registration = "CAP LS 302\r\nNICK n\r\nUSER uid host server :Real Name\r\n";
  const std::string exchange = "CAP REQ :sasl\r\nAUTHENTICATE PLAIN\r\n";
  const struct {
    const char* name;
    bool press_yes;  // else Enter
    std::string answer;
  } rows[] = {
      {"Enter", false, "AUTHENTICATE *\r\nCAP END\r\n"},
      {"Yes", true, "AUTHENTICATE bWUAbWUAaHVudGVyMg==\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    write_settings("sasl_user=me\nsasl_password=hunter2\n");
    ScriptedServer server;
    use_server(server);
    session().last_connect_time.store(0);
    start_reader_thread(session());
    ASSERT_TRUE(wait_until([&] { return server.received() == registration; }));
    server.send(":srv CAP * LS :sasl\r\n:srv CAP * ACK :sasl\r\n");
    ASSERT_TRUE(wait_until([&] { return server.received() == registration + exchange; }));

    std::string asked, default_button;
    when_a_box_is_up([&](QMessageBox* box) {
      asked = box->text().toStdString();
      if (box->defaultButton()) default_button = box->defaultButton()->text().toStdString();
      if (r.press_yes)
        box->button(QMessageBox::Yes)->click();
      else
        QTest::keyClick(box, Qt::Key_Return);
    });
    server.send("AUTHENTICATE +\r\n");
    EXPECT_TRUE(wait_until([&] { return server.received() == registration + exchange + r.answer; }))
        << server.received();
    EXPECT_THAT(asked, HasSubstr("127.0.0.1:" + server.port_text()));
    EXPECT_THAT(default_button, HasSubstr("No"));
    disconnect_from_server(session());
    session().join_readers();
    run_queued();
  }
}

}  // namespace
