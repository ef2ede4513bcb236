#include "windows/ui/links.h"

#include <QDesktopServices>

namespace {

constexpr QStringView prefixes[] = {u"http://", u"https://", u"ftp://", u"www."};

bool starts_link(QStringView text, int at, int* prefix_length) {
  // A prefix inside a word ("xhttp://", "awww.") starts nothing.
  if (at > 0 && (text[at - 1].isLetterOrNumber() || text[at - 1] == u'_')) return false;
  for (QStringView prefix : prefixes) {
    if (text.size() - at <= prefix.size()) continue;
    if (text.mid(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0) continue;
    const QChar next = text[at + prefix.size()];
    // Something that names a host must follow.
    if (!next.isLetterOrNumber() && next != u'[') return false;
    *prefix_length = int(prefix.size());
    return true;
  }
  return false;
}

bool ends_address(QChar c) {
  return c.isSpace() || c.category() == QChar::Other_Control || c == u'<' || c == u'>' ||
         c == u'"';
}

// A closing bracket at the end belongs to the address only when the
// address opened it.
bool unmatched_close(QStringView address, QChar close) {
  const QChar open = close == u')' ? u'(' : close == u']' ? u'[' : u'{';
  return address.count(close) > address.count(open);
}

int trimmed_length(QStringView address, int prefix_length) {
  int n = int(address.size());
  while (n > prefix_length) {
    const QChar last = address[n - 1];
    if (QStringView(u".,;:!?'*").contains(last)) {
      --n;
      continue;
    }
    if ((last == u')' || last == u']' || last == u'}') && unmatched_close(address.left(n), last)) {
      --n;
      continue;
    }
    break;
  }
  return n;
}

// "www." must be followed by a name with a dot of its own ("www.x" alone
// is a word, not an address).
bool www_host_ok(QStringView address) {
  QStringView host = address.mid(4);
  const qsizetype end = host.indexOf(u'/');
  if (end >= 0) host = host.left(end);
  const qsizetype dot = host.indexOf(u'.');
  return dot > 0 && dot + 1 < host.size();
}

LinkOpener& opener() {
  static LinkOpener o;
  return o;
}

}  // namespace

QList<LinkSpan> find_links(QStringView text, int from) {
  QList<LinkSpan> found;
  const int n = int(text.size());
  for (int at = std::max(from, 0); at < n; ++at) {
    const QChar c = text[at];
    // Cheap first test: every prefix starts with h, f or w.
    const char16_t lower = c.toLower().unicode();
    if (lower != u'h' && lower != u'f' && lower != u'w') continue;
    int prefix_length = 0;
    if (!starts_link(text, at, &prefix_length)) continue;
    int end = at + prefix_length;
    while (end < n && !ends_address(text[end])) ++end;
    const int length = trimmed_length(text.mid(at, end - at), prefix_length);
    const QStringView address = text.mid(at, length);
    const bool www = prefix_length == 4;
    if (length > prefix_length && (!www || www_host_ok(address)))
      found.append(LinkSpan{at, length});
    at = end - 1;
  }
  return found;
}

std::optional<QUrl> openable_url(const QString& address) {
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QString candidate = trimmed;
  const qsizetype mark = trimmed.indexOf(u"://");
  if (mark < 0) {
    // Without "://" a colon before any slash either ends a host
    // ("example.org:8080/") or a scheme ("file:/etc", "javascript:...",
    // "mailto:..."): a host has a dot in it.
    const qsizetype colon = trimmed.indexOf(u':');
    const qsizetype slash = trimmed.indexOf(u'/');
    if (colon >= 0 && (slash < 0 || colon < slash) && !trimmed.left(colon).contains(u'.'))
      return std::nullopt;
    candidate = QStringLiteral("http://") + trimmed;
  }
  QUrl url(candidate, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (scheme != u"http" && scheme != u"https" && scheme != u"ftp") return std::nullopt;
  return url;
}

bool open_link(const QString& address) {
  const std::optional<QUrl> url = openable_url(address);
  if (!url) return false;
  if (opener())
    opener()(*url);
  else
    QDesktopServices::openUrl(*url);
  return true;
}

void set_link_opener(LinkOpener o) { opener() = std::move(o); }
