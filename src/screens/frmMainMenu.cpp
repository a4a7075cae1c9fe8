#include "screens/frmMainMenu.h"

#include <algorithm>
#include <string>

#include "game/definition.h"
#include "game/fields.h"
#include "game/program.h"
#include "game/text_file.h"

namespace tarvo {

using platform::Rect;

namespace {

// The tip over a game in the list: its name, author and version as its definition gives them,
// each on a line of its own. Lines the loader would refuse are passed over: the tip never keeps
// a game from the list, and Play says what is wrong.
std::string gameSummary(const std::filesystem::path& folder, const std::string& fileName) {
    const auto lines = readTextLines(resolveGamePath(folder, fileName));
    if (!lines) return fileName;
    std::string name, author, version;
    for (const DefinitionEntry& entry : parseGameDefinition(*lines).entries) {
        if (entry.key == DefinitionKey::GameName) name = entry.text;
        if (entry.key == DefinitionKey::Author) author = entry.text;
        if (entry.key == DefinitionKey::Version) {
            Fields fields;
            splitFields((*lines)[entry.lineNumber - 1], fields);
            version = fields[2];  // as written: "1.0", not 1
        }
    }
    std::string summary = name.empty() ? fileName : name;
    if (!author.empty()) summary += "\nby " + author;
    if (!version.empty()) summary += "\nversion " + version;
    return summary;
}

}  // namespace

frmMainMenu::frmMainMenu(Context& context) :
    Screen(context), window_(context.platform.createWindow("frmMainMenu")) {
    window_->setInnerSize(4065, 3975);
    window_->setBorderStyle(platform::BorderStyle::FixedSingle);
    window_->onClose([this] {
        keepInputOption();
        screenClosed_ = kTrue;
    });

    // Controls are created in their tab order, which reads the screen as a player does: the
    // list on the left, then the column on the right from top to bottom.
    platform::Label* lblGames = window_->addLabel("lblGames", Rect{120, 240, 2175, 495});
    lblGames->setText("Select a game to play!");
    lblGames->setAlignment(platform::Alignment::Center);
    fileGames_ = window_->addFileList("fileGames", Rect{120, 840, 2295, 2820});
    cmdPlay_ = window_->addButton("cmdPlay", Rect{2640, 420, 1215, 450}, "&Play!");
    platform::Button* cmdAbout =
        window_->addButton("cmdAbout", Rect{2640, 940, 1215, 450}, std::string("A&bout ") + kProgramName);
    platform::Button* cmdQuit = window_->addButton("cmdQuit", Rect{2640, 1460, 1215, 450}, "&Quit");
    platform::Button* cmdAssists = window_->addButton("cmdAssists", Rect{2640, 1980, 1215, 450}, "A&ssists...");
    optKeyboard_ = window_->addOptionButton("optKeyboard", Rect{2640, 2520, 1215, 495}, "Keyboard");
    optJoystick_ = window_->addOptionButton("optJoystick", Rect{2640, 3120, 1215, 495}, "Joystick");

    cmdPlay_->onClick(guarded([this] { cmdPlay_Click(); }));
    cmdQuit->onClick(guarded([this] { cmdQuit_Click(); }));
    cmdAbout->onClick(guarded([this] { cmdAbout_Click(); }));
    cmdAssists->onClick(guarded([this] { cmdAssists_Click(); }));
    // A double click or Enter on a game plays it, as Play does.
    fileGames_->onActivate(guarded([this] { cmdPlay_Click(); }));
}

frmMainMenu::~frmMainMenu() = default;

void frmMainMenu::Form_Load() {
    const bool joystick = ctx_.choice && ctx_.choice->joystick;
    (joystick ? optJoystick_ : optKeyboard_)->setSelected(true);
    window_->setCaption(programCaption());
    listGames();
    window_->show();
    cmdPlay_->setFocus();
    waitUntilClosed(screenClosed_);
}

void frmMainMenu::cmdPlay_Click() {
    ctx_.game.useJoystick = optJoystick_->isSelected() ? kTrue : kFalse;
    startSelectedGame();
}

void frmMainMenu::cmdQuit_Click() {
    keepInputOption();
    handOver(ScreenId::None);
}

void frmMainMenu::keepInputOption() {
    if (ctx_.choice) ctx_.choice->joystick = optJoystick_->isSelected();
}

// The menu opens again after the dialog with the input option as it was left.
void frmMainMenu::cmdAssists_Click() {
    keepInputOption();
    handOver(ScreenId::Assists);
}

void frmMainMenu::cmdAbout_Click() {
    ctx_.platform.messageBox(programCaption() + "\r\n\r\n" + kProgramSummary, std::string("About ") + kProgramName);
}

void frmMainMenu::listGames() {
    const Library library = ctx_.library.empty() ? Library{{ctx_.folder}} : ctx_.library;
    games_ = tarvo::listGames(library);
    std::vector<std::string> names;
    for (const LibraryGame& game : games_) names.push_back(game.shownName);
    fileGames_->setNames(names);
    if (!ctx_.library.empty()) fileGames_->setEmptyText(emptyLibraryText(ctx_.library));
    // A tip reads its definition when it shows: the list itself reads no file.
    fileGames_->setToolTips([this](std::size_t row) {
        return row < games_.size() ? gameSummary(games_[row].folder, games_[row].fileName) : std::string();
    });
    // The last game played is selected, else the first, so that Enter plays it at once.
    const auto last = std::find_if(games_.begin(), games_.end(), [&](const LibraryGame& game) {
        return ctx_.choice && game.path() == ctx_.choice->game;
    });
    if (last != games_.end()) fileGames_->select(last->shownName);
    else if (!games_.empty()) fileGames_->select(games_.front().shownName);
}

void frmMainMenu::startSelectedGame() {
    const std::string shown = fileGames_->selectedName();
    const auto chosen = std::find_if(games_.begin(), games_.end(),
                                     [&](const LibraryGame& game) { return game.shownName == shown; });
    if (shown.empty() || chosen == games_.end()) {
        ctx_.platform.messageBox("Please select a game.", "Can't");
        return;
    }
    // Without a pad the game screen could only end the program: the menu says so and stays.
    if (ctx_.game.useJoystick != kFalse) {
        platform::JOYINFO info;
        const std::uint32_t result = ctx_.platform.joystick().joyGetPos(0, &info);
        if (result != platform::JOYERR_NOERROR) {
            ctx_.platform.messageBox(result == platform::JOYERR_UNPLUGGED     ? "No joystick connected"
                                     : result == platform::MMSYSERR_NODRIVER ? "No Joystick driver on system"
                                                                             : "Unknown Error",
                                     kProgramName);
            return;
        }
    }
    const std::string name = chosen->fileName;
    ctx_.folder = chosen->folder;  // the game's files resolve against its own folder
    if (ctx_.choice) {
        ctx_.choice->game = chosen->path();
        ctx_.choice->joystick = ctx_.game.useJoystick != kFalse;
    }
    const DefinitionLoad load = loadGameDefinition(ctx_.game, ctx_.folder, name, ctx_.platform.highScores());
    if (!load.ok) {
        // The game is not started; the menu stays as it was for another choice.
        ctx_.platform.messageBox(load.error, kProgramName);
        return;
    }
    if (!load.warnings.empty()) ctx_.platform.messageBox(warningsText(load.warnings), kProgramName);
    handOver(screenOf(load.first));
}

}  // namespace tarvo
