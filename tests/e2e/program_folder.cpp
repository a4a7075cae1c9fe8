/*
 * Sets up what a test run needs on disk: a throwaway folder with the built program and demo game,
 * and a pad whose held buttons pass to the program through a state file named in its environment.
 */
#include "e2e/program_folder.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "e2e/x_desktop.h"

namespace tarvo::e2e {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder(bool withDemo) :
    path_(fs::temp_directory_path() / ("tarvo_program_" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
    const fs::path program = fs::path(TARVO_BINARY_DIR) / "bin" / "tarvo";
    if (!fs::exists(program)) throw std::runtime_error(program.string() + " is not built");
    fs::copy_file(program, path_ / "tarvo");
    if (withDemo) generateDemo(path_);
}

ProgramFolder::~ProgramFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void generateDemo(const fs::path& folder) {
    fs::create_directories(folder);
    shell("bash " + quoted(std::string(TARVO_SOURCE_DIR) + "/demo/generate.sh") + " " + quoted(folder.string()));
}

VirtualPad::VirtualPad(fs::path stateFile) : state_(std::move(stateFile)) {
    const fs::path shim = fs::path(TARVO_BINARY_DIR) / "tests" / "libtarvo_virtual_pad.so";
    if (!fs::exists(shim)) throw std::runtime_error(shim.string() + " is not built");
    // The state file exists, with no button held, before a program can be started with this
    // environment.
    hold("");
}

void VirtualPad::hold(const std::string& buttons) const {
    const fs::path next = state_.string() + ".new";
    // The temporary stream closes at the end of this statement, so the text is complete before the
    // rename swaps it in and a reader never meets a half-written state.
    std::ofstream(next) << buttons;
    fs::rename(next, state_);
}

std::vector<std::string> VirtualPad::environment() const {
    return {"LD_PRELOAD=" + (fs::path(TARVO_BINARY_DIR) / "tests" / "libtarvo_virtual_pad.so").string(),
            "TARVO_TEST_PAD=" + state_.string()};
}

}  // namespace tarvo::e2e
