#pragma once
// The Window List (every open window, Enter or a double click brings one
// up, Ctrl+X the next chat window) and the URL List (the addresses seen
// this run; Enter or a double click opens one in the browser, the right
// button copies it). One class, two kinds.
#include <QListWidget>
#include <QWidget>
#include <string>
#include <vector>

#include "core/front_end.h"
#include "windows/ui/window_places.h"

class TaskListWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { windows, addresses };
  // The border around the list, inside the window.
  static constexpr int border = 4;
  explicit TaskListWindow(Kind kind);

  Kind kind() const { return kind_; }
  QListWidget* list() const { return list_; }
  std::vector<std::string> lines() const;
  // The window a Window List line brings up (0 for none).
  WindowId window_at(int row) const;

  // The Window List's lines again, from the window records and DCC dialogs.
  void refill();
  void add_line(const std::string& line, WindowId window = 0);
  // The URL List's oldest address goes (the collection is full).
  void drop_oldest();
  // "~Copy": the selected lines, a blank between each two, as long as the
  // whole stays within 5000 characters; then nothing is selected.
  void copy_selection();
  // Brings up the chosen window, or opens the chosen address.
  void activate_selection();

  // Never smaller than its title and `rows` lines need, however small the
  // saved size.
  ui::Place roomy(const ui::Place& saved, int rows) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  Kind kind_;
  QListWidget* list_;
};

// Opens a fresh Window List or URL List (shown by show_list_window); its id.
WindowId open_window_list();
WindowId open_url_list_window();
TaskListWindow* task_list_window(WindowId id);
// Shows a list window at its saved place, big enough for its title and a
// dozen lines, and brings it up.
void show_list_window(WindowId window, const ui::Place& saved);

// An address for the URL List `list`: added now (user-interface thread),
// or posted from any thread in the order seen, the oldest dropped with it
// when the collection is full. Nothing once the list is gone.
void add_url(WindowId list, const std::string& address);
void post_url(WindowId list, std::string address, bool drop_oldest);
