// The video probe: the file is checked to be a regular file, then handed to libavformat through
// an I/O context of our own over that very descriptor, so no protocol is ever used and no other
// file or address can be opened on the file's behalf.
#include "platform/video_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/avutil.h>
}

namespace tarvo::media {
namespace {

// Formats that only name other files or addresses: playlists, manifests, concatenations,
// session descriptions. The player does not follow them, so neither does the probe.
constexpr const char* kReferenceFormats[] = {"hls", "dash", "concat", "imf", "sdp", "rtp", "rtsp",
                                             "webm_dash_manifest", "mpl2", "ffmetadata"};

// Text heads of the lists that mpv would read as playlists or edit lists.
struct ListHead {
    const char* start;
    const char* what;
};
constexpr ListHead kListHeads[] = {{"#EXTM3U", "an M3U playlist"},
                                   {"[playlist]", "a PLS playlist"},
                                   {"# mpv EDL", "an EDL edit list"},
                                   {"edl://", "an EDL edit list"},
                                   {"ffconcat", "a concatenation list"}};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct Source {
    int fd;
    std::int64_t size;
};

int readSource(void* opaque, std::uint8_t* buffer, int size) {
    const auto* source = static_cast<Source*>(opaque);
    for (;;) {
        const ssize_t got = ::read(source->fd, buffer, static_cast<std::size_t>(size));
        if (got > 0) return static_cast<int>(got);
        if (got == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    const auto* source = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE) return source->size;
    const off_t at = ::lseek(source->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// A demuxer that asks for another file (a playlist entry, a reference, a segment) is refused.
int refuseNestedOpen(AVFormatContext* context, AVIOContext**, const char*, int, AVDictionary**) {
    if (context->opaque) *static_cast<bool*>(context->opaque) = true;
    return AVERROR(EPERM);
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Demuxer {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    ~Demuxer() {
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

std::string listHead(int fd) {
    char head[64] = {};
    const ssize_t got = ::pread(fd, head, sizeof head - 1, 0);
    if (got <= 0) return "";
    std::string text(head, static_cast<std::size_t>(got));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    for (const ListHead& list : kListHeads)
        if (text.rfind(list.start, 0) == 0) return list.what;
    return "";
}

double seconds(std::int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

// x264 writes its version and options as text into the first picture: "x264 - core 164 - ...
// - options: cabac=1 ref=3 ... crf=23.0 ...".
std::string encoderSettings(const std::uint8_t* data, int size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(std::max(size, 0)));
    const std::size_t at = bytes.find("x264 - core");
    if (at == std::string_view::npos) return "";
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] >= ' ' && bytes[end] <= '~') ++end;
    return std::string(bytes.substr(at, end - at));
}

// The packets of the video stream, read without decoding: whether more than one picture
// follows, where the keyframes lie and where the last picture ends.
struct PacketScan {
    int pictures = 0;
    std::string settings;
    std::vector<double> keyframes;
    double end = 0;
};

PacketScan scanPackets(AVFormatContext* format, const AVStream* video, bool whole, double origin) {
    PacketScan scan;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return scan;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video->index) {
            if (++scan.pictures == 1) scan.settings = encoderSettings(packet->data, packet->size);
            const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (stamp != AV_NOPTS_VALUE) {
                const double at = seconds(stamp, video->time_base) - origin;
                if (packet->flags & AV_PKT_FLAG_KEY) scan.keyframes.push_back(at);
                scan.end = std::max(scan.end, at + seconds(packet->duration, video->time_base));
            }
        }
        av_packet_unref(packet);
        if (!whole && scan.pictures >= 2) break;
    }
    av_packet_free(&packet);
    std::sort(scan.keyframes.begin(), scan.keyframes.end());
    scan.keyframes.erase(std::unique(scan.keyframes.begin(), scan.keyframes.end()), scan.keyframes.end());
    return scan;
}

// Where the data of the stream really ends when its index names data past the end of the file
// (a file cut short after its index was written); nullopt when the index fits the file.
std::optional<double> endOfData(AVStream* video, std::int64_t fileSize, double origin) {
    const int count = avformat_index_get_entries_count(video);
    if (count <= 0) return std::nullopt;
    const AVIndexEntry* last = avformat_index_get_entry(video, count - 1);
    if (!last || last->pos + last->size <= fileSize) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(video, i);
        if (entry && entry->pos + entry->size > fileSize)
            return std::max(0.0, seconds(entry->timestamp, video->time_base) - origin);
    }
    return std::nullopt;
}

VideoProbe refused(std::string problem, bool still = false) {
    VideoProbe probe;
    probe.problem = std::move(problem);
    probe.stillPicture = still;
    return probe;
}

}  // namespace

VideoProbe probeVideo(const std::string& path, bool withKeyframes) {
    // Non-blocking, so that a FIFO cannot hold the probe; the type is checked on the open file.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return refused("the file does not exist");
        if (error == ELOOP) return refused("it is a loop of links");
        return refused(std::string("the file cannot be opened (") + std::strerror(error) + ")");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return refused("the file cannot be examined");
    if (S_ISDIR(info.st_mode)) return refused("it is a folder");
    if (!S_ISREG(info.st_mode)) return refused("it is not a regular file");
    if (info.st_size == 0) return refused("the file is empty");
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (const std::string list = listHead(fd.get()); !list.empty())
        return refused("it is " + list + ", which names other files or addresses; the player does not follow it");

    // libavformat's own complaints about a broken file would mix into the tools' reports.
    av_log_set_level(AV_LOG_QUIET);
    Source source{fd.get(), static_cast<std::int64_t>(info.st_size)};
    Demuxer demuxer;
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return refused("out of memory");
    demuxer.io = avio_alloc_context(buffer, kBufferSize, 0, &source, readSource, nullptr, seekSource);
    if (!demuxer.io) {
        av_free(buffer);
        return refused("out of memory");
    }
    const AVInputFormat* format = nullptr;
    const int probed = av_probe_input_buffer2(demuxer.io, &format, path.c_str(), nullptr, 0, 0);
    if (probed < 0 || !format) return refused("it is in no video format that the player knows");
    for (const char* name : kReferenceFormats)
        if (std::strcmp(format->name, name) == 0)
            return refused(std::string("it is a playlist or a list of other files (") + format->name +
                           "), which the player does not follow");
    if (std::strcmp(format->name, "image2") == 0)
        return refused("it is a still picture, which never advances", true);

    bool nestedOpen = false;
    demuxer.format = avformat_alloc_context();
    if (!demuxer.format) return refused("out of memory");
    demuxer.format->pb = demuxer.io;
    demuxer.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    demuxer.format->opaque = &nestedOpen;
    demuxer.format->io_open = refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.format, path.c_str(), format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        demuxer.format = nullptr;  // freed by the failed open
        if (nestedOpen) return refused("it refers to other files, which the player does not open");
        // Taken for its name alone (a text named .mp4), not for what it holds.
        if (probed <= AVPROBE_SCORE_EXTENSION) return refused("it is in no video format that the player knows");
        return refused("it is damaged or incomplete: its header cannot be read (" + avError(opened) + ")");
    }
    const int streams = avformat_find_stream_info(demuxer.format, nullptr);
    if (nestedOpen) return refused("it refers to other files, which the player does not open");
    if (streams < 0) return refused("its streams cannot be read (" + avError(streams) + ")");

    const int index = av_find_best_stream(demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return refused("it has no video stream");
    AVStream* video = demuxer.format->streams[index];
    VideoProbe probe;
    if (const AVCodecDescriptor* codec = avcodec_descriptor_get(video->codecpar->codec_id))
        probe.codec = codec->name;
    const AVRational rate = av_guess_frame_rate(demuxer.format, video, nullptr);
    if (rate.num > 0 && rate.den > 0) probe.framesPerSecond = av_q2d(rate);
    probe.width = video->codecpar->width;
    probe.height = video->codecpar->height;
    probe.bitRate = video->codecpar->bit_rate;
    if (video->codecpar->format >= 0)
        if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(video->codecpar->format)))
            probe.pixelFormat = name;
    probe.formatName = demuxer.format->iformat->name;

    // Positions count from the start of the file, as the player's do.
    const double origin = demuxer.format->start_time != AV_NOPTS_VALUE
                              ? static_cast<double>(demuxer.format->start_time) / AV_TIME_BASE
                              : 0;
    if (demuxer.format->duration != AV_NOPTS_VALUE && demuxer.format->duration > 0)
        probe.durationSeconds = static_cast<double>(demuxer.format->duration) / AV_TIME_BASE;
    else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        probe.durationSeconds = seconds(video->duration, video->time_base);
    if (const auto end = endOfData(video, source.size, origin)) {
        probe.cutShort = true;
        probe.indexedSeconds = probe.durationSeconds;
        probe.durationSeconds = *end;
    }

    for (unsigned i = 0; i < demuxer.format->nb_streams; ++i)
        if (static_cast<int>(i) != index) demuxer.format->streams[i]->discard = AVDISCARD_ALL;
    const bool cover = (video->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    const PacketScan scan = scanPackets(demuxer.format, video, withKeyframes || probe.durationSeconds <= 0, origin);
    if (probe.durationSeconds <= 0) probe.durationSeconds = scan.end;
    if (cover || scan.pictures < 2) {
        probe.stillPicture = true;
        probe.problem = "it is a still picture, which never advances";
        return probe;
    }
    if (probe.durationSeconds <= 0) {
        probe.problem = "its length cannot be told";
        return probe;
    }
    if (withKeyframes) probe.keyframes = scan.keyframes;
    probe.encoderSettings = scan.settings;
    probe.playable = true;
    return probe;
}

}  // namespace tarvo::media
