#pragma once
// Web addresses in shown text: where they are (the scrollback draws them
// as links) and whether one may be opened. Every address comes from remote
// text, so only http, https and ftp ever reach the desktop's browser; a
// file:, a javascript: or any other scheme never does. The URL List opens
// its addresses through the same gate.
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <optional>

// One address in a text: its first character and its length.
struct LinkSpan {
  int start = 0;
  int length = 0;
  bool operator==(const LinkSpan&) const = default;
};

// The addresses of a plain text (formatting codes already removed): words
// starting "http://", "https://", "ftp://" or "www." (any case) at a word's
// start, up to a blank or a character no address holds (<, >, "), without
// the punctuation that ends a sentence after them (.,;:!?') and without a
// closing bracket that opens nowhere inside them ("(see http://x/a_(b))"
// keeps the inner pair). `from`: where to start looking (past a timestamp).
QList<LinkSpan> find_links(QStringView text, int from = 0);

// The address to open for a link's or the URL List's text: http, https or
// ftp as written, "www." and other addresses without a scheme as http://;
// nothing for every other scheme (file:, javascript:, irc: ...) or an
// address that is no valid URL with a host.
std::optional<QUrl> openable_url(const QString& address);

// Opens the address in the desktop's browser (QDesktopServices) when
// openable_url allows it; false when it does not.
bool open_link(const QString& address);

// Where open_link sends an allowed address: the desktop's browser unless a
// test puts something else in (nullptr: the browser again).
using LinkOpener = std::function<void(const QUrl&)>;
void set_link_opener(LinkOpener opener);
