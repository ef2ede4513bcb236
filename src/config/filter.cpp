#include "config/filter.h"

#include "common/text.h"
#include "config/hooks.h"
#include "config/rexx.h"
#include "windows/output.h"


namespace {

// The filter's result replaces a text of at most this many characters.
constexpr std::size_t result_cap = 512;

// Set while this thread shows a filter error: the error line is shown as
// it is, so a failing inbound filter is not run again on its own report.
thread_local bool showing_filter_error = false;

}  // namespace

void call_filter_proc(const char* file, std::string& text) {
  const RexxOutcome out = run_rexx_procedure(file, text);
  if (out.started != 0) {
    showing_filter_error = true;
    // The filter is the program's, whichever network's line it failed on.
    print_msg(1, &program_conversation(),
              text::format("Language Filter Error RC = %d %d\n", int(out.started), out.rc));
    showing_filter_error = false;
    return;
  }
  if (out.result && !out.result->empty()) text = text::cut(*out.result, result_cap);
}

void filter_inbound(std::string& text) {
  if (showing_filter_error) return;
  call_filter_proc(filter_in, text);
}

void filter_outbound(std::string& text) { call_filter_proc(filter_out, text); }
