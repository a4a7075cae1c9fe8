#include "retro/core_options.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo::retro {

const std::vector<CoreOptionCategory> kCoreOptionCategories = {
    {"input", "Input", "The keyboard and the RetroPad's stick."},
    {"picture", "Picture", "How the screens are laid out, and the captions."},
    {"assists", "Assists",
     "With any assist on, no high score is kept (the best played with assists is kept apart)."},
};

namespace {

const std::vector<CoreOptionValue> kOffOn = {{"disabled", "off"}, {"enabled", "on"}};
const std::vector<CoreOptionValue> kOnOff = {{"enabled", "on"}, {"disabled", "off"}};

template <bool Assists::*Field>
void setAssist(CoreSettings& s, const std::string& v) {
    s.assists.*Field = v == "enabled";
}

// The assists are part of where a game stands (a save state plays its screen again with them),
// so a change waits for the next loading of the game.
#define TARVO_AT_LOAD " Takes effect when the game is loaded next (Restart in the Quick Menu)."

}  // namespace

const std::vector<CoreOption> kCoreOptions = {
    {"tarvo_desktop_keys", "input", "Desktop keys",
     "Play with the desktop program's keys as well (Space, V, B, M, the arrows; 1, 2, Esc, Enter, P, C). "
     "Off, the RetroPad alone plays, and RetroArch's hotkeys (Space, P, M, Esc...) stay its own. "
     "On, give the keyboard to the game (Scroll Lock, \"game focus\") so that RetroArch keeps its hands off.",
     {{"disabled", "Off (RetroPad only)"}, {"enabled", "On"}}, true,
     [](CoreSettings& s, const std::string& v) { s.desktopKeys = v == "enabled"; }},
    {"tarvo_stick", "input", "Left stick as directions",
     "How far the left stick is pushed before it counts as a direction; the D-pad always counts.",
     {{"50", "Half way"}, {"25", "A quarter of the way"}, {"75", "Three quarters of the way"}, {"0", "Off"}}, true,
     [](CoreSettings& s, const std::string& v) { s.stickPercent = std::atoi(v.c_str()); }},
    {"tarvo_score_line", "picture", "Score line",
     "Beside the picture, as on the desktop (the score above it, the hint below), or over its edges, "
     "with the picture as large as the screen allows.",
     {{"beside", "Beside the picture"}, {"over", "Over the picture"}}, true,
     [](CoreSettings& s, const std::string& v) { s.scoreLineOver = v == "over"; }},
    {"tarvo_captions", "picture", "Captions",
     "The videos' captions under the picture; L3 turns them off and on as well.", kOnOff, true,
     [](CoreSettings& s, const std::string& v) { s.captionsShown = v == "enabled"; }},
    {"tarvo_wait", "assists", "Wait for me",
     "At a window's end with no move pressed, the picture holds until a move is pressed or the time is "
     "up." TARVO_AT_LOAD,
     {{"off", "off"}, {"3", "3 s"}, {"5", "5 s"}, {"10", "10 s"}, {"forever", "forever"}}, false,
     [](CoreSettings& s, const std::string& v) {
         s.assists.waitForever = v == "forever";
         s.assists.waitSeconds.reset();
         if (v != "off" && v != "forever") s.assists.waitSeconds = std::atof(v.c_str());
     }},
    {"tarvo_one_button", "assists", "One button",
     "Any button or direction pressed in a window counts as the right move." TARVO_AT_LOAD, kOffOn, false,
     setAssist<&Assists::oneButton>},
    {"tarvo_show_moves", "assists", "Show the move",
     "As a window opens, the right move shows over the picture and sounds." TARVO_AT_LOAD, kOffOn, false,
     setAssist<&Assists::showMoves>},
    {"tarvo_infinite_lives", "assists", "Infinite lives", "A life that would be the last is not taken." TARVO_AT_LOAD,
     kOffOn, false, setAssist<&Assists::infiniteLives>},
    {"tarvo_watch", "assists", "Watch the game play itself",
     "The game plays itself, credit and start included, the right move at every window; any button hands it "
     "back." TARVO_AT_LOAD,
     kOffOn, false, setAssist<&Assists::watch>},
};

#undef TARVO_AT_LOAD

namespace {

const char* categoryLabel(const char* key) {
    for (const CoreOptionCategory& category : kCoreOptionCategories)
        if (std::strcmp(category.key, key) == 0) return category.label;
    return "";
}

// The front end keeps pointers into what it is given: everything lives as long as the core.
struct Declarations {
    std::vector<std::string> labels;  // "Input > Desktop keys", for front ends without categories
    std::vector<retro_core_option_v2_category> categories;
    std::vector<retro_core_option_v2_definition> v2;
    std::vector<retro_core_option_definition> v1;
    std::vector<std::string> variableTexts;  // "Input > Desktop keys; disabled|enabled"
    std::vector<retro_variable> variables;

    Declarations() {
        for (const CoreOption& option : kCoreOptions)
            labels.push_back(std::string(categoryLabel(option.category)) + " > " + option.label);
        for (const CoreOptionCategory& c : kCoreOptionCategories) categories.push_back({c.key, c.label, c.info});
        categories.push_back({nullptr, nullptr, nullptr});
        for (std::size_t i = 0; i < kCoreOptions.size(); ++i) {
            const CoreOption& option = kCoreOptions[i];
            retro_core_option_v2_definition d{};
            d.key = option.key;
            d.desc = labels[i].c_str();
            d.desc_categorized = option.label;
            d.info = option.info;
            d.category_key = option.category;
            for (std::size_t v = 0; v < option.values.size() && v + 1 < RETRO_NUM_CORE_OPTION_VALUES_MAX; ++v)
                d.values[v] = {option.values[v].value, option.values[v].label};
            d.default_value = option.values.front().value;
            v2.push_back(d);

            retro_core_option_definition old{};
            old.key = d.key;
            old.desc = d.desc;
            old.info = d.info;
            std::memcpy(old.values, d.values, sizeof old.values);
            old.default_value = d.default_value;
            v1.push_back(old);

            std::string text = labels[i] + "; ";
            for (std::size_t v = 0; v < option.values.size(); ++v) text += (v ? "|" : "") + std::string(option.values[v].value);
            variableTexts.push_back(text);
        }
        v2.push_back(retro_core_option_v2_definition{});
        v1.push_back(retro_core_option_definition{});
        for (std::size_t i = 0; i < kCoreOptions.size(); ++i)
            variables.push_back({kCoreOptions[i].key, variableTexts[i].c_str()});
        variables.push_back({nullptr, nullptr});
    }
};

const Declarations& declarations() {
    static const Declarations made;
    return made;
}

}  // namespace

void declareCoreOptions(retro_environment_t environment) {
    const Declarations& d = declarations();
    unsigned version = 0;
    if (!environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
    if (version >= 2) {
        retro_core_options_v2 options{const_cast<retro_core_option_v2_category*>(d.categories.data()),
                                      const_cast<retro_core_option_v2_definition*>(d.v2.data())};
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
    } else if (version == 1) {
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, const_cast<retro_core_option_definition*>(d.v1.data()));
    } else {
        environment(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(d.variables.data()));
    }
}

bool readCoreOptions(retro_environment_t environment, CoreSettings& settings, bool loading) {
    if (!loading) {
        bool updated = false;
        if (!environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) || !updated) return false;
    }
    bool read = false;
    for (const CoreOption& option : kCoreOptions) {
        if (!loading && !option.whileRunning) continue;
        retro_variable variable{option.key, nullptr};
        std::string value = option.values.front().value;
        if (environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value) {
            // A value the option does not have (an old configuration file) is its default.
            for (const CoreOptionValue& known : option.values)
                if (variable.value == std::string(known.value)) value = known.value;
        }
        option.apply(settings, value);
        read = true;
    }
    return read;
}

}  // namespace tarvo::retro
