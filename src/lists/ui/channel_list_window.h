#pragma once
// The Channel List: the channels a LIST reply named, in columns (channel,
// users, topic) that sort by a click on their heading; Enter or a double
// click joins the channel of a line, the right button gives Join and
// "Who is here". The lines themselves live in the listed network's
// channel_list; this window shows them.
#include <QDialog>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

#include "core/front_end.h"

class ChannelListModel;
class QLineEdit;
class QSortFilterProxyModel;

class ChannelListWindow : public QWidget {
  Q_OBJECT

 public:
  ChannelListWindow();

  QTreeView* view() const { return view_; }
  ChannelListModel* lines_model() const { return model_; }
  // The lines as shown, in the order shown (every waiting line placed).
  std::vector<std::string> shown_lines();
  // The line of a shown row.
  std::string line_at(int row);
  // Joins, or asks who is in, the channel of a shown row.
  void run_command(int id, int row);

  // No lines: a new listing starts.
  void clear();
  // A channel of the preferred list, below the lines there are.
  void add_preferred(std::string name);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void context_menu(const QPoint& at);
  int source_row(int row) const;

  ChannelListModel* model_;
  QSortFilterProxyModel* sorted_;
  QTreeView* view_;
};

// Opens the Channel List window; its id.
WindowId open_channel_list_window();
// The Channel List behind an id; nullptr when it is none or gone.
ChannelListWindow* channel_list_window(WindowId id);

// What other code does to the Channel List `list`; nothing once it is
// gone. Clearing at once and adding a preferred channel are for the
// user-interface thread; the posted clearing comes from any thread, after
// the lines of an earlier listing still on their way.
void clear_channel_list(WindowId list);
void post_clear_channel_list(WindowId list);
void add_preferred_channel(WindowId list, std::string name);

// "Channel Search Criteria": what a listing keeps of the server's LIST
// reply (a name and a topic to look for, a least and a greatest number of
// users). Only OK lists; Escape lists nothing.
class ChannelSearchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChannelSearchDialog(QWidget* parent = nullptr);
  QLineEdit* name() const { return name_; }
  QLineEdit* topic() const { return topic_; }
  QLineEdit* min() const { return min_; }
  QLineEdit* max() const { return max_; }

 private:
  QLineEdit *name_, *topic_, *min_, *max_;
};
