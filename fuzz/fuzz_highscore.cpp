// Reads arbitrary bytes as a high-score file through the real reader, then checks that a save
// of a better score either reads back or, for a file that holds no high score, is refused and
// leaves the file as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "game/high_score.h"
#include "game/high_score_guard.h"

namespace {

namespace fs = std::filesystem;

struct FuzzFolder {
    fs::path path =
        fs::temp_directory_path() / ("tarvo-fuzz-highscore-" + std::to_string(::getpid()));
    FuzzFolder() { fs::create_directories(path); }
    ~FuzzFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const fs::path file = folder.path / "fuzz.hi";
    const std::string content(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    tarvo::GameState game;
    game.highScorePath = file.string();
    game.hiScore = 12345;
    tarvo::readHighScore(game);
    const auto unchanged = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == content;
    };
    if (!unchanged()) std::abort();
    if (game.hiScore == std::numeric_limits<std::int32_t>::max()) return 0;
    game.score = game.hiScore + 1;
    const bool refused = !tarvo::highScoreTextProblem(file).empty();
    const bool saved = tarvo::saveHighScore(game, folder.path);
    if (refused) {
        if (saved || !unchanged()) std::abort();
        return 0;
    }
    if (!saved) std::abort();
    tarvo::readHighScore(game);
    if (game.hiScore != game.score) std::abort();
    return 0;
}
