#pragma once
// The ident (RFC 1413) responder thread body.
void ident_thread();
