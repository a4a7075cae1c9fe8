// Where the core finds the fonts it draws with, without fontconfig's folders: the Liberation
// files that ship with the core, beside the core's own file or in the front end's system folder
// (in tarvo/ there); fontconfig, where the build has it, only after those.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::retro {

// The front end's system folder ("" for none); set before a game is loaded.
void setSystemFolder(const std::filesystem::path& folder);
// The folders searched, in order: the core's own folder, then <system>/tarvo.
std::vector<std::filesystem::path> fontFolders();
// The folder of the file that holds this code (the core's .so or .dll); empty when unknown.
std::filesystem::path moduleFolder();

// The Liberation file that shows a family: Liberation Sans for the default face ("") and the
// faces it stands in for (Arial, Helvetica), Liberation Serif for Times, Liberation Mono for
// Courier. Another family gets "" unless anyFamily, which takes Liberation Sans for it.
std::string liberationFile(const std::string& family, bool bold, bool anyFamily);
// The path (UTF-8) of that file in the first folder holding it; "" when none does.
std::string shippedFontFile(const std::string& family, bool bold, bool anyFamily);

}  // namespace tarvo::retro
