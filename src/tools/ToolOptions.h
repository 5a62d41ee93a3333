// The one command-line reader of the tool commands (datagen, label, rescore, export, train, tune): each
// option is declared with the target it fills and what it takes; a value that is not what its option takes
// (a word for a number, a fraction for a count, a number out of range, a choice not offered), an unknown
// option or a missing value is an error that names the option, and the tool exits with code 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TToolOptions {
  public:
    explicit TToolOptions(std::string tool) : Tool(std::move(tool)) {}

    // "--name TEXT"
    TToolOptions& Text(const std::string& name, std::string& target);
    // "--name TEXT", as often as given
    TToolOptions& TextList(const std::string& name, std::vector<std::string>& target);
    // "--name N": a whole number in low..high, written in decimal digits
    template <typename T>
    TToolOptions& Whole(const std::string& name, T& target, uint64_t low, uint64_t high) {
        return Add(name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                   [&target, low, high](const std::string& v) {
                       uint64_t n = 0;
                       if (!ReadWhole(v, n) || n < low || n > high) return false;
                       target = static_cast<T>(n);
                       return true;
                   });
    }
    // "--name X": a number in low..high (both included)
    TToolOptions& Real(const std::string& name, double& target, double low, double high);
    // "--name WORD": one of the words given
    TToolOptions& Choice(const std::string& name, std::string& target, const std::vector<std::string>& words);
    // "--name", no value: sets target
    TToolOptions& Flag(const std::string& name, bool& target);
    // The arguments that are not options, in their order.
    TToolOptions& Rest(std::vector<std::string>& target);

    // Reads argv[first..]; false after writing "<tool>: <reason>" to standard error ("help" and "--help"
    // give false with no message).
    bool Parse(int argc, char** argv, int first = 2) const;

    // Whether text is a whole number in decimal digits only (no sign, no spaces), within 64 bits.
    static bool ReadWhole(const std::string& text, uint64_t& value);
    // Whether text is a finite decimal number, nothing after it.
    static bool ReadReal(const std::string& text, double& value);

  private:
    struct TOption {
        std::string Name;
        std::string Takes;  // for the message: what the option takes
        bool HasValue;
        std::function<bool(const std::string&)> Set;
    };
    TToolOptions& Add(const std::string& name, const std::string& takes, std::function<bool(const std::string&)> set,
                      bool hasValue = true);

    std::string Tool;
    std::vector<TOption> Options;
    std::vector<std::string>* RestTarget = nullptr;
};
