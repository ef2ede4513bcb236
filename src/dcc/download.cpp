/*
 * Decides where a received file may land and under what name. download_folder picks the folder and
 * is the one function here that changes the disk; download_name cleans what a sender offers,
 * download_refusal checks a finished path, and existing_target compares byte counts for a file
 * already there. Relative paths resolve against the process's working directory, so results follow
 * it when it changes.
 */
#include "dcc/download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "common/text.h"

namespace dcc {
namespace {

constexpr std::array<std::string_view, 6> own_files = {"zolvo.ini",  "zolvo.als", "zolvo.scr",
                                                       "filter.in",  "filter.out", "debug.log"};

bool is_own_file(std::string_view name) {
  for (std::string_view own : own_files)
    if (text::iequals(name, own)) return true;
  return false;
}

std::string current_folder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The folder as the file system resolves it; "" when it does not exist.
std::string resolved(const std::string& folder) {
  char buf[PATH_MAX];
  return ::realpath(folder.empty() ? "." : folder.c_str(), buf) ? std::string(buf) : std::string();
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return text::join_path(current_folder(), path);
}

// Folders the program reads settings, aliases, scripts and procedures from.
bool is_program_folder(const std::string& folder, const std::string& alias_path,
                       const std::string& script_path) {
  const std::string real = resolved(folder);
  // Without this return a missing folder would match a missing alias or script folder, since both
  // resolve to "".
  if (real.empty()) return false;
  for (const std::string& own : {std::string("."), alias_path, script_path})
    if (resolved(own) == real) return true;
  return false;
}

std::string folder_of(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  // "/a" lies in "/", where a plain substr would give ""; "/tmp/a" gives "/tmp".
  return cut == 0 ? "/" : path.substr(0, cut);
}

}  // namespace

std::string download_folder(const std::string& setting, const std::string& alias_path,
                            const std::string& script_path) {
  std::string folder = setting;
  if (folder.empty() || is_program_folder(folder, alias_path, script_path))
    folder = "downloads";
  folder = absolute(folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  ::mkdir(folder.c_str(), 0700);  // an existing folder stays as it is
  return folder;
}

std::string offered_name(std::string_view offered) {
  // Backslash and colon cut as well, so "C:\tmp\a.txt" gives "a.txt"; a name ending in a separator
  // gives "", which download_name replaces.
  const std::size_t cut = offered.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? offered : offered.substr(cut + 1));
}

std::string download_name(std::string_view offered) {
  std::string name = offered_name(offered);
  if (name.empty() || name == "." || name == "..") return "dcc_file";
  if (name[0] == '.') name[0] = '_';
  if (is_own_file(name)) name.insert(0, "_");
  return name;
}

std::string download_refusal(const std::string& path, const std::string& alias_path,
                             const std::string& script_path) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling link is caught too; a path that does not exist
  // yet goes on to the name checks.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return path + " is a symbolic link";
  const std::size_t cut = path.find_last_of('/');
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty() || name[0] == '.' || is_own_file(name))
    return "the name " + name + " is not written by a receive";
  if (is_program_folder(folder_of(path), alias_path, script_path))
    return folder_of(absolute(path)) + " holds the program's own files";
  return "";
}

ExistingTarget existing_target(unsigned long long have, long long offered) {
  // Leaving here also keeps a negative size from turning into a huge unsigned one below.
  if (offered <= 0) return ExistingTarget::unsized_offer;
  const auto size = static_cast<unsigned long long>(offered);
  // For an offer of 1000 bytes, 400 on disk is resumable, 1000 complete and 1200 larger.
  if (have < size) return ExistingTarget::resumable;
  return have == size ? ExistingTarget::complete : ExistingTarget::larger;
}

}  // namespace dcc
