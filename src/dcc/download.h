#pragma once
// Where received files are written. A sender names a file; it never decides
// the folder, and nothing it sends may land among the program's own files
// (settings, aliases, scripts and the REXX procedures they run).
#include <string>
#include <string_view>

namespace dcc {

// The folder received files go to, absolute, made (0700) when missing: the
// `dcc_default_path` setting, or "downloads" in the program's folder when
// the setting is empty or names a folder the program reads its own files
// from (the program's, alias or script folder).
std::string download_folder(const std::string& setting, const std::string& alias_path,
                            const std::string& script_path);

// The last component of an offered path: a sender decides nothing about
// where a received file goes.
std::string offered_name(std::string_view offered);

// An offered name made safe to create: its last component only; an empty,
// "." or ".." name becomes "dcc_file"; a leading "." becomes "_" (no hidden
// start-up files); the names of the program's own files get "_" in front.
std::string download_name(std::string_view offered);

// Why a receive may not write `path` ("" when it may): a symbolic link
// (dangling or not), a name of the program's own files or a hidden one, or
// a place in a folder the program reads its own files from.
std::string download_refusal(const std::string& path, const std::string& alias_path,
                             const std::string& script_path);

// What a receive may do with a target that exists already, holding
// `have` bytes, when `offered` bytes are offered (0: an offer without a
// size): resume when it holds fewer, else only overwrite it or keep it.
enum class ExistingTarget { resumable, complete, larger, unsized_offer };
ExistingTarget existing_target(unsigned long long have, long long offered);

}  // namespace dcc
