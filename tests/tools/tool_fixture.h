// Small games written into a temporary folder for the tools' tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "support/sim_rig.h"

namespace tarvo::tools::testing {

inline bool makeVideo(const std::filesystem::path& file, double seconds, const std::string& options,
                      int fps = 25, const std::string& size = "64x48");
const std::filesystem::path& sampleVideo();

class GameFolder {
public:
    // A real video of 60 s that plays, with a keyframe every second (made once per test program).
    void writeVideo(const std::string& name) {
        std::filesystem::copy_file(sampleVideo(), folder_.path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(folder_.path() / name, std::ios::binary) << content;
    }
    std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }
    const std::filesystem::path& root() const { return folder_.path(); }

private:
    tarvo::testing::TempFolder folder_;
};

inline std::string binary(const char* name) { return std::string(TARVO_BINARY_DIR) + "/bin/" + name; }

// Runs a shell command; its exit status, and its standard output in *out.
inline int runCommand(const std::string& command, std::string* out = nullptr) {
    const std::string file = std::filesystem::temp_directory_path() /
                             ("tarvo-tools-out-" + std::to_string(::getpid()));
    const int status = std::system((command + " > " + file).c_str());
    if (out) {
        std::ifstream in(file, std::ios::binary);
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a small video with ffmpeg from its test picture: `seconds` long at `fps`, with the
// encoder options given ("-c:v libx264 -g 250"). False when ffmpeg fails.
inline bool makeVideo(const std::filesystem::path& file, double seconds, const std::string& options, int fps,
                      const std::string& size) {
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=" +
                                std::to_string(fps) + " " + options + " -t " + std::to_string(seconds) +
                                " -pix_fmt yuv420p '" + file.string() + "'";
    return std::system(command.c_str()) == 0;
}

inline const std::filesystem::path& sampleVideo() {
    struct Made {
        tarvo::testing::TempFolder folder;
        std::filesystem::path file = folder.path() / "sample.avi";
        Made() {
            if (!makeVideo(file, 60, "-c:v mpeg4 -g 5", 5)) ADD_FAILURE() << "ffmpeg could not make the sample video";
        }
    };
    static const Made made;
    return made.file;
}

// The demo game with its videos, made once per test program by demo/generate.sh (and removed
// at its end); empty when the generator or ffmpeg is missing.
inline std::filesystem::path generatedDemo() {
    struct Made {
        std::filesystem::path folder, trv;
        Made() {
            const std::string script = std::string(TARVO_SOURCE_DIR) + "/demo/generate.sh";
            if (!std::filesystem::exists(script) || std::system("command -v ffmpeg > /dev/null") != 0) return;
            folder = std::filesystem::temp_directory_path() / ("tarvo-tools-demo-" + std::to_string(::getpid()));
            if (std::system(("bash " + script + " " + folder.string() + " > /dev/null 2>&1").c_str()) == 0)
                trv = folder / "demo.trv";
        }
        ~Made() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    };
    static const Made made;
    return made.trv;
}

}  // namespace tarvo::tools::testing
