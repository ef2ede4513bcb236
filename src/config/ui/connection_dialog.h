#pragma once
// The connection dialog ("Connection Information"): a server and an
// identity typed in, then a connection to it.
#include "windows/pm.h"

class Session;

// Where the dialog's connection goes: the network it was opened from,
// a network added beside it, or that network after it is left.
struct ConnectionTarget {
  enum class Way { same, add, replace };
  Session* session = nullptr;
  Way way = Way::same;
};
// Set before the dialog opens (user-interface thread).
extern ConnectionTarget connection_target;

pm::MRESULT EntSvrProc(pm::HWND hwnd, pm::Msg& msg);
