#pragma once
// "Who is here": a channel's people as the network's model knows them,
// highest prefix first, each with their op or voice mark, user@host and
// real name; people marked away are greyed. It follows the model: told
// that the channel's people changed, it reads the model's copy again.
#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "core/front_end.h"
#include "model/network.h"

struct Conversation;

class WhoIsHereModel : public QAbstractTableModel {
 public:
  enum Column { nickname, address, real_name, columns };

  explicit WhoIsHereModel(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Takes the channel's members in the model's order. Rows of people who
  // stay keep their place in the view (and their selection); people who
  // came or went are inserted or removed, a changed mark moves its row.
  void set_members(std::vector<model::Member> members);
  const model::Member& member(int row) const { return rows_[std::size_t(row)]; }

  // The shown nickname: the highest prefix, then the nickname.
  static std::string marked(const model::Member& m);
  // "alice, operator, away": the person with their marks in words.
  static std::string spoken(const model::Member& m);

 private:
  std::vector<model::Member> rows_;
};

class WhoIsHereWindow : public QWidget {
  Q_OBJECT

 public:
  explicit WhoIsHereWindow(Conversation& channel);

  // The channel's record; nullptr once its network is gone (the window
  // may outlive it until it is deleted).
  Conversation* channel() const;
  QTreeView* view() const { return view_; }
  WhoIsHereModel* members() const { return model_; }

  // Reads the channel's members again, once the events being handled now
  // are done: a netsplit's hundred quits cost one reading.
  void schedule_refresh();
  // Reads them at once.
  void refresh();
  // Runs a command of the Nick Options menu for the member in `row`.
  void run_command(int id, int row);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void context_menu(const QPoint& at);
  // The Nick Options menu for the row with the keyboard, beside it.
  void menu_for_current();

  // The record by its network's id and its number, never by address.
  std::uint32_t network_, record_;
  QTreeView* view_;
  WhoIsHereModel* model_;
  bool scheduled_ = false;
};

// Opens the "Who is here" window of a channel; its id (the window records
// and saved positions name it by that).
WindowId open_who_is_here(Conversation& channel);
// The window behind an id; nullptr when it is not one.
WhoIsHereWindow* who_is_here_window(WindowId id);
// The channel's people changed: its window, when open, reads them again.
void who_is_here_changed(Conversation& channel);
