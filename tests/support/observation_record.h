// What the screens tell an observer, recorded for checks: each notification with the trace's
// kind name ("open", "window", "input", "resolve", "action", "save") and its fields by name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/runtime/screen.h"

namespace tarvo::testing {

// One notification in a flat form: checks can read any kind of it by field name, without knowing
// the observer's own types.
struct TraceRecord {
    using Value = std::variant<std::int64_t, bool, std::string>;
    std::int64_t t = 0;
    std::string kind;
    // Which names are present depends on kind; recordOf sets both together.
    std::map<std::string, Value> fields;

    // The field's value; "", -1 or false when the record has no such field of that type.
    std::string text(const std::string& key) const { return get<std::string>(key, ""); }
    std::int64_t number(const std::string& key) const { return get<std::int64_t>(key, -1); }
    bool flag(const std::string& key) const { return get<bool>(key, false); }

private:
    template <typename T>
    T get(const std::string& key, T otherwise) const {
        const auto it = fields.find(key);
        // The type is tested first because std::get throws on another alternative: number("open")
        // on a "window" record gives -1, since that field is a bool.
        return it != fields.end() && std::holds_alternative<T>(it->second) ? std::get<T>(it->second) : otherwise;
    }
};

// std::visit picks the overload of Fields for the type that the observation holds, and that
// overload fills in kind and fields. A type added to Observation needs an overload here, or the
// visit does not compile.
inline TraceRecord recordOf(std::int64_t t, const Observation& observation) {
    struct Fields {
        // A reference, so that the const call operators can still write to the record that
        // recordOf returns.
        TraceRecord& r;
        void operator()(const ScreenOpened& o) const {
            r.kind = "open";
            r.fields = {{"screen", std::string(screenName(o.screen))},
                        {"mode", std::string(movieModeName(o.mode))},
                        {"scene", o.scene}};
        }
        void operator()(const EventWindowChanged& o) const {
            r.kind = "window";
            // number() finds only std::int64_t values, so the line is converted to that type; the
            // braces refuse a conversion that could lose digits.
            r.fields = {{"line", std::int64_t{o.line}}, {"open", o.open}};
        }
        void operator()(const InputRecorded& o) const {
            r.kind = "input";
            r.fields = {{"code", o.code}};
        }
        void operator()(const EventResolved& o) const {
            r.kind = "resolve";
            r.fields = {{"line", std::int64_t{o.line}}, {"input", o.input}};
        }
        void operator()(const ActionRun& o) const {
            r.kind = "action";
            r.fields = {{"keyword", o.keyword}, {"value", o.value}};
        }
        void operator()(const HighScoreSaved& o) const {
            r.kind = "save";
            r.fields = {{"path", o.path}, {"value", std::int64_t{o.value}}};
        }
    };
    TraceRecord record;
    record.t = t;
    std::visit(Fields{record}, observation);
    return record;
}

// Records every notification, with the time that clock gives (0 without one).
class RecordingTrace : public Observer {
public:
    RecordingTrace() = default;
    explicit RecordingTrace(std::function<std::int64_t()> clock) : clock_(std::move(clock)) {}
    void observe(const Observation& observation) override {
        // Calling an empty std::function throws, so the clock is tested before it is asked.
        records.push_back(recordOf(clock_ ? clock_() : 0, observation));
    }
    // Gives copies in the order of arrival, which later notifications do not change; a kind that
    // was not recorded gives an empty list.
    std::vector<TraceRecord> of(const std::string& kind) const {
        std::vector<TraceRecord> found;
        for (const TraceRecord& record : records)
            if (record.kind == kind) found.push_back(record);
        return found;
    }
    // All kinds share this one list, so a test can also check the order between kinds, such as an
    // "input" before its "resolve".
    std::vector<TraceRecord> records;

private:
    std::function<std::int64_t()> clock_;
};

}  // namespace tarvo::testing
