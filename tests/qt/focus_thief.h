// Another program's window that takes the focus: a window of xev's, focused with xdotool.
#pragma once

#include <filesystem>
#include <string>

namespace tarvo::qt::test {

class FocusThief {
public:
    explicit FocusThief(std::filesystem::path folder);
    ~FocusThief();
    FocusThief(const FocusThief&) = delete;
    FocusThief& operator=(const FocusThief&) = delete;

    // Whether xev and xdotool are installed.
    static bool available();
    // Starts xev the first time, waits until its window is mapped and gives it the focus.
    // Empty once it has the focus; otherwise what was seen by the time limit. Each step waits
    // on the display's own state (xdotool's --sync), never on a fixed sleep, so it holds on a
    // busy machine.
    std::string takeFocus(int timeoutSeconds);
    // Whether the thief's window has the focus now.
    bool hasFocus();

private:
    std::string run(const std::string& arguments, int* status);
    std::filesystem::path folder_;
};

}  // namespace tarvo::qt::test
