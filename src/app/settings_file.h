// The settings file: plain text (INI) in the user's config folder, read once at the start and
// written at the end. Nothing in it can stop the program: what is missing, garbage, out of range
// or unreadable gives the defaults (a value out of range is clamped), with one warning.
#pragma once

#include <filesystem>
#include <string>

#include "app/start.h"

namespace tarvo {

// $XDG_CONFIG_HOME/tarvo/tarvo.conf, else ~/.config/tarvo/tarvo.conf.
std::filesystem::path settingsPath();

// The settings in the file; the defaults for a file that is missing. *warning (one line, or
// "") says what was wrong with it.
Settings readSettings(const std::filesystem::path& file, std::string* warning);

// Writes the settings; false (with *warning set) when the file cannot be written.
bool writeSettings(const std::filesystem::path& file, const Settings& settings, std::string* warning);

}  // namespace tarvo
