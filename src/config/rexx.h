#pragma once
// REXX procedures: the script triggers of "zolvo.scr", the aliases of
// "zolvo.als", and running a procedure through the interpreter's RexxStart
// entry.
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

struct Conversation;

// One line of a script or alias file.
struct RexxEntry {
  std::string text;       // trigger text or alias command name, 127 characters
  std::string proc_file;  // the list's folder joined to the procedure's file, 127 characters
};
using RexxList = std::vector<RexxEntry>;

// The trigger and alias lists of the process (the client holds them).
struct ScriptLists {
  std::mutex mutex;
  std::shared_ptr<const RexxList> scripts = std::make_shared<RexxList>();
  std::shared_ptr<const RexxList> aliases = std::make_shared<RexxList>();
};

// The lists as they stand. A reload replaces a list whole; a thread that
// holds a snapshot keeps walking the old one undisturbed.
std::shared_ptr<const RexxList> script_head();
std::shared_ptr<const RexxList> alias_head();

// Rebuild the lists from `script_path` "zolvo.scr" and `alias_path`
// "zolvo.als". A missing file leaves its list empty.
void read_scr();
void read_als();

// Runs procedure `proc` for a line of text shown in or typed into rec's
// window, and carries out its result as commands of that window.
void call_rexx_proc(const std::string& proc, const std::string& text, Conversation& rec);

// What one RexxStart call gave back.
struct RexxOutcome {
  long started = 0;                   // RexxStart's value: 0 when the procedure ran
  int rc = 0;                         // the procedure's 16-bit return code
  std::optional<std::string> result;  // none when the procedure returned nothing
};

// Runs the procedure in file `path` as a command with one argument string.
// A name without a folder is taken from the working directory, never
// searched for along PATH. Any thread; procedures run on the caller's
// thread, each in the calling thread's own interpreter instance.
RexxOutcome run_rexx_procedure(const std::string& path, const std::string& argument);
