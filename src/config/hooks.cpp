#include "config/hooks.h"

#include "core/client.h"

// Logging lives in logging.cpp, the language filter in filter.cpp, scripts
// and aliases in rexx.cpp, the sound player in sound.cpp, DCC sends in
// dcc/transfer.cpp.

int avg_char_width() { return client().char_width.load(); }
void set_avg_char_width(int pixels) { client().char_width.store(pixels > 0 ? pixels : 6); }
