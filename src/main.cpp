/*
 * Passes the command line to zolvo_main and returns its exit status.
 */
#include "windows/ui/main_frame.h"

int main(int argc, char** argv) { return zolvo_main(argc, argv); }
