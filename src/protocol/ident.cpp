#include "protocol/ident.h"
void ident_thread() {}
