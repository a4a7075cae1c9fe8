// A scratch copy of a game's folder made of links, in which a simulated game runs.
#pragma once

#include <filesystem>
#include <vector>

namespace tarvo::tools {

// The game's folder seen through links, so that the files the program writes (the high-score
// file) land in a scratch folder and a simulated game never changes the author's files.
//
// The scratch holds the game folder's whole real path below its root: each folder above the
// game's is a real folder whose other entries link to the real ones, so that a name climbing
// out of the game's folder ("..\media\v.avi") finds what the player finds. The game folder's
// own entries are links, except the folders on the way to a high-score file that the
// definition names: those are real folders of links too, so that the atomic write (a temporary
// file beside the target, then a rename) replaces a link or makes a file in the scratch, and
// never writes through a linked folder into the game's.
class ScratchFolder {
public:
    ScratchFolder(const std::filesystem::path& game, const std::filesystem::path& definition);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // The game's folder in the scratch.
    const std::filesystem::path& path() const { return path_; }

private:
    void mirror(const std::filesystem::path& real, const std::filesystem::path& copy,
                const std::filesystem::path& skip) const;
    static std::vector<std::filesystem::path> highScoreFiles(const std::filesystem::path& folder,
                                                             const std::filesystem::path& definition);

    std::filesystem::path root_, path_;
};

}  // namespace tarvo::tools
