// The video probe: the file is opened as the player opens it (platform/av/media_file.h), then
// its index and packets are read without decoding.
#include "platform/av/video_probe.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/av/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/avutil.h>
}

namespace tarvo::media {
namespace {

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

// Where the video's last packet ends: the file's real length, whatever its header claims (a 6 s
// video may say 596 hours). Read from the last keyframe before the claimed end on; nothing when
// the stream cannot be sought there.
std::optional<double> lastPacketEnd(AVFormatContext* format, const AVStream* video, double claimed, double origin) {
    const double base = av_q2d(video->time_base);
    if (base <= 0) return std::nullopt;
    const auto target = static_cast<std::int64_t>(std::min((claimed + origin) / base, 9e18));
    if (av_seek_frame(format, video->index, target, AVSEEK_FLAG_BACKWARD) < 0) return std::nullopt;
    const PacketScan tail = scanPackets(format, video, true, origin);
    if (tail.pictures == 0 || tail.end <= 0) return std::nullopt;
    return tail.end;
}

VideoProbe refused(std::string problem, bool still = false) {
    VideoProbe probe;
    probe.problem = std::move(problem);
    probe.stillPicture = still;
    return probe;
}

}  // namespace

VideoProbe probeVideo(const std::string& path, bool withKeyframes) {
    const av::MediaFile file(path);
    if (!file.isOpen()) return refused(file.problem(), file.imageFormat());
    AVFormatContext* const format = file.format();
    AVStream* const video = file.video();
    VideoProbe probe;
    if (const AVCodecDescriptor* codec = avcodec_descriptor_get(video->codecpar->codec_id))
        probe.codec = codec->name;
    const AVRational rate = av_guess_frame_rate(format, video, nullptr);
    if (rate.num > 0 && rate.den > 0) probe.framesPerSecond = av_q2d(rate);
    probe.width = video->codecpar->width;
    probe.height = video->codecpar->height;
    probe.bitRate = video->codecpar->bit_rate;
    if (video->codecpar->format >= 0)
        if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(video->codecpar->format)))
            probe.pixelFormat = name;
    probe.formatName = format->iformat->name;

    // Positions count from the start of the file, as the player's do.
    const double origin = file.origin();
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        probe.durationSeconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        probe.durationSeconds = seconds(video->duration, video->time_base);
    if (const auto end = endOfData(video, file.fileSize(), origin)) {
        probe.cutShort = true;
        probe.indexedSeconds = probe.durationSeconds;
        probe.durationSeconds = *end;
    }

    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != video->index) format->streams[i]->discard = AVDISCARD_ALL;
    const bool cover = (video->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    const bool whole = withKeyframes || probe.durationSeconds <= 0;
    const PacketScan scan = scanPackets(format, video, whole, origin);
    if (probe.durationSeconds <= 0) probe.durationSeconds = scan.end;
    if (!probe.cutShort && !cover && scan.pictures >= 2) {
        // The length is where the last packet ends, not what the header says.
        const std::optional<double> end =
            whole ? std::optional<double>(scan.end) : lastPacketEnd(format, video, probe.durationSeconds, origin);
        if (end && *end > 0) probe.durationSeconds = *end;
    }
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
