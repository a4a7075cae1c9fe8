// The core's options as the front end shows them (core options v2, with categories; v1 and the
// plain variables of older front ends get the same options without them), and what the player
// set. An option is one entry of kCoreOptions: its key, category, texts, values, its default,
// whether it may change while a game runs, and what it sets in CoreSettings.
#pragma once

#include <libretro.h>

#include <string>
#include <vector>

namespace tarvo::retro {

// What the options set; the defaults are a RetroArch player's.
struct CoreSettings {
    bool desktopKeys = false;  // the desktop's keys play as well as the RetroPad
    int stickPercent = 50;     // how far the left stick is pushed for a direction; 0: not at all
    bool scoreLineOver = false;  // drawn over the picture, which fills the frame; else beside it
};

struct CoreOptionValue {
    const char* value;
    const char* label;
};

struct CoreOption {
    const char* key;
    const char* category;  // a key of kCoreOptionCategories
    const char* label;     // within its category
    const char* info;
    std::vector<CoreOptionValue> values;  // the default first
    bool whileRunning;     // false: a change waits for the next loading of the game
    void (*apply)(CoreSettings& settings, const std::string& value);
};

struct CoreOptionCategory {
    const char* key;
    const char* label;
    const char* info;
};

extern const std::vector<CoreOptionCategory> kCoreOptionCategories;
extern const std::vector<CoreOption> kCoreOptions;

// Tells the front end of the options, in the newest form it takes.
void declareCoreOptions(retro_environment_t environment);

// Reads the options into settings: all of them when loading, else those that may change while a
// game runs (and only when the front end says that something changed). True when any was read.
bool readCoreOptions(retro_environment_t environment, CoreSettings& settings, bool loading);

}  // namespace tarvo::retro
