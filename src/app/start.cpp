/*
 * Joins the settings of a run from their sources, picks out what is worth remembering afterwards,
 * and turns an escaped exception into an exit status. settingsToKeep compares two snapshots of one
 * run field by field, so the options that withCommandLine laid over the remembered values show up
 * in both and cancel out. Nothing here touches a file or keeps state between calls.
 */
#include "app/start.h"

#include <exception>
#include <ostream>

namespace tarvo {

Settings withCommandLine(Settings remembered, const CommandLine& line) {
    if (line.fullScreen) remembered.fullScreen = *line.fullScreen;
    if (line.joystick) remembered.joystick = *line.joystick;
    if (line.volume) remembered.volume = *line.volume;
    if (line.assists) remembered.assists = *line.assists;
    if (line.captions) remembered.captions = *line.captions;
    return remembered;
}

Settings settingsToKeep(const Settings& remembered, const Settings& atStart, const Settings& atEnd) {
    Settings kept = remembered;
    // With 50 remembered and a volume of 80 at both ends, 50 stays; an end of 70 is kept. Each
    // field of Settings needs its own take.
    const auto take = [](auto& into, const auto& start, const auto& end) {
        if (end != start) into = end;
    };
    take(kept.fullScreen, atStart.fullScreen, atEnd.fullScreen);
    take(kept.stage, atStart.stage, atEnd.stage);
    take(kept.maximised, atStart.maximised, atEnd.maximised);
    take(kept.volume, atStart.volume, atEnd.volume);
    take(kept.joystick, atStart.joystick, atEnd.joystick);
    take(kept.lastGame, atStart.lastGame, atEnd.lastGame);
    take(kept.assists, atStart.assists, atEnd.assists);
    take(kept.captions, atStart.captions, atEnd.captions);
    return kept;
}

int runReportingFaults(const std::function<void()>& run, std::ostream& err) {
    try {
        run();
        return kExitOk;
    } catch (const std::exception& fault) {
        err << "tarvo: the program ends after a fault it could not handle: " << fault.what() << '\n';
    } catch (...) {
        err << "tarvo: the program ends after a fault it could not handle\n";
    }
    return kExitFault;
}

}  // namespace tarvo
