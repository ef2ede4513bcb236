#pragma once
// Channel Options: a channel's topic, modes and bans as the server gives
// them when the window opens, and the buttons that change them. The
// window's title is the channel's name.
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "core/front_end.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
struct Conversation;

class ChannelOptionsWindow : public QWidget {
  Q_OBJECT

 public:
  // The mode boxes, in the order their letters are gathered.
  enum Mode { secret, moderated, no_outside, topic_ops, invite_only, user_limit, private_, modes };

  explicit ChannelOptionsWindow(Conversation& channel);

  // The channel's record; nullptr once its network is gone.
  Conversation* channel() const;
  QLineEdit* topic() const { return topic_; }
  QLineEdit* limit() const { return limit_; }
  QCheckBox* box(Mode mode) const { return boxes_[std::size_t(mode)]; }
  QListWidget* bans() const { return bans_; }
  QPushButton* change_title_button() const { return change_title_; }
  QPushButton* change_options_button() const { return change_options_; }
  QPushButton* unban_button() const { return unban_; }

  // What the replies to the window's queries bring.
  void show_modes(const std::string& modes);  // "+tnl 25": boxes ticked, the limit
  void show_topic(std::string topic);
  void add_ban(const std::string& entry);
  // Before the queries go out again: every box unticked, no bans.
  void forget_replies();

  // The buttons.
  void change_title();
  void change_options();
  void unban();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The record by its network's id and its number, never by address.
  std::uint32_t network_, record_;
  QLineEdit *topic_, *limit_;
  std::array<QCheckBox*, modes> boxes_{};
  QListWidget* bans_;
  QPushButton *change_title_, *change_options_, *unban_;
};

// Opens and shows a channel's Channel Options; its id (the window records
// name it by that).
WindowId open_channel_options(Conversation& channel);
ChannelOptionsWindow* channel_options_window(WindowId id);

// From any thread, in order with everything else posted to the user
// interface: the channel's modes, its topic, a ban, and the forgetting
// before the queries are sent again. Nothing once the window is gone.
void post_channel_modes(WindowId options, std::string modes);
void post_channel_topic(WindowId options, std::string topic);
void post_ban_entry(WindowId options, std::string entry);
void post_forget_replies(WindowId options);
