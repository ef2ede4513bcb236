#pragma once
// Start-up, the hidden main frame and its cross-thread requests.
#include <string>

#include "windows/pm.h"
#include "windows/ui/chat_windows.h"

pm::MRESULT MyWindowProc(pm::HWND hwnd, pm::Msg& msg);
pm::MRESULT ProdInfoDlgProc(pm::HWND hwnd, pm::Msg& msg);
// Shows the product box without waiting for it: it goes on its own.
pm::HWND show_product_info();
pm::MRESULT DisplayMessage(const std::string& text);
// Removes disabled system-menu items; the toolkit's windows carry none, so
// there is nothing to remove.
void SetSysMenu(pm::HWND hwnd);

// Creates the hidden main frame (hwndFrame). Returns false on failure.
bool create_main_frame();

// Process entry: options, start-up, message loop. Returns the exit code.
int zolvo_main(int argc, char** argv);
