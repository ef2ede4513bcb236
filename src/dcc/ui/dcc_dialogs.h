#pragma once
// The DCC dialogs: "DCC Send/Receive" in send and in receive mode, the
// status dialog of a send or a receive, the file choice, the question
// about a target that exists already, and what becomes of an incoming
// offer.
#include <QDialog>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/front_end.h"
#include "dcc/offer.h"

class DccCancel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Session;

// "DCC Send/Receive": a nickname and a file. In send mode "Send" opens the
// status dialog that offers the file; opened for an offer, the nickname is
// the sender's and read-only, and "Receive" takes the file into the path
// the field holds. Escape and the window's close cancel. Each dialog is a
// window record of its network ("DCC - nick") while it is open.
class DccFileDialog : public QDialog {
  Q_OBJECT

 public:
  // Send mode, for `session`: the nickname last handed off there, the file
  // field the download folder ready for a name typed on.
  explicit DccFileDialog(Session& session);
  // Receive mode: the offer it shows, with the whole path it proposes.
  explicit DccFileDialog(const DccOffer& offer);
  // However it goes, it leaves the window records.
  ~DccFileDialog() override;

  bool receiving() const { return receiving_; }
  // The id the Window List and the remote-window gate know it by.
  WindowId window_id() const { return id_; }
  QLineEdit* nick() const { return nick_; }
  QLineEdit* file() const { return file_; }
  QPushButton* select_button() const { return select_; }
  QPushButton* ok_button() const { return ok_; }

  // "Select File": the file dialog fills the file field.
  void choose_file();
  // "Send" or "Receive": closes the dialog once the status dialog is open;
  // otherwise (a field empty, a target refused or kept) it stays open.
  void accept() override;
  void done(int result) override;

 private:
  void build(const char* ok_text);
  Session* network() const;
  void send_file();
  void receive_file();

  bool receiving_;
  std::uint32_t network_;  // by id: the network may be gone when a button is pressed
  DccOffer offer_;         // receive mode
  QLineEdit *nick_, *file_;
  QPushButton *select_, *ok_;
  WindowId id_ = 0;
};

// The status of one send or receive: the peer, the file, its size and the
// bytes sent or received as the worker posts them, a progress bar, the
// speed and the time left; "Cancel" (and Escape, and closing the window)
// stops the transfer, "Complete" once it is done only closes the dialog.
class DccStatusDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Direction { send, receive };
  explicit DccStatusDialog(Direction direction);
  ~DccStatusDialog() override;

  Direction direction() const { return direction_; }
  WindowId window_id() const { return id_; }
  QLabel* nick() const { return nick_; }
  QLabel* file() const { return file_; }
  QLabel* size() const { return size_; }
  QLabel* count_label() const { return count_label_; }
  QLabel* count() const { return count_; }
  QProgressBar* bar() const { return bar_; }
  QLabel* speed() const { return speed_; }
  QPushButton* button() const { return button_; }

  // The transfer the dialog stops; set once its worker starts.
  void watch(std::shared_ptr<DccCancel> cancel) { cancel_ = std::move(cancel); }
  // A status text the worker posted for one of its items (dcc_item).
  void show_status(int item, const std::string& text);
  void done(int result) override;

 private:
  void show_total(std::uint64_t total);

  Direction direction_;
  QLabel *nick_, *file_, *size_, *count_label_, *count_, *speed_;
  QProgressBar* bar_;
  QPushButton* button_;
  WindowId id_ = 0;
  std::shared_ptr<DccCancel> cancel_;  // empty once the transfer is over
  // The speed is worked out here from the running totals as they arrive,
  // counted from the connection and from what the file held then.
  std::uint64_t size_bytes_ = 0;
  std::uint64_t first_total_ = 0, last_total_ = 0;
  std::chrono::steady_clock::time_point first_{};
  bool counting_ = false;
};

// The dialog behind an id, nullptr when it is none of these or gone.
DccFileDialog* dcc_file_dialog(WindowId id);
DccStatusDialog* dcc_status_dialog(WindowId id);

// From any thread: a status text for a status dialog, delivered on the
// user-interface thread in posting order (dropped once the dialog is
// gone); the caller waits only while a great deal is queued.
void post_dcc_status(WindowId dialog, int item, std::string text);

// Opens and shows the send dialog for `session`; it takes the keyboard.
DccFileDialog* open_dcc_send_dialog(Session& session);

// An offer that reached the user-interface thread: `encoded` is the
// posted offer, a file (`is_send`) or a chat. A file offer opens the
// receive dialog; a chat offer is asked about (ask_dcc_chat).
void dcc_offer_arrived(Session& session, bool is_send, const std::string& encoded);

// Opens the receive dialog for a checked offer (the one place where a
// remote party opens a DCC dialog), behind the window the person types in.
DccFileDialog* open_dcc_receive_dialog(const DccOffer& offer);

// Accepts a checked chat offer: opens the private window and connects,
// unless that window's chat is already connecting or open.
void accept_dcc_chat(const DccOffer& offer);

// Asks the person about a checked chat offer, naming its sender, address
// and port; accepts it on Yes, says in the general window that it was
// declined on No. dcc_offer_arrived asks once the posted messages being
// delivered are through.
void ask_dcc_chat(const DccOffer& offer);

// Where a checked offer goes (nullptr: the receive dialog or the chat).
// The fuzz targets keep every offer from opening anything.
using DccOfferHandler = void (*)(bool is_send, const DccOffer& offer);
void set_dcc_offer_handler(DccOfferHandler handler);

// Puts the DCC dialogs and workers into the chat commands' services.
void register_dcc_services();

// Tests: answers the chat question instead of showing it (true: Yes).
// `question` is its text.
using ChatOfferHook = bool (*)(const std::string& question);
void set_chat_offer_hook(ChatOfferHook hook);

// Tests: answers the file dialog instead of showing it (nullopt: cancel).
using FileSelectHook = std::optional<std::string> (*)(const std::string& start);
void set_file_select_hook(FileSelectHook hook);

// Tests: answers the question about a target that exists already instead
// of showing it. `question` is its text; Resume is offered only when
// `can_resume`.
enum class ExistingFileAnswer { resume, overwrite, cancel };
using ExistingFileHook = ExistingFileAnswer (*)(const std::string& question, bool can_resume);
void set_existing_file_hook(ExistingFileHook hook);
