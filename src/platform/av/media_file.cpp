// The file is checked to be a regular file, then handed to libavformat through an I/O context
// of our own over that very handle, so no protocol is ever used and no other file or
// address can be opened on the file's behalf.
#include "platform/av/media_file.h"

#include "platform/picture_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/files.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace tarvo::av {
namespace {

// Formats that only name other files or addresses: playlists, manifests, concatenations,
// session descriptions. The player does not follow them.
constexpr const char* kReferenceFormats[] = {"hls", "dash", "concat", "imf", "sdp", "rtp", "rtsp",
                                             "webm_dash_manifest", "mpl2", "ffmetadata"};

// Text heads of the lists that a media player would read as playlists or edit lists.
struct ListHead {
    const char* start;
    const char* what;
};
constexpr ListHead kListHeads[] = {{"#EXTM3U", "an M3U playlist"},
                                   {"[playlist]", "a PLS playlist"},
                                   {"# mpv EDL", "an EDL edit list"},
                                   {"edl://", "an EDL edit list"},
                                   {"ffconcat", "a concatenation list"}};

constexpr int kBufferSize = 1 << 16;

int readSource(void* opaque, std::uint8_t* buffer, int size);
std::int64_t seekSource(void* opaque, std::int64_t offset, int whence);

std::string listHead(files::InputFile& file) {
    char head[64] = {};
    const std::ptrdiff_t got = file.read(head, sizeof head - 1);
    file.seek(0, SEEK_SET);
    if (got <= 0) return "";
    std::string text(head, static_cast<std::size_t>(got));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    for (const ListHead& list : kListHeads)
        if (text.rfind(list.start, 0) == 0) return list.what;
    return "";
}

}  // namespace

struct MediaFile::Handles {
    std::unique_ptr<files::InputFile> file;
    std::int64_t size = 0;
    bool nestedOpen = false;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    ~Handles() {
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

namespace {

int readSource(void* opaque, std::uint8_t* buffer, int size) {
    const auto* source = static_cast<MediaFile::Handles*>(opaque);
    const std::ptrdiff_t got = source->file->read(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(size));
    if (got > 0) return static_cast<int>(got);
    return got == 0 ? AVERROR_EOF : AVERROR(EIO);
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    const auto* source = static_cast<MediaFile::Handles*>(opaque);
    if (whence & AVSEEK_SIZE) return source->size;
    const std::int64_t at = source->file->seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(EINVAL) : at;
}

// A demuxer that asks for another file (a playlist entry, a reference, a segment) is refused.
int refuseNestedOpen(AVFormatContext* context, AVIOContext**, const char*, int, AVDictionary**) {
    if (context->opaque) static_cast<MediaFile::Handles*>(context->opaque)->nestedOpen = true;
    return AVERROR(EPERM);
}

}  // namespace

void quietLibraryLog() { av_log_set_level(AV_LOG_QUIET); }

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaFile::MediaFile(const std::string& path) : handles_(std::make_unique<Handles>()) { problem_ = open(path); }

std::string MediaFile::open(const std::string& path) {
    Handles& h = *handles_;
    // Only a regular file is opened, never blocking (a FIFO or a device is told by its type).
    h.file = std::make_unique<files::InputFile>(files::pathOf(path));
    files::InputFile& file = *h.file;
    if (file.isLoop()) return "it is a loop of links";
    if (file.kind() == files::EntryKind::missing) {
        if (file.notFound()) return "the file does not exist";
        return "the file cannot be opened (" + file.reason() + ")";
    }
    if (file.kind() == files::EntryKind::folder) return "it is a folder";
    if (file.kind() != files::EntryKind::regular) return "it is not a regular file";
    if (!file.isOpen()) return "the file cannot be opened (" + file.reason() + ")";
    if (file.size() == 0) return "the file is empty";
    h.size = static_cast<std::int64_t>(file.size());
    if (const std::string list = listHead(file); !list.empty())
        return "it is " + list + ", which names other files or addresses; the player does not follow it";

    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return "out of memory";
    h.io = avio_alloc_context(buffer, kBufferSize, 0, &h, readSource, nullptr, seekSource);
    if (!h.io) {
        av_free(buffer);
        return "out of memory";
    }
    const AVInputFormat* format = nullptr;
    const int probed = av_probe_input_buffer2(h.io, &format, path.c_str(), nullptr, 0, 0);
    if (probed < 0 || !format) return "it is in no video format that the player knows";
    for (const char* name : kReferenceFormats)
        if (std::strcmp(format->name, name) == 0)
            return std::string("it is a playlist or a list of other files (") + format->name +
                          "), which the player does not follow";
    if (std::strcmp(format->name, "image2") == 0) {
        image_ = true;
        return "it is a still picture, which never advances";
    }

    h.format = avformat_alloc_context();
    if (!h.format) return "out of memory";
    h.format->pb = h.io;
    h.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    h.format->opaque = &h;
    h.format->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&h.format, path.c_str(), format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        h.format = nullptr;  // freed by the failed open
        if (h.nestedOpen) return "it refers to other files, which the player does not open";
        // Taken for its name alone (a text named .mp4), not for what it holds.
        if (probed <= AVPROBE_SCORE_EXTENSION) return "it is in no video format that the player knows";
        return "it is damaged or incomplete: its header cannot be read (" + avError(opened) + ")";
    }
    // A picture beyond the limit is refused from the header, before a frame of it is decoded
    // (a 16000x16000 frame alone takes hundreds of megabytes); the decoders that find the
    // streams' parameters refuse one that only their data tells.
    for (unsigned i = 0; i < h.format->nb_streams; ++i) {
        const AVCodecParameters* stream = h.format->streams[i]->codecpar;
        if (stream->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (const auto tooLarge = platform::pictureSizeProblem(stream->width, stream->height)) return *tooLarge;
    }
    std::vector<AVDictionary*> decoderOptions(h.format->nb_streams, nullptr);
    for (AVDictionary*& each : decoderOptions)
        av_dict_set_int(&each, "max_pixels", platform::kMaxPicturePixels, 0);
    const int streams = avformat_find_stream_info(h.format, decoderOptions.data());
    for (AVDictionary*& each : decoderOptions) av_dict_free(&each);
    if (h.nestedOpen) return "it refers to other files, which the player does not open";
    if (streams < 0) return "its streams cannot be read (" + avError(streams) + ")";
    const int index = av_find_best_stream(h.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return platform::kNoPictureCause;
    h.video = h.format->streams[index];
    if (const auto tooLarge = platform::pictureSizeProblem(h.video->codecpar->width, h.video->codecpar->height))
        return *tooLarge;
    return "";
}

MediaFile::~MediaFile() = default;

AVFormatContext* MediaFile::format() const { return handles_->format; }
AVStream* MediaFile::video() const { return handles_->video; }
std::int64_t MediaFile::fileSize() const { return handles_->size; }

double MediaFile::origin() const {
    const AVFormatContext* format = handles_->format;
    return format && format->start_time != AV_NOPTS_VALUE ? static_cast<double>(format->start_time) / AV_TIME_BASE
                                                          : 0;
}

}  // namespace tarvo::av
