// The checker's look at captions: every caption file beside a video the game plays is read as
// the player reads it, and one that lies beside no video is named.
#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "game/ascii.h"
#include "game/captions.h"
#include "game/text_file.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

namespace fs = std::filesystem;

// A caption file's name without its extension, in lower case: "intro" for "intro.srt",
// "intro.de" for "intro.de.srt" (whose video is "intro").
std::string videoStemOf(const fs::path& captionFile) { return lowerAscii(captionFile.stem().string()); }

// Puts the file's place below the game's folder behind the definition's own folder, by text alone.
// With games/x/a.trv and folder games/x, the file games/x/video/intro.srt keeps that name; with a
// bare a.trv and folder "." it becomes video/intro.srt.
std::string reported(const fs::path& trvPath, const fs::path& folder, const fs::path& file) {
    return (trvPath.parent_path() / file.lexically_relative(folder)).generic_string();
}

// Every finding made here is a warning. A duration of 0 or less switches off the test against the
// video's end.
void checkTrack(const fs::path& file, const std::string& report, double duration, std::vector<Finding>& out) {
    std::string error;
    const auto lines = readTextLines(file, &error);
    if (!lines) {
        out.push_back({report, 0, false, "the caption file cannot be read (" + error + ")"});
        return;
    }
    const CaptionParse parse = parseCaptions(*lines, captionFormatOf(file).value_or(CaptionFormat::Srt));
    for (const std::string& fault : parse.faults) {
        const std::size_t colon = fault.find(": ");
        out.push_back({report, std::stoi(fault.substr(0, colon)), false, fault.substr(colon + 2)});
    }
    // Pointers into parse.track.captions, which is const and outlives them. The stable sort keeps
    // captions with the same start in the order of the file.
    std::vector<const Caption*> byStart;
    for (const Caption& caption : parse.track.captions) byStart.push_back(&caption);
    std::stable_sort(byStart.begin(), byStart.end(), [](const Caption* a, const Caption* b) { return a->start < b->start; });
    const Caption* latest = nullptr;  // of those before, the one that ends last
    for (const Caption* caption : byStart) {
        // Comparing with the neighbour alone would miss overlaps: with captions at 1 to 10, 2 to 3
        // and 5 to 6 s, the third overlaps the first, not the second. One that starts exactly when
        // the latest ends does not overlap.
        if (latest && caption->start < latest->end)
            out.push_back({report, caption->line, false,
                           "the caption overlaps the one at line " + std::to_string(latest->line) +
                               ": both show at once, one above the other"});
        if (!latest || caption->end > latest->end) latest = caption;
        // A millisecond of slack absorbs rounding. For a video of 60 s, a caption from 58 to 61.2
        // s "ends" at 61.2, and one from 60.5 to 62 s "begins" at 60.5.
        if (duration > 0 && caption->end > duration + 1e-3)
            out.push_back({report, caption->line, false,
                           "the caption " + std::string(caption->start >= duration ? "begins" : "ends") + " at " +
                               formatSeconds(std::round((caption->start >= duration ? caption->start : caption->end) * 1000) / 1000) +
                               " s, past the end of its video (" + formatSeconds(std::round(duration * 100) / 100) + " s)"});
    }
}

bool isCaptionFile(const fs::path& file) { return captionFormatOf(file).has_value(); }

}  // namespace

void checkCaptions(const fs::path& folder, const fs::path& trvPath, const std::vector<VideoSeeks>& videos,
                   std::vector<Finding>& out) {
    // A folder that cannot be opened gives an end iterator instead of an exception, so its loop
    // simply does not run.
    std::error_code ec;
    // The game's own folder is in the set from the start, so stray captions there are found even
    // when no video lies in it.
    std::set<fs::path> folders{folder};
    // Keeps a track from being checked twice when several videos match it; the first in the list
    // lends its duration.
    std::set<fs::path> checked;
    for (const VideoSeeks& video : videos) {
        const fs::path dir = video.path.parent_path();
        folders.insert(dir);
        const std::string stem = lowerAscii(video.path.stem().string());
        // Every language's file: NAME.srt, NAME.vtt and NAME.LANG.srt.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const fs::path file = entry.path();
            if (!isCaptionFile(file) || checked.count(file)) continue;
            const std::string own = videoStemOf(file);
            // Both readings of a dotted name count: intro.de.srt belongs to intro.de.mp4 by its
            // whole stem and to intro.mp4 by the stem without its last part.
            if (own != stem && fs::path(own).stem().string() != stem) continue;
            checked.insert(file);
            checkTrack(file, reported(trvPath, folder, file), video.probe.durationSeconds, out);
        }
    }
    // A caption file whose name matches no file beside it that is not a caption file.
    for (const fs::path& dir : folders) {
        // The whole folder is read before a caption file is judged, because its partner may be
        // listed after it.
        std::set<std::string> stems, captions;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const fs::path file = entry.path();
            if (isCaptionFile(file)) files.push_back(file);
            else stems.insert(lowerAscii(file.stem().string()));
        }
        // Directory order is unspecified; sorting gives the same report on each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string own = videoStemOf(file);
            if (stems.count(own) || stems.count(fs::path(own).stem().string())) continue;
            out.push_back({reported(trvPath, folder, file), 0, false,
                           "the caption file stands beside no video: captions are read from NAME.srt, NAME.vtt or "
                           "NAME.LANG.srt beside the video NAME.mp4"});
        }
    }
}

}  // namespace tarvo::tools
