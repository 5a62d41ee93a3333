/*
 * Turns declared options into setters and runs them over the command line. Each declaring method
 * stores, through Add, a name, a description for messages and a function that checks a text and
 * fills the caller's variable; Parse then finds the option for each argument and calls its setter.
 * Setters hold references to the targets, so these must outlive the Parse call. Targets are filled
 * as the arguments are read, so those set before a faulty argument keep their new values when
 * Parse returns false.
 */
#include "tools/ToolOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

TToolOptions& TToolOptions::Add(const std::string& name, const std::string& takes,
                                std::function<bool(const std::string&)> set, bool hasValue) {
    Options.push_back({name, takes, hasValue, std::move(set)});
    return *this;
}

TToolOptions& TToolOptions::Text(const std::string& name, std::string& target) {
    return Add(name, "a text", [&target](const std::string& v) {
        target = v;
        return true;
    });
}

// Each use appends, whereas a repeated Text option overwrites the earlier value.
TToolOptions& TToolOptions::TextList(const std::string& name, std::vector<std::string>& target) {
    return Add(name, "a text", [&target](const std::string& v) {
        target.push_back(v);
        return true;
    });
}

TToolOptions& TToolOptions::Real(const std::string& name, double& target, double low, double high) {
    char range[96];
    std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
    return Add(name, range, [&target, low, high](const std::string& v) {
        double x = 0;
        // A refused value leaves the target as it was.
        if (!ReadReal(v, x) || x < low || x > high) return false;
        target = x;
        return true;
    });
}

TToolOptions& TToolOptions::Choice(const std::string& name, std::string& target,
                                   const std::vector<std::string>& words) {
    std::string takes;
    for (const std::string& w : words) takes += (takes.empty() ? "" : " or ") + w;
    // The words are copied into the setter, so it does not depend on the caller's list staying
    // alive.
    return Add(name, takes, [&target, words](const std::string& v) {
        for (const std::string& w : words)
            if (v == w) {
                target = v;
                return true;
            }
        return false;
    });
}

TToolOptions& TToolOptions::Flag(const std::string& name, bool& target) {
    return Add(
        name, "no value",
        [&target](const std::string&) {
            target = true;
            return true;
        },
        false);
}

TToolOptions& TToolOptions::Rest(std::vector<std::string>& target) {
    // While this stays null, Parse refuses arguments that do not begin with "--".
    RestTarget = &target;
    return *this;
}

bool TToolOptions::ReadWhole(const std::string& text, uint64_t& value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer texts are refused,
    // even with leading zeros.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number. 99999999999999999999 passes the length test and is caught
    // here.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0) return false;
    value = v;
    return true;
}

bool TToolOptions::ReadReal(const std::string& text, double& value) {
    if (text.empty() || text.front() == ' ') return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Refuses text with no number, text with a tail such as "0.5x", and "inf", "nan" or an
    // overflow such as 1e999.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool TToolOptions::Parse(int argc, char** argv, int first) const {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "help" || arg == "--help") return false;
        if (arg.rfind("--", 0) != 0) {
            if (RestTarget == nullptr) {
                std::fprintf(stderr, "%s: unexpected argument %s\n", Tool.c_str(), arg.c_str());
                return false;
            }
            RestTarget->push_back(arg);
            continue;
        }
        // The search does not stop at a match, so of two options declared with one name the later
        // is used.
        const TOption* option = nullptr;
        for (const TOption& o : Options)
            if (o.Name == arg) option = &o;
        if (option == nullptr) {
            std::fprintf(stderr, "%s: unknown option %s\n", Tool.c_str(), arg.c_str());
            return false;
        }
        if (!option->HasValue) {
            option->Set("");
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value (%s)\n", Tool.c_str(), arg.c_str(), option->Takes.c_str());
            return false;
        }
        // The next argument is taken as the value whatever it looks like, and the loop then skips
        // it.
        const std::string value = argv[++i];
        if (!option->Set(value)) {
            std::fprintf(stderr, "%s: %s takes %s, not '%s'\n", Tool.c_str(), arg.c_str(), option->Takes.c_str(),
                         value.c_str());
            return false;
        }
    }
    return true;
}
