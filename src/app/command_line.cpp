/*
 * Turns the program's arguments into one of three answers: the choices for this run, a text to
 * show, or an error with its exit status. The arguments are decoded for Qt's parser, then its
 * findings are checked here for conflicts, ranges and empty names, stopping at the first fault.
 * Paths take a second route: the parser's decoded text serves only to find the argument it came
 * from, whose bytes are used. Nothing is printed and the program is not ended here; that is left
 * to whoever reads the result.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cctype>
#include <filesystem>
#include <memory>

#include "game/program.h"

namespace tarvo {
namespace {

// Follows Qt's own option list in the help. The text opens with a line break, which sets it apart
// from that list.
const char* const kAfterOptions = R"(
GAME is a game definition (.trv) or a folder of games. A definition opens at its title screen
and the menu never shows: leaving the game ends the program. A folder: the menu lists its games
and those of its subfolders. Without GAME the menu lists the games beside the program, in each
folder of $XDG_DATA_HOME/tarvo/games/ (~/.local/share/tarvo/games/), of each
$XDG_DATA_DIRS/tarvo/games/ and of each --games folder.

With any assist on, the game's high score is not written: the score line says ASSISTED, and the
best score played so is kept apart, in $XDG_DATA_HOME/tarvo/assisted/.

Settings are kept in $XDG_CONFIG_HOME/tarvo/tarvo.conf (~/.config/tarvo/tarvo.conf); the options
above count for this run only.

Exit status:
  0  the player quit, closed the window, or left the game given
  1  a wrong command line
  2  the game given cannot be read (missing, not a regular file, unreadable)
  3  the game given is refused (an error in its definition, or no scene)
  4  no display to show the program on
  5  the display went away while the program ran
  6  a fault that the program could not handle ended it (named on the standard error)
)";

// Adds the "tarvo: " prefix and the closing hint itself, so callers pass the bare complaint
// without a full stop. The result's line is left untouched.
CommandLineResult fail(const std::string& what) {
    CommandLineResult result;
    result.status = kExitUsage;
    result.error = "tarvo: " + what + "\nTry 'tarvo --help' for more information.\n";
    return result;
}

// The parser's complaint, in the words of the program's other messages ("tarvo: what is wrong",
// no capital, no full stop).
std::string parserFailure(const QCommandLineParser& parser) {
    // Qt gives unknown names without their dashes, so these are put back by length: "x" becomes
    // "-x", "colour" becomes "--colour". Only the first unknown one is named. A word after a
    // single dash is read as a row of short options, so "-help" is reported as "-e".
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.front();
        return "unknown option " + std::string(name.size() == 1 ? "-" : "--") + name.toStdString();
    }
    // Qt puts the option between single quotes, as in "Missing value after '--volume'.". Searching
    // from both ends keeps a quote inside the name, and fewer than two quotes leave the option
    // empty. The tests below match Qt's English wording; any other text goes on to the general
    // rewording at the end.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(QLatin1Char('\'')), close = text.lastIndexOf(QLatin1Char('\''));
    const std::string option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1).toStdString() : "";
    if (text.startsWith(QStringLiteral("Missing value"))) {
        if (option == "--volume") return "--volume needs a whole number from 0 to 100";
        if (option == "--games") return "--games needs a folder";
        return option + " needs a value";
    }
    if (text.startsWith(QStringLiteral("Unexpected value"))) return option + " takes no value";
    std::string said = text.toStdString();
    if (!said.empty() && said.back() == '.') said.pop_back();
    // The cast matters: tolower is undefined for a negative char, which a byte beyond ASCII can
    // be.
    if (!said.empty()) said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
    return said;
}

// QCommandLineParser writes its help from the application's arguments: lend it an application
// when none exists yet.
std::string helpText(QCommandLineParser& parser) {
    // QCoreApplication keeps references to argc and argv, so both are static and outlive it. The
    // lent one is destroyed on return, which leaves room for the program to create its real
    // application later.
    std::unique_ptr<QCoreApplication> lent;
    static int argc = 1;
    static char name[] = "tarvo";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) lent = std::make_unique<QCoreApplication>(argc, argv);
    std::string text = parser.helpText().toStdString();
    // "Usage: /any/path/tarvo [options]": the program's plain name, however it was started.
    const std::size_t from = text.find("Usage: "), to = text.find(" [options]");
    // 7 is the length of "Usage: ". With "Usage: /usr/bin/tarvo [options]", to is 21 and the 14
    // characters of the path are replaced. If Qt words the line differently, the text stays as it
    // is.
    if (from == 0 && to != std::string::npos) text.replace(7, to - 7, "tarvo");
    return text + kAfterOptions;
}

// A path as it was given: the bytes of the argument, so that a name that is no valid UTF-8
// survives the parser's text.
std::filesystem::path givenPath(const QString& value, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (QString::fromLocal8Bit(argument.c_str()) == value) return argument;
        // Covers the "--games=DIR" form. The split is at the first equals sign, so "--games=/a=b"
        // yields "/a=b".
        const std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos &&
            QString::fromLocal8Bit(argument.c_str() + equals + 1) == value)
            return argument.substr(equals + 1);
    }
    return value.toLocal8Bit().toStdString();
}

}  // namespace

// The first argument must be the program's name, since Qt's parser skips it.
CommandLineResult readCommandLine(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays interactive full-motion-video games."));
    // Options of its own rather than Qt's: Qt's own options are not taken on this command line.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    const QCommandLineOption fullScreen(QStringLiteral("fullscreen"), QStringLiteral("Show the game screens fullscreen."));
    const QCommandLineOption windowed(QStringLiteral("windowed"), QStringLiteral("Show the game screens in a window."));
    const QCommandLineOption keyboard(QStringLiteral("keyboard"), QStringLiteral("Play with the keyboard."));
    const QCommandLineOption joystick(QStringLiteral("joystick"), QStringLiteral("Play with a joystick or gamepad."));
    const QCommandLineOption volume(QStringLiteral("volume"), QStringLiteral("The sound's volume, 0 to 100."),
                                    QStringLiteral("N"));
    const QCommandLineOption captions(QStringLiteral("captions"),
                                      QStringLiteral("Show the captions of videos that have a caption file (C toggles them)."));
    const QCommandLineOption noCaptions(QStringLiteral("no-captions"), QStringLiteral("Show no captions."));
    const QCommandLineOption games(QStringLiteral("games"),
                                   QStringLiteral("Also list the games in DIR and its subfolders (repeatable)."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption assist(
        QStringLiteral("assist"),
        QStringLiteral("Play with assists, comma-separated: slow=1.5|2|3 (slower windows), wait=SECONDS|forever "
                       "(a window waits for a move), one-button (any move is the right one), show-moves (the "
                       "right move shown and sounded), infinite-lives, watch (the game plays itself), none."),
        QStringLiteral("LIST"));
    parser.addOptions({help, version, fullScreen, windowed, keyboard, joystick, volume, captions, noCaptions, games, assist});
    // This only feeds the help text; the parser accepts any number of positional arguments, so the
    // limit of one is enforced further down.
    parser.addPositionalArgument(QStringLiteral("GAME"), QStringLiteral("A game definition (.trv) or a folder of games."),
                                 QStringLiteral("[GAME]"));

    QStringList list;
    // The decoding must stay the same as in givenPath, which finds an argument by comparing
    // decoded texts.
    for (const std::string& argument : arguments) list << QString::fromLocal8Bit(argument.c_str());
    // parse() only reports failure, whereas process() would print the message and end the program
    // itself.
    if (!parser.parse(list)) return fail(parserFailure(parser));

    CommandLineResult result;
    // Help and version come before the checks below, so "--help --volume 900" still shows the
    // help. An unknown option or a missing value has already failed in the parser.
    if (parser.isSet(help)) {
        result.output = helpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.output = std::string("tarvo ") + kVersionText + "\n";
        return result;
    }
    CommandLine line;
    if (parser.isSet(fullScreen) && parser.isSet(windowed)) return fail("--fullscreen and --windowed exclude each other");
    if (parser.isSet(keyboard) && parser.isSet(joystick)) return fail("--keyboard and --joystick exclude each other");
    if (parser.isSet(captions) && parser.isSet(noCaptions)) return fail("--captions and --no-captions exclude each other");
    // A field is written only if one of its pair was given; otherwise it keeps its initial value.
    // With conflicts refused above, asking for one of the two is enough: "--windowed" alone sets
    // fullScreen to false.
    if (parser.isSet(fullScreen) || parser.isSet(windowed)) line.fullScreen = parser.isSet(fullScreen);
    if (parser.isSet(captions) || parser.isSet(noCaptions)) line.captions = parser.isSet(captions);
    if (parser.isSet(keyboard) || parser.isSet(joystick)) line.joystick = parser.isSet(joystick);
    if (parser.isSet(volume)) {
        // The last of several wins, and earlier ones are not checked. Testing ok is essential,
        // because toInt returns 0 for text such as "loud", and 0 is a valid volume.
        const QString text = parser.values(volume).last();
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (!ok || value < 0 || value > 100)
            return fail("--volume takes a whole number from 0 to 100, not \"" + text.toStdString() + "\"");
        line.volume = value;
    }
    if (parser.isSet(assist)) {
        std::string error;
        // Repeated lists are not merged: "--assist slow=2 --assist watch" passes on "watch" alone.
        line.assists = parseAssists(parser.values(assist).last().toStdString(), &error);
        if (!line.assists) return fail("--assist: " + error);
    }
    // Unlike the volume and the assists, repeated folders add up, in the order given.
    for (const QString& folder : parser.values(games)) {
        if (folder.isEmpty()) return fail("--games needs a folder");
        line.games.push_back(givenPath(folder, arguments));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) return fail("one game at a time: \"" + positional[1].toStdString() + "\" is one too many");
    if (!positional.isEmpty()) {
        // An empty argument, as from an unset shell variable in quotes, is an error rather than
        // the same as giving no game.
        if (positional.front().isEmpty()) return fail("the game's name is empty");
        line.game = givenPath(positional.front(), arguments);
    }
    // The choices are handed over only here, so no earlier return carries a half-filled line.
    result.line = std::move(line);
    return result;
}

}  // namespace tarvo
