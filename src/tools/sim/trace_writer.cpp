/*
 * Turns observations, free-form notices and the closing game state into JSON text, one object a
 * line, on the stream given at construction. An observation goes through a visitor that picks a
 * kind and fields by its type and hands them to the general write; the closing state builds its
 * own line. Text values pass through jsonString and doubles through number. Each line is put
 * together as a string before it is streamed, and nothing is kept between calls, so the lines
 * stand in the order of the calls.
 */
#include "tools/sim/trace_writer.h"

#include <charconv>
#include <cstdio>

#include "game/text_file.h"

namespace tarvo::tools {
namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.5 becomes 0.5 and 3.0 becomes 3. It writes no terminating zero, so the
// returned pointer marks the end of the string.
std::string number(double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The cast matters where char is signed: a byte from 0x80 up would be negative there and
        // fail this test.
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Length 0 means that no valid sequence starts here: this one byte becomes U+FFFD and
            // the scan resumes at the very next byte.
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(text.substr(i, length));
                // The loop's own increment takes the last byte: a three-byte sequence at index 4
                // moves i to 6, then to 7.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

void TraceWriter::write(std::int64_t t, const Observation& observation) {
    // std::visit needs an overload for every alternative of Observation, so a new kind of
    // observation needs one here too. The calls inside reach the other write, which takes a kind
    // and fields.
    struct Line {
        TraceWriter& writer;
        std::int64_t t;
        void operator()(const ScreenOpened& o) const {
            const std::string screen = screenName(o.screen);
            if (o.screen == ScreenId::Movie)
                writer.write(t, "open", {{"screen", screen}, {"mode", std::string(movieModeName(o.mode))}});
            else if (o.screen == ScreenId::Game)
                writer.write(t, "open", {{"screen", screen}, {"scene", o.scene}});
            else
                writer.write(t, "open", {{"screen", screen}});
        }
        void operator()(const EventWindowChanged& o) const {
            // The explicit int64_t selects the integer alternative of TraceValue, which also holds
            // double and bool.
            writer.write(t, "window", {{"line", std::int64_t{o.line}}, {"open", o.open}});
        }
        void operator()(const InputRecorded& o) const { writer.write(t, "input", {{"code", o.code}}); }
        void operator()(const EventResolved& o) const {
            writer.write(t, "resolve", {{"line", std::int64_t{o.line}}, {"input", o.input}});
        }
        void operator()(const ActionRun& o) const {
            writer.write(t, "action", {{"keyword", o.keyword}, {"value", o.value}});
        }
        void operator()(const HighScoreSaved& o) const {
            writer.write(t, "save", {{"path", o.path}, {"value", std::int64_t{o.value}}});
        }
    };
    std::visit(Line{*this, t}, observation);
}

void TraceWriter::write(std::int64_t t, std::string_view kind,
                        std::initializer_list<TraceField> fields) {
    std::string line = "{\"t\":" + std::to_string(t) + ",\"kind\":" + jsonString(kind);
    for (const TraceField& field : fields) {
        line += "," + jsonString(field.key) + ":";
        if (const auto* i = std::get_if<std::int64_t>(&field.value)) line += std::to_string(*i);
        else if (const auto* d = std::get_if<double>(&field.value)) line += number(*d);
        else if (const auto* b = std::get_if<bool>(&field.value)) line += *b ? "true" : "false";
        else line += jsonString(std::get<std::string>(field.value));
    }
    out_ << line << "}\n";
}

void TraceWriter::writeState(std::int64_t t, const GameState& g, std::string_view end) {
    std::string line = "{\"t\":" + std::to_string(t) + ",\"kind\":\"state\",\"end\":" + jsonString(end);
    // Inserts value as it stands, so it must already be JSON: texts go through jsonString first,
    // numbers through whole or number.
    auto add = [&](const char* name, const std::string& value) {
        line += ",\"" + std::string(name) + "\":" + value;
    };
    auto whole = [](std::int64_t v) { return std::to_string(v); };
    add("useJoystick", whole(g.useJoystick));
    add("attractStart", number(g.attractStart));
    add("attractEnd", number(g.attractEnd));
    add("endingStart", number(g.endingStart));
    add("endingEnd", number(g.endingEnd));
    add("creditsStart", number(g.creditsStart));
    add("creditsEnd", number(g.creditsEnd));
    add("gameVersion", number(g.gameVersion));
    add("sceneCount", whole(g.sceneCount));
    add("sceneIndex", whole(g.sceneIndex));
    add("startLives", whole(g.startLives));
    add("startContinues", whole(g.startContinues));
    add("sceneRandFirst", whole(g.sceneRandFirst));
    add("sceneRandSecond", whole(g.sceneRandSecond));
    add("credits", whole(g.credits));
    add("lives", whole(g.lives));
    add("continuesLeft", whole(g.continuesLeft));
    add("score", whole(g.score));
    add("hiScore", whole(g.hiScore));
    add("currentScene", jsonString(g.currentScene));
    add("gameName", jsonString(g.gameName));
    add("author", jsonString(g.author));
    add("attractFile", jsonString(g.attractFile));
    add("endingFile", jsonString(g.endingFile));
    add("creditsFile", jsonString(g.creditsFile));
    add("highScorePath", jsonString(g.highScorePath));
    add("movieMode", jsonString(movieModeName(g.movieMode)));
    std::string scenes = "[";
    // Slots count from 1, so element 0 of the JSON array is scene 1. All kMaxScenes slots are
    // written, also those past sceneCount, which keeps the array's length fixed.
    for (int i = 1; i <= kMaxScenes; ++i) scenes += (i > 1 ? "," : "") + jsonString(g.sceneFiles[i]);
    add("sceneFiles", scenes + "]");
    out_ << line << "}\n";
}

}  // namespace tarvo::tools
