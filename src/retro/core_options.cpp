/*
 * Turns one table of options into the three forms a front end may take, and reads the player's
 * values back through the same table. Declarations builds all three forms once, on the first
 * declareCoreOptions, and keeps the strings they point into. readCoreOptions asks for each option
 * by its key, checks the answer against the table's values and lets the entry's apply write it to
 * CoreSettings. A new option is a new entry in the table, plus the field its apply sets.
 */
#include "retro/core_options.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo::retro {

const std::vector<CoreOptionCategory> kCoreOptionCategories = {
    {"input", "Input", "The keyboard and the RetroPad's stick."},
    {"picture", "Picture", "How the screens are laid out."},
};

// Each entry needs at least one value, as the first is taken with front() as the default; putting
// another first changes the default. apply gets only values listed here, so atoi for the stick
// sees plain numbers: "25" sets stickPercent to 25.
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
};

namespace {

const char* categoryLabel(const char* key) {
    for (const CoreOptionCategory& category : kCoreOptionCategories)
        if (std::strcmp(category.key, key) == 0) return category.label;
    // An unlisted category leaves a label such as " > Score line" instead of failing.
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
        // All labels are in place before any c_str() is taken: growing the vector moves its
        // strings, and a short string's text moves with it, which would leave earlier pointers
        // dangling.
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
            // Stops one short of the array's size, so that the zeroed last slot still ends the
            // list.
            for (std::size_t v = 0; v < option.values.size() && v + 1 < RETRO_NUM_CORE_OPTION_VALUES_MAX; ++v)
                d.values[v] = {option.values[v].value, option.values[v].label};
            d.default_value = option.values.front().value;
            v2.push_back(d);

            retro_core_option_definition old{};
            old.key = d.key;
            old.desc = d.desc;
            old.info = d.info;
            // Both versions hold the same kind of value array, so the list is copied whole, its
            // end mark included.
            std::memcpy(old.values, d.values, sizeof old.values);
            old.default_value = d.default_value;
            v1.push_back(old);

            std::string text = labels[i] + "; ";
            // The old form has no field for a default: the front end takes the first value listed.
            for (std::size_t v = 0; v < option.values.size(); ++v) text += (v ? "|" : "") + std::string(option.values[v].value);
            variableTexts.push_back(text);
        }
        // Zeroed entries end the lists, which are passed without a count.
        v2.push_back(retro_core_option_v2_definition{});
        v1.push_back(retro_core_option_definition{});
        // A second loop, because variableTexts must have stopped growing before its c_str()
        // pointers are kept.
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
        // Nothing changed, or the front end cannot tell: the settings stay as they are.
        if (!environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) || !updated) return false;
    }
    bool read = false;
    for (const CoreOption& option : kCoreOptions) {
        if (!loading && !option.whileRunning) continue;
        retro_variable variable{option.key, nullptr};
        // Starts from the default, so a value the front end lacks or the table does not know is
        // reset, not left as it was: a stored "60" for the stick gives 50.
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
