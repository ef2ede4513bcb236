#pragma once
// The general window and saved window positions.
#include "windows/pm.h"

void init_general(pm::HWND frame);
void save_win_pos();
void tile_win();

// Positions of the window list and the URL list.
extern pm::Swp taskswp, addrswp;
