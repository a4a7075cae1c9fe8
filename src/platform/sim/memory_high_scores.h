// High scores kept in memory, for simulated runs that must not write to the disk.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "game/high_score.h"

namespace tarvo::sim {

// A file here is its path and its content; nothing is read from or written to the disk. A
// file that was never created or set is missing.
class MemoryHighScoreStore : public HighScoreStore {
public:
    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;

    std::optional<std::string> content(const std::filesystem::path& path) const;
    void setContent(const std::filesystem::path& path, std::string content);
    // Every file, by path: a run taken up later starts from them.
    const std::map<std::string, std::string>& files() const { return files_; }
    void setFiles(std::map<std::string, std::string> files) { files_ = std::move(files); }

private:
    std::map<std::string, std::string> files_;
};

}  // namespace tarvo::sim
