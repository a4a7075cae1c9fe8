// The settings file: plain text (INI) in the user's config folder, read once at the start and
// saved whenever a setting changes. Nothing in it can stop the program: what is missing,
// garbage, out of range or unreadable gives the defaults (a value out of range is clamped), with
// one warning.
//
// A setting is one field of Settings (app/start.h) with its keys here: readSettings reads them,
// settingsValues writes them, and settingsToKeep (app/start.cpp) says when a run changed it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/start.h"

namespace tarvo {

// $XDG_CONFIG_HOME/tarvo/tarvo.conf, else ~/.config/tarvo/tarvo.conf.
std::filesystem::path settingsPath();

// The settings in the file; the defaults for a file that is missing. *warning (one line, or
// "") says what was wrong with it; *garbage tells a file that holds no settings at all.
Settings readSettings(const std::filesystem::path& file, std::string* warning, bool* garbage = nullptr);

// The settings as the file's keys ("section/key") and texts; a key left out is not in the file.
std::map<std::string, std::string> settingsValues(const Settings& settings);

// Saves what changed from before to after, and nothing else: under a lock on the file's folder
// (which it creates), the file as it stands now is read, only the keys that changed are set in
// it (or removed), and the result is written to a new file that is renamed over the old one, so
// that another running program's changes are kept and a reader never sees half a file. A file
// that holds no settings is replaced by after, whole. Nothing is written into anything but the
// user's own regular file (never through a link): false, with *warning set, when it is another
// kind of entry or cannot be written.
bool saveSettings(const std::filesystem::path& file, const Settings& before, const Settings& after,
                  std::string* warning);

}  // namespace tarvo
