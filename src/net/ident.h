#pragma once
// The ident (RFC 1413) responder thread body.
#include <atomic>

void ident_thread();

// Ends the running responder, if one runs: its listening socket is shut
// down, which wakes it from accept.
void stop_ident_responder();
