"""What a screen reader gets from an IRC client over AT-SPI.

Run through bench/a11y-probe on a display with a window manager. Starts a
private session bus and the accessibility bus, a private ngircd, a bot in
#a11y, and the client joined there; then reads the client's accessible
tree and listens for events while the bot says five lines. Prints one
table; asserts nothing.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

CHANNEL = "#a11y"
# Said to the reader by name, as lines a person wants to hear are.
LINES = [f"reader: probe line {i} from the bot" for i in range(1, 6)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_bus(work):
    out = subprocess.check_output(
        ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
        cwd=work).decode().split("\n")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = out[0].strip()
    bus_pid = int(out[1])
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    # What a desktop with a screen reader running says to every toolkit.
    subprocess.call(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                     "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                     "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return bus_pid, launcher


def start_server(work, port):
    conf = os.path.join(work, "ngircd.conf")
    with open(conf, "w") as f:
        f.write(f"""[Global]
Name = irc.probe.local
Info = accessibility probe
Listen = 127.0.0.1
Ports = {port}
[Options]
Ident = no
PAM = no
DNS = no
""")
    ngircd = shutil.which("ngircd") or "/usr/sbin/ngircd"
    server = subprocess.Popen([ngircd, "-n", "-f", conf], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return server
        except OSError:
            time.sleep(0.1)
    raise SystemExit("a11y-probe: ngircd did not start")


class Bot:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.buf = b""
        self.send("NICK chanbot")
        self.send("USER chanbot 0 * :probe bot")
        self.wait_for(" 001 ")
        self.send(f"JOIN {CHANNEL}")
        self.wait_for(" 366 ")

    def send(self, line):
        self.sock.sendall(line.encode() + b"\r\n")

    def wait_for(self, word, seconds=20):
        end = time.time() + seconds
        self.sock.settimeout(0.5)
        while time.time() < end:
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                continue
            if not data:
                return False
            self.buf += data
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                text = line.decode(errors="replace")
                if text.startswith("PING"):
                    self.send("PONG" + text[4:])
                if word in text:
                    return True
        return False


def start_client(kind, argv, work, port):
    if kind == "zolvo":
        home = os.path.join(work, "home")
        os.makedirs(home)
        with open(os.path.join(home, "zolvo.ini"), "w") as f:
            f.write(f"server=127.0.0.1:{port}\nnickname=reader\nuserid=reader\n"
                    "realname=Probe\nauto_connect=no\n" + os.environ.get("PROBE_EXTRA", ""))
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        return subprocess.Popen([argv[0], "-d", home, f"irc://127.0.0.1:{port}/{CHANNEL}"],
                                env=env, stdout=subprocess.DEVNULL,
                                stderr=open(os.environ.get("PROBE_LOG", os.devnull), "w"))
    cfg = os.path.join(work, "hexchat")
    os.makedirs(cfg)
    with open(os.path.join(cfg, "hexchat.conf"), "w") as f:
        f.write("irc_nick1 = reader\nirc_nick2 = reader_\nirc_user_name = reader\n"
                "gui_slist_skip = 1\ngui_join_dialog = 0\n")
    env = dict(os.environ, GTK_MODULES="gail:atk-bridge", HOME=work)
    return subprocess.Popen(["hexchat", f"--cfgdir={cfg}", "--no-plugins",
                             f"irc://127.0.0.1:{port}/{CHANNEL}"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def find_app(pyatspi, names, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and (app.name or "").lower() in names:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0, limit=4000):
    out = []
    stack = [(node, 0)]
    while stack and len(out) < limit:
        n, d = stack.pop()
        if n is None:
            continue
        out.append((n, d))
        try:
            count = n.childCount
        except Exception:
            continue
        for i in reversed(range(min(count, 500))):
            try:
                stack.append((n.getChildAtIndex(i), d + 1))
            except Exception:
                pass
    return out


def text_of(n):
    parts = [n.name or "", n.description or ""]
    try:
        t = n.queryText()
        parts.append(t.getText(0, min(t.characterCount, 200000)))
    except Exception:
        pass
    return "\n".join(parts)


def main():
    kind = sys.argv[1]
    if kind not in ("zolvo", "hexchat"):
        raise SystemExit("usage: a11y-probe zolvo CLIENT | hexchat")
    if kind == "hexchat" and os.getuid() == 0:
        # HexChat refuses root: the whole probe runs as "nobody" instead, on
        # buses of that user.
        work = tempfile.mkdtemp(prefix="a11y-")
        os.chmod(work, 0o777)
        os.execvp("setpriv", ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              "env", f"HOME={work}", "/usr/bin/python3"] + sys.argv[0:1] + sys.argv[1:])
    work = tempfile.mkdtemp(prefix="a11y-")
    bus_pid, launcher = start_bus(work)
    port = free_port()
    server = start_server(work, port)
    client = None
    try:
        bot = Bot(port)
        client = start_client(kind, sys.argv[2:], work, port)
        if not bot.wait_for(f"JOIN :{CHANNEL}", 30) and not bot.wait_for("JOIN", 5):
            print("a11y-probe: the client never joined", file=sys.stderr)
        time.sleep(2)
        import pyatspi
        if os.environ.get("PROBE_MONITOR"):
            a11y = subprocess.check_output(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
                                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"]).decode().strip()
            subprocess.Popen(["dbus-monitor", "--address", a11y], stdout=open(os.environ["PROBE_MONITOR"], "w"),
                             stderr=subprocess.DEVNULL)
        app = find_app(pyatspi, {"zolvo", "hexchat"})
        if app is None:
            raise SystemExit("a11y-probe: the client is not on the accessibility bus")

        events = []
        lock = threading.Lock()

        def note(event):
            with lock:
                try:
                    owner = event.host_application
                    if owner is None or owner.name != app.name:
                        return
                except Exception as e:
                    print("a11y-probe: an event without its application:", e, file=sys.stderr)
                    return
                events.append((event.type, str(event.any_data)[:120]))

        kinds = ["object:text-changed", "object:children-changed",
                 "object:announcement", "object:visible-data-changed",
                 "object:property-change:accessible-name"]
        for k in kinds:
            pyatspi.Registry.registerEventListener(note, k)

        def talk():
            for line in LINES:
                bot.send(f"PRIVMSG {CHANNEL} :{line}")
                time.sleep(2)

        talker = threading.Thread(target=talk)
        talker.start()
        from gi.repository import GLib
        context = GLib.MainContext.default()
        end = time.time() + 11
        while time.time() < end:
            while context.iteration(False):
                pass
            time.sleep(0.05)
        talker.join()
        for k in kinds:
            pyatspi.Registry.deregisterEventListener(note, k)

        nodes = walk(app)
        newest = LINES[-1]
        holding = [n for n, _ in nodes if newest in text_of(n)]
        frames = []
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None:
                frames.append(f"{w.getRoleName()} '{w.name}'")
        editable = []
        for n, _ in nodes:
            try:
                if n.getState().contains(pyatspi.STATE_EDITABLE):
                    editable.append(f"{n.getRoleName()} '{n.name}'")
            except Exception:
                pass
        unnamed = sum(1 for n, _ in nodes
                      if n.getRoleName() in ("list", "table", "text", "tree", "tree table",
                                             "entry", "list box") and not (n.name or ""))
        spoken = [e for e in events if e[0].startswith("object:text-changed:insert")
                  and any(l in e[1] for l in LINES)]
        announced = [e for e in events if e[0] == "object:announcement"]
        print(f"client: {kind}")
        print(f"accessible objects: {len(nodes)}")
        print(f"top-level windows: {', '.join(frames) or 'none'}")
        print(f"newest line readable in: {len(holding)} of {len(nodes)} objects"
              + (f" ({holding[0].getRoleName()} '{holding[0].name}')" if holding else ""))
        print(f"events in 10 s of {len(LINES)} lines: {len(events)}; "
              f"text inserted with a line's words: {len(spoken)}; announcements: {len(announced)}")
        for t, d in sorted(set((e[0], e[1][:60]) for e in events))[:12]:
            print(f"  {t}: {d}")
        print(f"editable fields: {', '.join(editable) or 'none'}")
        print(f"unnamed lists, tables and text fields: {unnamed}")
    finally:
        for p in (client, server, launcher):
            if p is not None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        try:
            os.kill(bus_pid, 15)
        except OSError:
            pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
