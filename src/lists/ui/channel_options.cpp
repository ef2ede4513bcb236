#include "lists/ui/channel_options.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "lists/list_commands.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/window_places.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

constexpr int topic_limit = 100;
constexpr std::size_t topic_sent = 99;
constexpr int user_limit_field = 4;
constexpr std::size_t ban_cap = 99;

// Each box's text and mode letter, in the order of ChannelOptionsWindow::Mode.
struct ModeBox {
  const char* text;
  char letter;
};
constexpr ModeBox mode_boxes[ChannelOptionsWindow::modes] = {
    {"Secret", 's'},           {"Moderated", 'm'},   {"No outside msgs", 'n'},
    {"Topic set by ops", 't'}, {"Invite only", 'i'}, {"User limit", 'l'},
    {"Private", 'p'},
};
// The order the boxes stand in, under the topic.
constexpr ChannelOptionsWindow::Mode shown_order[] = {
    ChannelOptionsWindow::private_,   ChannelOptionsWindow::secret,
    ChannelOptionsWindow::invite_only, ChannelOptionsWindow::topic_ops,
    ChannelOptionsWindow::no_outside, ChannelOptionsWindow::moderated,
};

QPushButton* button(QWidget* parent, const char* text, QHBoxLayout* row) {
  auto* made = new QPushButton(QString::fromUtf8(text), parent);
  // Enter and Escape leave the window as it is.
  made->setAutoDefault(false);
  row->addWidget(made);
  return made;
}

}  // namespace

ChannelOptionsWindow::ChannelOptionsWindow(Conversation& channel)
    : network_(channel.session.id()),
      record_(channel.number),
      topic_(new QLineEdit(this)),
      limit_(new QLineEdit(this)),
      bans_(new QListWidget(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Channel Options"));
  topic_->setMaxLength(topic_limit);
  limit_->setMaxLength(user_limit_field);
  for (int m = 0; m < modes; ++m) boxes_[std::size_t(m)] = new QCheckBox(mode_boxes[m].text, this);
  bans_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(topic_);
  layout->addWidget(box(user_limit));
  layout->addWidget(limit_);
  for (Mode m : shown_order) layout->addWidget(box(m));
  auto* bans_label = new QLabel(QStringLiteral("List of channel Bans"), this);
  bans_label->setBuddy(bans_);
  layout->addWidget(bans_label);
  layout->addWidget(bans_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  change_title_ = button(this, "Change Title", buttons);
  change_options_ = button(this, "Change Options", buttons);
  unban_ = button(this, "Unban entry", buttons);
  layout->addLayout(buttons);
  connect(change_title_, &QPushButton::clicked, this, &ChannelOptionsWindow::change_title);
  connect(change_options_, &QPushButton::clicked, this, &ChannelOptionsWindow::change_options);
  connect(unban_, &QPushButton::clicked, this, &ChannelOptionsWindow::unban);
  resize(360, 420);
  ui::fit_to_title(this);
}

Conversation* ChannelOptionsWindow::channel() const {
  Session* network = client().session_by_id(network_);
  return network ? network->conversations.at(record_) : nullptr;
}

void ChannelOptionsWindow::show_modes(const std::string& modes) {
  const std::string_view letters = modes.substr(0, modes.find(' '));
  for (int m = 0; m < ChannelOptionsWindow::modes; ++m)
    if (letters.find(mode_boxes[m].letter) != std::string_view::npos)
      boxes_[std::size_t(m)]->setChecked(true);
  if (letters.find('l') == std::string_view::npos) return;
  // The limit is the word after the modes.
  std::string_view rest = modes;
  text::next_word(rest);
  limit_->setText(decode_for_display(text::next_word(rest)));
}

void ChannelOptionsWindow::show_topic(std::string topic) {
  if (settings().language_filter.load() == 1) filter_inbound(topic);
  topic_->setText(decode_for_display(topic));
}

void ChannelOptionsWindow::add_ban(const std::string& entry) {
  bans_->addItem(decode_for_display(entry));
}

void ChannelOptionsWindow::forget_replies() {
  for (QCheckBox* b : boxes_) b->setChecked(false);
  bans_->clear();
}

void ChannelOptionsWindow::change_title() {
  Conversation* chan = channel();
  if (!chan) return;
  const std::string topic = text::cut(encode_typed(topic_->text()), topic_sent);
  write_to_server(0, *chan, text::format("/TOPIC %s :%s", chan->name.c_str(), topic.c_str()));
}

void ChannelOptionsWindow::change_options() {
  Conversation* chan = channel();
  if (!chan) return;
  ModeBoxes ticked;
  for (int m = 0; m < modes; ++m) ticked.ticked[m] = boxes_[std::size_t(m)]->isChecked();
  for (std::string& line : change_options_commands(chan->name, ticked, encode_typed(limit_->text())))
    write_to_server(0, *chan, std::move(line));
}

void ChannelOptionsWindow::unban() {
  Conversation* chan = channel();
  QListWidgetItem* picked = bans_->currentItem();
  if (!chan || !picked || !picked->isSelected()) return;
  const std::string mask = text::cut(encode_typed(picked->text()), ban_cap);
  // The list keeps the mask: it shows the bans as they were when opened.
  write_to_server(0, *chan, text::format("/MODE %s -b %s", chan->name.c_str(), mask.c_str()));
}

void ChannelOptionsWindow::closeEvent(QCloseEvent* e) {
  if (Conversation* chan = channel(); chan && chan->options_window.load() == ui::id_of(this))
    chan->options_window.store(0);
  QWidget::closeEvent(e);
}

void ChannelOptionsWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    restore_main_window();
}

// ---- opening, and what other threads hand in ----------------------------------------

namespace {

// Hands `show` the window behind `options` on the user-interface thread,
// in posting order; `bytes` is what the call holds.
void post_to(WindowId options, std::size_t bytes, std::function<void(ChannelOptionsWindow&)> show) {
  if (options == 0) return;
  ui::post(
      options,
      [options, show = std::move(show)] {
        if (ChannelOptionsWindow* window = channel_options_window(options)) show(*window);
      },
      bytes);
}

}  // namespace

WindowId open_channel_options(Conversation& channel) {
  auto* window = new ChannelOptionsWindow(channel);
  const WindowId id = ui::adopt(window);
  window->show();
  window->raise();
  window->activateWindow();
  return id;
}

ChannelOptionsWindow* channel_options_window(WindowId id) {
  return id ? ui::window_as<ChannelOptionsWindow>(id) : nullptr;
}

void post_channel_modes(WindowId options, std::string modes) {
  const std::size_t bytes = modes.size();
  post_to(options, bytes, [modes = std::move(modes)](ChannelOptionsWindow& w) { w.show_modes(modes); });
}
void post_channel_topic(WindowId options, std::string topic) {
  const std::size_t bytes = topic.size();
  post_to(options, bytes,
          [topic = std::move(topic)](ChannelOptionsWindow& w) mutable { w.show_topic(std::move(topic)); });
}
void post_ban_entry(WindowId options, std::string entry) {
  const std::size_t bytes = entry.size();
  post_to(options, bytes, [entry = std::move(entry)](ChannelOptionsWindow& w) { w.add_ban(entry); });
}
void post_forget_replies(WindowId options) {
  post_to(options, 0, [](ChannelOptionsWindow& w) { w.forget_replies(); });
}
