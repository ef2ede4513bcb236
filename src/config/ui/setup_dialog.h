#pragma once
// Setup ("Setup Options") and Setup 2: every setting of the settings file
// with a field of its own. Changes take effect on OK.
#include "windows/pm.h"

pm::MRESULT ChIniProc(pm::HWND hwnd, pm::Msg& msg);
pm::MRESULT ChIni2Proc(pm::HWND hwnd, pm::Msg& msg);
