#pragma once
// Desktop notifications for lines meant for the person (a highlight, a
// private message) while they look at another window: sent to the
// desktop's notification service (org.freedesktop.Notifications) on the
// session bus, one per window, coalesced while lines keep coming. Choosing
// a notification brings its window forward. Without a service on the bus
// nothing is sent and nothing is printed; the program works as before.
// User-interface thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>

#include "core/front_end.h"

class Notifier : public QObject {
  Q_OBJECT
 public:
  // `bus_address` empty: the person's session bus.
  explicit Notifier(QString bus_address = {}, QObject* parent = nullptr);
  ~Notifier() override;

  // A line for `window`: `summary` names the network and the channel or
  // the sender, `body` is the line as shown (without its time).
  void notify(WindowId window, const QString& summary, const QString& body);
  // What choosing a notification does with its window.
  void on_chosen(std::function<void(WindowId)> bring_forward) { bring_forward_ = std::move(bring_forward); }

  // Least time between two calls to the service; lines in between are
  // counted into the next one.
  static constexpr int pace_ms = 1500;
  static constexpr int body_cap = 300;  // characters of a line shown

 private slots:
  void action_invoked(uint id, const QString& action);
  void closed(uint id, uint reason);

 private:
  struct Pending {
    QString summary, body;
    int lines = 0;             // lines since the last call, for this window
    std::uint32_t shown = 0;   // the service's id of the notification up, 0: none
    bool call_out = false;     // a call is on its way
  };
  bool connect_bus();
  void send_due();
  void send(WindowId window, Pending& p);

  QString bus_address_;
  QString connection_name_;
  enum class Bus { untried, ready, absent } bus_ = Bus::untried;
  std::map<WindowId, Pending> windows_;
  QElapsedTimer since_last_call_;
  QTimer pace_;
  std::function<void(WindowId)> bring_forward_;
};
