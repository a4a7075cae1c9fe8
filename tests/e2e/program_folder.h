// What the end-to-end tests start the real program with: a folder of its own holding a copy of
// it (and the generated demo game), and SDL's virtual game controller loaded into it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::e2e {

// A fresh temporary folder with a copy of build/bin/tarvo and, unless withDemo is false, the
// demo game made by demo/generate.sh; removed with everything in it.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withDemo = true);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path program() const { return path_ / "tarvo"; }

private:
    std::filesystem::path path_;
};

// Makes the demo game in folder.
void generateDemo(const std::filesystem::path& folder);

// A game controller on SDL's virtual joystick driver (tests/e2e/pad), loaded into the program
// with the environment it gives; its buttons are held by their SDL names ("back", "start",
// "a", "dpup" ...), each state written whole, "" letting go of all.
class VirtualPad {
public:
    explicit VirtualPad(std::filesystem::path stateFile);
    void hold(const std::string& buttons) const;
    std::vector<std::string> environment() const;

private:
    std::filesystem::path state_;
};

}  // namespace tarvo::e2e
