#include "app/settings_file.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <system_error>
#include <vector>

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Far above any settings file this program writes; a larger one is no settings file.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;
// A stage smaller than the stage's own minimum, or larger than any screen, is no placement.
constexpr int kMinStage = 160, kMaxStage = 16384, kMaxOffset = 65535;

QString qt(const fs::path& path) { return QString::fromLocal8Bit(path.c_str()); }

// Why the file is not read at all: it is there but no regular file, or too large.
std::string unusable(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::regular) return "is not a regular file";
    if (fs::file_size(file, ec) > kMaxSettingsBytes) return "is larger than 64 KB";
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

Settings readSettings(const fs::path& file, std::string* warning) {
    warning->clear();
    Settings settings;
    if (const std::string why = unusable(file); !why.empty()) {
        *warning = "tarvo: the settings file " + file.string() + " " + why + "; the defaults are used";
        return settings;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return settings;
    QSettings stored(qt(file), QSettings::IniFormat);
    if (stored.status() != QSettings::NoError) {
        *warning = "tarvo: the settings file " + file.string() + " cannot be read; the defaults are used";
        return settings;
    }
    Reader read(stored);
    settings.fullScreen = read.flag("stage/fullscreen", false);
    const auto x = read.whole("stage/x"), y = read.whole("stage/y");
    const auto width = read.whole("stage/width"), height = read.whole("stage/height");
    if (x && y && width && height) {
        settings.stage = Placement{std::clamp(*x, -kMaxOffset, kMaxOffset), std::clamp(*y, -kMaxOffset, kMaxOffset),
                                   std::clamp(*width, kMinStage, kMaxStage), std::clamp(*height, kMinStage, kMaxStage)};
    }
    if (const auto volume = read.whole("sound/volume")) settings.volume = std::clamp(*volume, 0, 100);
    settings.joystick = read.choice("input/mode", "joystick", "keyboard", false);
    settings.lastGame = read.text("menu/lastgame");
    settings.captions = read.choice("captions", "on", "off", true);
    if (!read.wrongKeys().empty()) {
        std::string keys;
        for (const std::string& key : read.wrongKeys()) keys += (keys.empty() ? "" : ", ") + key;
        *warning = "tarvo: the settings file " + file.string() + " holds values that mean nothing (" + keys +
                   "); their defaults are used";
    }
    return settings;
}

bool writeSettings(const fs::path& file, const Settings& settings, std::string* warning) {
    warning->clear();
    if (const std::string why = unusable(file); !why.empty()) {
        *warning = "tarvo: the settings are not saved: " + file.string() + " " + why;
        return false;
    }
    QSettings stored(qt(file), QSettings::IniFormat);
    stored.clear();  // whatever else stood in the file goes: it is the program's own
    stored.setValue("stage/fullscreen", settings.fullScreen);
    if (settings.stage) {
        stored.setValue("stage/x", settings.stage->x);
        stored.setValue("stage/y", settings.stage->y);
        stored.setValue("stage/width", settings.stage->width);
        stored.setValue("stage/height", settings.stage->height);
    }
    stored.setValue("sound/volume", settings.volume);
    stored.setValue("input/mode", settings.joystick ? "joystick" : "keyboard");
    if (!settings.lastGame.empty()) stored.setValue("menu/lastgame", QString::fromStdString(settings.lastGame));
    stored.setValue("captions", settings.captions ? "on" : "off");
    stored.sync();
    if (stored.status() == QSettings::NoError) return true;
    *warning = "tarvo: the settings cannot be saved in " + file.string();
    return false;
}

}  // namespace tarvo
