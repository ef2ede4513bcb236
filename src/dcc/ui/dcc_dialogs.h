#pragma once
// The DCC dialogs: Send/Receive (800) in send and receive mode, the status
// dialog (900) of a send or a receive, the file dialog, and what the main
// frame does with an incoming offer.
#include <optional>
#include <string>

#include "dcc/offer.h"
#include "windows/pm.h"

pm::MRESULT DccSendProc(pm::HWND hwnd, pm::Msg& msg);
pm::MRESULT DccRecvProc(pm::HWND hwnd, pm::Msg& msg);
pm::MRESULT DccStatProc(pm::HWND hwnd, pm::Msg& msg);
pm::MRESULT DccRecvStatProc(pm::HWND hwnd, pm::Msg& msg);

// Shows the file dialog over dlg; on OK puts the chosen path into item 390.
void FileSelect(pm::HWND dlg);

// The main frame's handling of msg_dcc_receive_offer and
// msg_dcc_chat_accept: `text` is the posted offer. A file offer opens the
// receive dialog; a chat offer is asked about (ask_dcc_chat).
void dcc_offer_arrived(Session& session, std::uint32_t msg, const std::string& text);
// The network the next Send dialog opened from the menus acts for.
void set_send_network(Session& session);

// Opens the receive dialog for a checked offer (the one place where a
// remote party opens a DCC dialog). Returns the dialog.
pm::HWND open_dcc_receive_dialog(const DccOffer& offer);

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

// Tests: answers the file dialog instead of showing it (nullopt: cancel).
using FileSelectHook = std::optional<std::string> (*)(const std::string& start);
void set_file_select_hook(FileSelectHook hook);

// Tests: answers the question about a target that exists already instead
// of showing it. `question` is its text; Resume is offered only when
// `can_resume`.
enum class ExistingFileAnswer { resume, overwrite, cancel };
using ExistingFileHook = ExistingFileAnswer (*)(const std::string& question, bool can_resume);
void set_existing_file_hook(ExistingFileHook hook);
