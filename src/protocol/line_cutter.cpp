#include "protocol/line_cutter.h"
void LineCutter::run(const Receive&, const Deliver&) {}
