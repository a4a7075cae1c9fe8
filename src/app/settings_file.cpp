#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A descriptor closed on every way out of the function that opened it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    int close() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

private:
    int fd_;
};

// Far above any settings file this program writes; a larger one is no settings file.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;
// How long a save waits for another program's save to end: a save takes milliseconds.
constexpr int kLockWaitMs = 3000;
// A stage smaller than the stage's own minimum, or larger than any screen, is no placement.
constexpr int kMinStage = 160, kMaxStage = 16384, kMaxOffset = 65535;

// Paths go to Qt in the local 8-bit encoding, the reverse of what settingsPath does, so a folder
// name with other letters comes through the same way in both directions.
QString qt(const fs::path& path) { return QString::fromLocal8Bit(path.c_str()); }

// Why the file is not read at all: it is there but no regular file, or too large.
std::string unusable(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file is no reason to refuse: reading then gives the defaults without a warning,
    // and writing may create it.
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::regular) return "is not a regular file";
    // The size is asked only once the file is known to be regular, since other kinds have no
    // meaningful one. Exactly 65536 bytes still passes.
    if (fs::file_size(file, ec) > kMaxSettingsBytes) return "is larger than 64 KB";
    return {};
}

// The file's bytes, up to one past the largest settings file; nullopt when it cannot be read.
std::optional<std::string> contentOf(const fs::path& file, int flags = 0) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags));
    if (fd.get() < 0) return std::nullopt;
    std::string content(kMaxSettingsBytes + 1, '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd.get(), content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    content.resize(done);
    return content;
}

// Why the text is no settings file ("" when it is one): every line is blank, a comment, a
// [section] or a key=value, in UTF-8 without control characters. Random bytes never pass.
std::string settingsTextProblem(const std::string& text) {
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return "it is not UTF-8 text";
    int number = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::any_of(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; }))
            return "line " + std::to_string(number) + " holds control characters";
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';' || line[start] == '#') continue;
        if (line[start] == '[' ? line.find(']') == std::string::npos : line.find('=') == std::string::npos)
            return "line " + std::to_string(number) + " is neither a [section] nor a key=value";
    }
    return {};
}

// Reads the values one by one; each that is present but wrong is named in the warning.
class Reader {
public:
    explicit Reader(QSettings& file) : file_(file) {}

    bool flag(const char* key, bool fallback) {
        if (!file_.contains(key)) return fallback;
        const QString text = file_.value(key).toString().trimmed().toLower();
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
        wrong(key);
        return fallback;
    }
    std::optional<int> whole(const char* key) {
        if (!file_.contains(key)) return std::nullopt;
        bool ok = false;
        const int value = file_.value(key).toString().trimmed().toInt(&ok, 10);
        if (ok) return value;
        wrong(key);
        return std::nullopt;
    }
    // True for yes, false for no, fallback when the key is missing or holds something else.
    bool choice(const char* key, const char* yes, const char* no, bool fallback) {
        if (!file_.contains(key)) return fallback;
        const QString text = file_.value(key).toString().trimmed().toLower();
        if (text == yes) return true;
        if (text == no) return false;
        wrong(key);
        return fallback;
    }
    std::string text(const char* key) { return file_.value(key).toString().toStdString(); }
    void markWrong(const char* key) { wrong(key); }
    // A comma-separated value: the INI format reads one written without quotes as a list.
    std::string commaList(const char* key) {
        return file_.value(key).toStringList().join(QLatin1Char(',')).toStdString();
    }
    const std::vector<std::string>& wrongKeys() const { return wrong_; }

private:
    void wrong(const char* key) { wrong_.emplace_back(key); }
    QSettings& file_;
    std::vector<std::string> wrong_;
};

}  // namespace

fs::path settingsPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(config.toLocal8Bit().toStdString()) / "tarvo" / "tarvo.conf";
}

Settings readSettings(const fs::path& file, std::string* warning, bool* garbage) {
    warning->clear();
    if (garbage) *garbage = false;
    Settings settings;
    if (const std::string why = unusable(file); !why.empty()) {
        *warning = "tarvo: the settings file " + file.string() + " " + why + "; the defaults are used";
        return settings;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return settings;
    const auto content = contentOf(file);
    if (content) {
        if (const std::string why = settingsTextProblem(*content); !why.empty()) {
            *warning = "tarvo: the settings file " + file.string() + " holds no settings (" + why +
                       "); the defaults are used, and good settings replace it";
            if (garbage) *garbage = true;
            return settings;
        }
    }
    QSettings stored(qt(file), QSettings::IniFormat);
    if (!content || stored.status() != QSettings::NoError) {
        *warning = "tarvo: the settings file " + file.string() + " cannot be read; the defaults are used";
        return settings;
    }
    Reader read(stored);
    settings.fullScreen = read.flag("stage/fullscreen", false);
    settings.maximised = read.flag("stage/maximized", false);
    const auto x = read.whole("stage/x"), y = read.whole("stage/y");
    const auto width = read.whole("stage/width"), height = read.whole("stage/height");
    if (x && y && width && height) {
        settings.stage = Placement{std::clamp(*x, -kMaxOffset, kMaxOffset), std::clamp(*y, -kMaxOffset, kMaxOffset),
                                   std::clamp(*width, kMinStage, kMaxStage), std::clamp(*height, kMinStage, kMaxStage)};
    }
    if (const auto volume = read.whole("sound/volume")) settings.volume = std::clamp(*volume, 0, 100);
    settings.joystick = read.choice("input/mode", "joystick", "keyboard", false);
    settings.lastGame = read.text("menu/lastgame");
    if (const std::string list = read.commaList("assists/list"); !list.empty()) {
        if (const auto assists = parseAssists(list, nullptr)) settings.assists = *assists;
        else read.markWrong("assists/list");
    }
    settings.captions = read.choice("captions", "on", "off", true);
    if (!read.wrongKeys().empty()) {
        std::string keys;
        for (const std::string& key : read.wrongKeys()) keys += (keys.empty() ? "" : ", ") + key;
        *warning = "tarvo: the settings file " + file.string() + " holds values that mean nothing (" + keys +
                   "); their defaults are used";
    }
    return settings;
}

std::map<std::string, std::string> settingsValues(const Settings& settings) {
    std::map<std::string, std::string> values;
    values["stage/fullscreen"] = settings.fullScreen ? "true" : "false";
    values["stage/maximized"] = settings.maximised ? "true" : "false";
    if (settings.stage) {
        values["stage/x"] = std::to_string(settings.stage->x);
        values["stage/y"] = std::to_string(settings.stage->y);
        values["stage/width"] = std::to_string(settings.stage->width);
        values["stage/height"] = std::to_string(settings.stage->height);
    }
    values["sound/volume"] = std::to_string(settings.volume);
    values["input/mode"] = settings.joystick ? "joystick" : "keyboard";
    if (!settings.lastGame.empty()) values["menu/lastgame"] = settings.lastGame;
    if (settings.assists.any()) values["assists/list"] = formatAssists(settings.assists);
    values["captions"] = settings.captions ? "on" : "off";
    return values;
}

bool saveSettings(const fs::path& file, const Settings& before, const Settings& after, std::string* warning) {
    warning->clear();
    const auto fail = [&](const std::string& why) {
        *warning = "tarvo: the settings are not saved: " + file.string() + " " + why;
        return false;
    };
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    const files::FolderLock lock(folder, kLockWaitMs);
    if (!lock.held()) return fail("cannot be locked (" + lock.reason() + ")");

    // What stands in the file's place now, taken as it is: a link or another user's file is
    // never written into, nor replaced.
    struct stat entry {};
    std::optional<std::string> current;
    mode_t mode = 0644;
    if (::lstat(file.c_str(), &entry) == 0) {
        if (S_ISLNK(entry.st_mode)) return fail("is a link");
        if (!S_ISREG(entry.st_mode)) return fail("is not a regular file");
        if (entry.st_uid != ::geteuid()) return fail("belongs to another user");
        current = contentOf(file, O_NOFOLLOW);
        if (!current) return fail("cannot be read (" + std::generic_category().message(errno) + ")");
        mode = entry.st_mode & 0777;
    } else if (errno != ENOENT) {
        return fail("cannot be read (" + std::generic_category().message(errno) + ")");
    }
    const bool holdsSettings = current && current->size() <= kMaxSettingsBytes && settingsTextProblem(*current).empty();

    // The new file: the old one's text with the changed keys set, or after's settings whole.
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return fail("cannot be written (" + std::generic_category().message(errno) + ")");
    struct Remove {
        const std::string& path;
        bool keep = false;
        ~Remove() {
            if (!keep) ::unlink(path.c_str());
        }
    } removeTemp{temp};
    const std::string base = holdsSettings ? *current : std::string();
    if (::write(fd.get(), base.data(), base.size()) != static_cast<ssize_t>(base.size()) || fd.close() != 0)
        return fail("cannot be written (" + std::generic_category().message(errno) + ")");
    {
        QSettings stored(QString::fromLocal8Bit(temp.c_str()), QSettings::IniFormat);
        const auto was = holdsSettings ? settingsValues(before) : std::map<std::string, std::string>{};
        const auto now = settingsValues(after);
        for (const auto& [key, value] : now)
            if (const auto old = was.find(key); old == was.end() || old->second != value)
                stored.setValue(QString::fromStdString(key), QString::fromStdString(value));
        for (const auto& [key, value] : was)
            if (!now.count(key)) stored.remove(QString::fromStdString(key));
        stored.sync();
        if (stored.status() != QSettings::NoError) return fail("cannot be written");
    }
    // The new text must be on the disk before the rename makes it the file.
    Descriptor written(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (written.get() < 0 || ::fsync(written.get()) != 0 || ::fchmod(written.get(), mode) != 0 ||
        ::rename(temp.c_str(), file.c_str()) != 0)
        return fail("cannot be written (" + std::generic_category().message(errno) + ")");
    removeTemp.keep = true;
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace tarvo
