// Captions: the subtitle file beside a video (NAME.srt or NAME.vtt for NAME.mp4, or
// NAME.LANG.srt in the desktop's language), read as the game's other texts are read. Times count
// in the video file's own time.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

struct Caption {
    double start = 0, end = 0;  // seconds of the video: shown from start until before end
    std::string text;           // its lines joined with LF, tags taken out
    int line = 0;               // the line of the file that gives its times
};

struct CaptionTrack {
    std::filesystem::path file;  // where it was read from
    std::vector<Caption> captions;  // in the file's order
};

enum class CaptionFormat { Srt, Vtt };

struct CaptionParse {
    CaptionTrack track;
    // One line each ("12: no times in \"...\""): a caption that cannot be read is left out, the
    // rest of the file is still read.
    std::vector<std::string> faults;
};

// The captions of a file's lines (as readTextLines gives them).
CaptionParse parseCaptions(const std::vector<std::string>& lines, CaptionFormat format);

// The format that a file's name says: .srt or .vtt in any letter case; nullopt for others.
std::optional<CaptionFormat> captionFormatOf(const std::filesystem::path& file);

// The desktop's languages for captions, most wanted first, from LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG ("pt_BR.UTF-8" gives "pt_BR" then "pt"); "C" and "POSIX" name none.
std::vector<std::string> desktopLanguages(const std::function<const char*(const char*)>& environment);

// The caption file of a video inside the game's folder: NAME.LANG.srt and NAME.LANG.vtt for
// each language, then NAME.srt and NAME.vtt, each found without regard to letter case. None for
// a video outside the folder, or a file that leads out of it (a link).
std::optional<std::filesystem::path> findCaptionFile(const std::filesystem::path& gameFolder,
                                                     const std::filesystem::path& video,
                                                     const std::vector<std::string>& languages);

// The video's captions; nullptr when it has no caption file, or none that can be read (then
// *fault says why, with the file's name).
std::shared_ptr<const CaptionTrack> loadCaptions(const std::filesystem::path& gameFolder,
                                                 const std::filesystem::path& video,
                                                 const std::vector<std::string>& languages,
                                                 std::string* fault = nullptr);

// What shows at a position: the texts of every caption shown then, in the file's order,
// joined with LF; "" for none.
std::string captionTextAt(const CaptionTrack& track, double seconds);

// The same answer for a stage that asks at every frame (or every millisecond of a virtual
// clock): the captions by their start, each with the latest end of those before it, so that a
// question costs a search and the captions that show, not the whole track.
class CaptionIndex {
public:
    CaptionIndex() = default;
    explicit CaptionIndex(std::shared_ptr<const CaptionTrack> track);
    bool empty() const { return !track_; }
    std::string textAt(double seconds) const;

private:
    std::shared_ptr<const CaptionTrack> track_;
    std::vector<std::size_t> byStart_;  // indexes into the track, by start time
    std::vector<double> latestEnd_;     // the latest end of byStart_[0..i]
};

}  // namespace tarvo
