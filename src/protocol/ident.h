#pragma once
// The ident (RFC 1413) responder thread body.
#include <atomic>

void ident_thread();

// How long a connection to the responder may take to ask its question
// before it is closed and the next one is taken, in milliseconds (10 s).
extern std::atomic<int> ident_question_ms;

// Ends the running responder, if one runs: its listening socket is shut
// down, which wakes it from accept.
void stop_ident_responder();
