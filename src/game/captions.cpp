/*
 * Finds the subtitle file of a video, turns it into timed texts and answers which text shows at a
 * given second. loadCaptions drives the reading: findCaptionFile picks the file, and parseCaptions
 * cuts its lines into blocks at blank lines and passes them to readBlock, which adds a caption or
 * a fault to the shared CaptionParse. The finished track is const, so CaptionIndex can keep
 * positions into it instead of copies. captionTextAt scans the whole track, while
 * CaptionIndex::textAt searches sorted arrays for the same answer.
 */
#include "game/captions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

#include "game/ascii.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Far past any video; keeps every time a plain number of seconds.
constexpr std::size_t kMaxHourDigits = 6;

// The result is a view into the caller's characters and must not outlive them.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool isBlank(std::string_view line) { return trim(line).empty(); }

// The limit on length also keeps value from overflowing, as callers allow six digits at most.
// Signs and spaces are refused.
std::optional<long> digits(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// [H:]MM:SS.mmm (or SS,mmm, as SRT writes it): minutes and seconds of two digits below 60, a
// fraction of one to three digits.
std::optional<double> parseTime(std::string_view text) {
    // Parts fill from the left, so the seconds are the last part found and the minutes the one
    // before it, whether or not hours are given.
    std::array<std::string_view, 3> parts{};
    std::size_t count = 0;
    while (count < parts.size()) {
        const std::size_t colon = text.find(':');
        parts[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
        if (count == parts.size()) return std::nullopt;  // a fourth part
    }
    if (count < 2) return std::nullopt;
    const std::string_view last = parts[count - 1];
    const std::size_t dot = last.find_first_of(".,");
    if (dot == std::string_view::npos) return std::nullopt;
    const auto seconds = digits(last.substr(0, dot), 2, 2);
    const std::string_view fraction = last.substr(dot + 1);
    const auto parts1 = digits(fraction, 1, 3);
    const auto minutes = digits(parts[count - 2], 2, 2);
    const auto hours = count == 3 ? digits(parts[0], 1, kMaxHourDigits) : std::optional<long>(0);
    if (!seconds || !parts1 || !minutes || !hours || *seconds >= 60 || *minutes >= 60) return std::nullopt;
    // The divisor follows the number of digits: ".5" is 5/10 and ".050" is 50/1000. "01:02.5" thus
    // gives 60 + 2 + 0.5 = 62.5.
    double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    return static_cast<double>(*hours) * 3600 + static_cast<double>(*minutes) * 60 + static_cast<double>(*seconds) +
           static_cast<double>(*parts1) / scale;
}

// The line's text as it shows: tags (<i>, <v Name>, <c.loud>, {\an8}) taken out, and in WebVTT
// its character references written out.
std::string shownLine(std::string_view line, CaptionFormat format) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A brace opens a tag only when a backslash follows it, so ordinary braces in a text stay.
        const char close = c == '<' ? '>' : (c == '{' && i + 1 < line.size() && line[i + 1] == '\\') ? '}' : 0;
        if (close) {
            const std::size_t end = line.find(close, i);
            // With no closing character on the line, the opening one is plain text: "a < b" shows
            // unchanged.
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        if (c == '&' && format == CaptionFormat::Vtt) {
            static constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"},
                {"&lrm;", "\xE2\x80\x8E"}, {"&rlm;", "\xE2\x80\x8F"}, {"&quot;", "\""}, {"&apos;", "'"}};
            const auto* found = std::find_if(std::begin(kReferences), std::end(kReferences), [&](const auto& r) {
                return line.substr(i, r.first.size()) == r.first;
            });
            if (found != std::end(kReferences)) {
                out += found->second;
                // One less than the length, because the loop steps once more. The replacement is
                // not scanned again, so "&amp;lt;" shows as "&lt;".
                i += found->first.size() - 1;
                continue;
            }
        }
        out += c;
    }
    // Trimming comes last because removed tags can leave blanks at the ends. A no-break space is
    // not trimmed.
    return std::string(trim(out));
}

// Turns an index counted from 0 into a line number counted from 1: index 11 gives "12: ".
std::string where(std::size_t index) { return std::to_string(index + 1) + ": "; }

// A block header of WebVTT that holds no caption.
bool isVttOtherBlock(std::string_view line) {
    for (std::string_view word : {"NOTE", "STYLE", "REGION"}) {
        if (line.substr(0, word.size()) != word) continue;
        // The word must stand alone or before a blank, so a block that begins with "NOTES" is
        // still read as a caption.
        if (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t') return true;
    }
    return false;
}

// One block of lines (first to end, none blank) that should hold a caption.
void readBlock(const std::vector<std::string>& lines, std::size_t first, std::size_t end, CaptionFormat format,
               CaptionParse& parse) {
    std::size_t timing = first;
    if (lines[timing].find("-->") == std::string::npos) ++timing;  // the caption's number or name
    // The bound is tested first: a block of one line without an arrow has moved timing to end,
    // where there may be no line to read.
    if (timing >= end || lines[timing].find("-->") == std::string::npos) {
        parse.faults.push_back(where(first) + "no times in " + quoteText(lines[first].substr(0, 80)));
        return;
    }
    const std::string& times = lines[timing];
    const std::size_t arrow = times.find("-->");
    const std::string_view after = trim(std::string_view(times).substr(arrow + 3));
    const std::optional<double> start = parseTime(trim(std::string_view(times).substr(0, arrow)));
    // Whatever follows the end time after a blank, such as WebVTT's cue settings, is ignored.
    const std::optional<double> stop = parseTime(after.substr(0, after.find_first_of(" \t")));
    if (!start || !stop) {
        parse.faults.push_back(where(timing) + "the times " + quoteText(times.substr(0, 80)) + " cannot be read");
        return;
    }
    // Equal times are refused as well: a caption shows from start until before end, so it would
    // never appear.
    if (*stop <= *start) {
        parse.faults.push_back(where(timing) + "the caption ends before it begins");
        return;
    }
    Caption caption{*start, *stop, {}, static_cast<int>(timing + 1)};
    for (std::size_t i = timing + 1; i < end; ++i) {
        const std::string line = shownLine(lines[i], format);
        // A line that held only tags must not leave an empty line in the caption.
        if (line.empty()) continue;
        caption.text += (caption.text.empty() ? "" : "\n") + line;
    }
    // A caption left without text is dropped without a fault.
    if (!caption.text.empty()) parse.track.captions.push_back(std::move(caption));
}

}  // namespace

CaptionParse parseCaptions(const std::vector<std::string>& lines, CaptionFormat format) {
    CaptionParse parse;
    std::size_t i = 0;
    if (format == CaptionFormat::Vtt) {
        // An empty file gives an empty head, which fails the test below instead of reading
        // lines[0].
        const std::string_view head = lines.empty() ? std::string_view() : std::string_view(lines[0]);
        if (head.substr(0, 6) != "WEBVTT" || (head.size() > 6 && head[6] != ' ' && head[6] != '\t')) {
            parse.faults.push_back("1: a WebVTT file begins with \"WEBVTT\"");
            return parse;
        }
        while (i < lines.size() && !isBlank(lines[i])) ++i;  // the header
    }
    while (i < lines.size()) {
        if (isBlank(lines[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && !isBlank(lines[end])) ++end;
        // Only WebVTT has such blocks; in SRT a block that begins with NOTE goes to readBlock like
        // the others. The block's first line is not blank, so end lies past i and the loop
        // advances.
        if (format != CaptionFormat::Vtt || !isVttOtherBlock(lines[i])) readBlock(lines, i, end, format, parse);
        i = end;
    }
    return parse;
}

std::optional<CaptionFormat> captionFormatOf(const fs::path& file) {
    const std::string extension = lowerAscii(files::textOf(file.extension()));
    if (extension == ".srt") return CaptionFormat::Srt;
    if (extension == ".vtt") return CaptionFormat::Vtt;
    return std::nullopt;
}

// The environment is passed in as a function that may return null for a variable that is not set.
// With LANGUAGE "de:en" and LANG "de_DE.UTF-8" the result is "de", "en", "de_DE".
std::vector<std::string> desktopLanguages(const std::function<const char*(const char*)>& environment) {
    std::vector<std::string> languages;
    const auto add = [&](std::string name) {
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return;
        // A name without an underscore comes up twice here, and the search keeps it from being
        // added again. The same search keeps the first, most wanted place of a language.
        for (const std::string& both : {name, name.substr(0, name.find('_'))})
            if (std::find(languages.begin(), languages.end(), both) == languages.end()) languages.push_back(both);
    };
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(variable);
        // A variable set to an empty text counts as not set, so the next one is asked.
        if (!value || !*value) continue;
        std::string_view list(value);
        // LANGUAGE is a list ("de:en"); the others name one locale, and the first set one counts.
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            add(std::string(list.substr(0, colon)));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
        if (std::string_view(variable) != "LANGUAGE") break;
    }
    return languages;
}

std::optional<fs::path> findCaptionFile(const fs::path& gameFolder, const fs::path& video,
                                        const std::vector<std::string>& languages) {
    std::error_code ec;
    // Links are resolved on both sides of the comparison, so inside judges where a path really
    // leads and not how it is spelled. weakly_canonical also accepts a path whose last parts do
    // not exist.
    const fs::path folder = fs::weakly_canonical(fs::absolute(gameFolder, ec), ec);
    const auto inside = [&](const fs::path& path) {
        std::error_code error;
        const fs::path relative = fs::weakly_canonical(fs::absolute(path, error), error).lexically_relative(folder);
        // For the folder /g, "/g/v/a.mp4" gives "v/a.mp4" and is inside, while "/h/a.mp4" gives
        // "../h/a.mp4" and is not.
        return !error && !relative.empty() && *relative.begin() != "..";
    };
    if (ec || !inside(video)) return std::nullopt;
    const std::string stem = files::textOf(video.stem());
    std::vector<std::string> names;
    for (const std::string& language : languages)
        for (const char* extension : {".srt", ".vtt"}) names.push_back(stem + "." + language + extension);
    names.push_back(stem + ".srt");
    names.push_back(stem + ".vtt");
    for (const std::string& name : names) {
        const fs::path candidate = resolveGamePath(video.parent_path(), name);
        // The candidate is tested in its own right, because a link beside the video may lead
        // elsewhere. One that fails is passed over and the next name is tried.
        if (fs::exists(candidate, ec) && inside(candidate)) return candidate;
    }
    return std::nullopt;
}

std::shared_ptr<const CaptionTrack> loadCaptions(const fs::path& gameFolder, const fs::path& video,
                                                 const std::vector<std::string>& languages, std::string* fault) {
    const std::optional<fs::path> file = findCaptionFile(gameFolder, video, languages);
    if (!file) return nullptr;
    std::string error;
    const auto lines = readTextLines(*file, &error);
    if (!lines) {
        if (fault) *fault = error;
        return nullptr;
    }
    CaptionParse parse = parseCaptions(*lines, captionFormatOf(*file).value_or(CaptionFormat::Srt));
    // Only the first fault is passed on, and the track is still returned: a set *fault does not
    // mean that there are no captions.
    if (fault && !parse.faults.empty()) *fault = files::textOf(*file) + ":" + parse.faults.front();
    // parseCaptions sees only lines, so the path is filled in here, before the track is moved and
    // becomes const.
    parse.track.file = *file;
    return std::make_shared<const CaptionTrack>(std::move(parse.track));
}

std::string captionTextAt(const CaptionTrack& track, double seconds) {
    std::string text;
    for (const Caption& caption : track.captions)
        if (caption.start <= seconds && seconds < caption.end) text += (text.empty() ? "" : "\n") + caption.text;
    return text;
}

// Both arrays are built once and run in parallel: latestEnd_[i] covers byStart_[0] to byStart_[i].
// They fit only as long as the track stays unchanged.
CaptionIndex::CaptionIndex(std::shared_ptr<const CaptionTrack> track) : track_(std::move(track)) {
    if (!track_) return;
    const std::vector<Caption>& captions = track_->captions;
    byStart_.resize(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) byStart_[i] = i;
    std::stable_sort(byStart_.begin(), byStart_.end(),
                     [&](std::size_t a, std::size_t b) { return captions[a].start < captions[b].start; });
    double latest = 0;
    // Captions from 0 to 10, 2 to 4 and 12 to 13 give latest ends of 10, 10 and 13: the long first
    // caption stays visible behind the short second one.
    for (std::size_t i : byStart_) latestEnd_.push_back(latest = std::max(latest, captions[i].end));
}

std::string CaptionIndex::textAt(double seconds) const {
    if (!track_) return {};
    const std::vector<Caption>& captions = track_->captions;
    // Those that began by then, latest first, while any of them may still show.
    auto begun = std::upper_bound(byStart_.begin(), byStart_.end(), seconds,
                                  [&](double t, std::size_t i) { return t < captions[i].start; });
    std::vector<std::size_t> shown;
    // latestEnd_ never falls along the array, so the first value not past seconds proves that no
    // earlier caption still shows. With the ends 10, 10, 13 and second 8, two captions have begun;
    // both are looked at and only the first is taken. At second 11 the walk stops at once.
    for (auto at = begun - byStart_.begin(); at > 0 && latestEnd_[static_cast<std::size_t>(at - 1)] > seconds; --at) {
        const std::size_t i = byStart_[static_cast<std::size_t>(at - 1)];
        if (seconds < captions[i].end) shown.push_back(i);
    }
    // The walk collects by start time, latest first; sorting the indexes restores the file's
    // order, which captionTextAt gives as well.
    std::sort(shown.begin(), shown.end());
    std::string text;
    for (std::size_t i : shown) text += (text.empty() ? "" : "\n") + captions[i].text;
    return text;
}

}  // namespace tarvo
