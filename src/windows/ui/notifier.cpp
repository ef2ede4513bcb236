#include "windows/ui/notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QVariantMap>

#include "windows/ui/tray_icon.h"

// The "image-data" hint: the program's icon as pixels, for a program not
// installed, whose icon the desktop's theme does not know by name.
struct NotificationImage {
  int width = 0, height = 0, rowstride = 0;
  bool has_alpha = true;
  int bits_per_sample = 8, channels = 4;
  QByteArray data;
};
Q_DECLARE_METATYPE(NotificationImage)

QDBusArgument& operator<<(QDBusArgument& a, const NotificationImage& i) {
  a.beginStructure();
  a << i.width << i.height << i.rowstride << i.has_alpha << i.bits_per_sample << i.channels << i.data;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, NotificationImage& i) {
  a.beginStructure();
  a >> i.width >> i.height >> i.rowstride >> i.has_alpha >> i.bits_per_sample >> i.channels >> i.data;
  a.endStructure();
  return a;
}

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// After a failed call the service is left alone this long: a bus without
// one costs one call per minute, not one per line.
constexpr int retry_ms = 60'000;
constexpr int image_size = 48;

// The program's icon for a notification: its name when the desktop's
// theme has it (installed), else its pixels.
void add_icon(QString& app_icon, QVariantMap& hints) {
  const QString name = QStringLiteral(ZOLVO_APP_ID);
  if (QIcon::hasThemeIcon(name)) {
    app_icon = name;
    return;
  }
  static const QVariant image = [] {
    qDBusRegisterMetaType<NotificationImage>();
    const QImage pixels = program_icon().pixmap(image_size, image_size).toImage().convertToFormat(
        QImage::Format_RGBA8888);
    NotificationImage i;
    i.width = pixels.width();
    i.height = pixels.height();
    i.rowstride = int(pixels.bytesPerLine());
    i.data = QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
    return QVariant::fromValue(i);
  }();
  hints.insert(QStringLiteral("image-data"), image);
}
}  // namespace

Notifier::Notifier(QString bus_address, QObject* parent)
    : QObject(parent),
      bus_address_(std::move(bus_address)),
      connection_name_(QStringLiteral("zolvo-notifications-%1").arg(quintptr(this))) {
  pace_.setSingleShot(true);
  connect(&pace_, &QTimer::timeout, this, &Notifier::send_due);
}

Notifier::~Notifier() {
  if (bus_ == Bus::untried) return;
  // Qt closes the connection on its D-Bus thread once the last reference
  // goes, and from there reaches every object still hooked to it, this one
  // too while it is being destroyed here. So the hooks go first (removing
  // one waits for that thread), and with them the link Qt made from this
  // object's destroyed() to the connection.
  {
    QDBusConnection bus(connection_name_);
    bus.disconnect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                   SLOT(action_invoked(uint, QString)));
    bus.disconnect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                   SLOT(closed(uint, uint)));
  }
  QObject::disconnect(this, &QObject::destroyed, nullptr, nullptr);
  QDBusConnection::disconnectFromBus(connection_name_);
}

bool Notifier::connect_bus() {
  if (bus_ == Bus::ready) return true;
  if (bus_ == Bus::absent) return false;
  QDBusConnection bus =
      bus_address_.isEmpty()
          ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name_)
          : QDBusConnection::connectToBus(bus_address_, connection_name_);
  if (!bus.isConnected()) {
    bus_ = Bus::absent;
    return false;
  }
  bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
              SLOT(action_invoked(uint, QString)));
  bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
              SLOT(closed(uint, uint)));
  bus_ = Bus::ready;
  return true;
}

void Notifier::notify(WindowId window, const QString& summary, const QString& body) {
  if (!connect_bus()) return;
  Pending& p = windows_[window];
  p.summary = summary;
  p.body = body.left(body_cap);
  ++p.lines;
  if (pace_.isActive()) return;
  const qint64 since = since_last_call_.isValid() ? since_last_call_.elapsed() : pace_ms;
  if (since >= pace_ms)
    send_due();
  else
    pace_.start(int(pace_ms - since));
}

void Notifier::send_due() {
  if (bus_ != Bus::ready) return;
  bool sent = false;
  for (auto& [window, p] : windows_) {
    // A window whose call is still out is skipped: its new id is not known yet, and a second call
    // could put up a second notification.
    if (p.lines == 0 || p.call_out) continue;
    send(window, p);
    sent = true;
  }
  if (sent) since_last_call_.restart();
}

void Notifier::send(WindowId window, Pending& p) {
  const QString summary =
      p.lines > 1 ? QStringLiteral("%1 (%2 new lines)").arg(p.summary).arg(p.lines) : p.summary;
  QVariantMap hints;
  hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(ZOLVO_APP_ID));
  QString app_icon;
  add_icon(app_icon, hints);
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
  // Servers that read markup in the body would take a line's "<" for a tag.
  call << QStringLiteral("Zolvo") << uint(p.shown) << app_icon << summary << p.body.toHtmlEscaped()
       << QStringList{QStringLiteral("default"), QStringLiteral("Show")} << hints << int(-1);
  p.lines = 0;
  p.call_out = true;
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection(connection_name_).asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, window](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<uint> reply = *w;
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Pending& p = it->second;
    p.call_out = false;
    if (reply.isError()) {
      // No service (or a broken one): what came meanwhile is dropped, and
      // the next line after a pause tries again.
      p.lines = 0;
      p.shown = 0;
      since_last_call_.restart();
      pace_.stop();
      bus_ = Bus::absent;
      QTimer::singleShot(retry_ms, this, [this] {
        if (bus_ == Bus::absent) bus_ = Bus::ready;
      });
      return;
    }
    p.shown = reply.value();
    if (p.lines > 0 && !pace_.isActive()) {
      const qint64 since = since_last_call_.elapsed();
      pace_.start(int(since >= pace_ms ? 0 : pace_ms - since));
    }
  });
}

void Notifier::action_invoked(uint id, const QString& action) {
  for (auto& [window, p] : windows_) {
    // Entries with nothing up hold 0, so an id of 0 must match none.
    if (p.shown != id || id == 0) continue;
    if (bring_forward_) bring_forward_(window);
    return;
  }
}

void Notifier::closed(uint id, uint) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.shown != id || id == 0) continue;
    // An entry with lines or a reply outstanding stays; only its id is dropped, so the next call
    // opens a new notification.
    if (it->second.lines == 0 && !it->second.call_out)
      windows_.erase(it);
    else
      it->second.shown = 0;
    return;
  }
}
