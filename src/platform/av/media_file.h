// A video file opened for libavformat the one safe way, shared by the video probe and the
// core's player: only a regular file is opened, by its descriptor through an I/O context of
// our own, so no protocol is ever used; a playlist, a list of other files or a demuxer that
// asks for another file is refused. The refusals are worded for the user, without the file's
// name ("the file is empty"), the same whoever opens the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVStream;

namespace tarvo::av {

class MediaFile {
public:
    // Opens the file at `path` (a full path), reads its streams' parameters and finds its video
    // stream; problem() says why not.
    explicit MediaFile(const std::string& path);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    bool isOpen() const { return problem_.empty(); }
    // Why the file cannot be played, one clear text ("" when open).
    const std::string& problem() const { return problem_; }
    // libavformat took the file for a still image (a picture format, not a video): refused as
    // "it is a still picture, which never advances".
    bool imageFormat() const { return image_; }

    // Valid while open.
    AVFormatContext* format() const;
    AVStream* video() const;
    // Positions count from the start of the file: the container's start time, in seconds.
    double origin() const;
    std::int64_t fileSize() const;

    struct Handles;  // the descriptor and libavformat's contexts over it

private:
    // The problem, or "" once open.
    std::string open(const std::string& path);
    std::unique_ptr<Handles> handles_;
    std::string problem_;
    bool image_ = false;
};

// FFmpeg's own complaints about a broken file, silenced for the whole process: only for a
// program of ours whose output they would mix into (never in a library loaded into another's).
void quietLibraryLog();

// libavformat's words for an error code.
std::string avError(int code);

}  // namespace tarvo::av
