// Loads arbitrary bytes as a game definition through the real loader, from a file in a folder
// of this process's own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/definition.h"

namespace {

namespace fs = std::filesystem;

struct FuzzFolder {
    fs::path path = fs::temp_directory_path() /
                    ("tarvo-fuzz-definition-" + std::to_string(::getpid()));
    FuzzFolder() { fs::create_directories(path); }
    ~FuzzFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // High-score files made by earlier inputs would make later runs depend on them.
    void empty() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path, ec)) fs::remove_all(entry.path(), ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    folder.empty();
    {
        std::ofstream out(folder.path / "fuzz.trv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tarvo::GameState game;
    game.gameName = "before";
    const auto load = tarvo::loadGameDefinition(game, folder.path, "fuzz.trv");
    if (load.ok) {
        if (game.sceneCount < 0 || game.sceneCount > tarvo::kMaxScenes) std::abort();
        if (game.sceneIndex != 1 || game.credits != 0) std::abort();
        if (game.currentScene != game.sceneFiles[1]) std::abort();
        if ((load.first == tarvo::FirstScreen::Movie) == game.attractFile.empty()) std::abort();
    } else {
        if (load.error.empty() || game.gameName != "before") std::abort();
    }
    return 0;
}
