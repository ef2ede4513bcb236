#pragma once
// The connection dialog ("Connection Information"): a server and an
// identity for this run; OK starts the ident responder and the reader.
#include "windows/pm.h"

pm::MRESULT EntSvrProc(pm::HWND hwnd, pm::Msg& msg);
