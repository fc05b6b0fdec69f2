/*
 * Bounds a JSON body's nesting and text lengths in one pass of the library's SAX parser. The
 * parser calls the finder's handlers as it reads; one that meets a fault notes it and returns
 * false, which ends the parse there.
 */
#include "host/server/network/json_bounds.h"

#include <nlohmann/json.hpp>

namespace Korvath::Server {

namespace {

/// Follows the reader's events, and stops it at the first fault.
class FaultFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    FaultFinder(int maxDepth, std::size_t maxText) : _maxDepth(maxDepth), _maxText(maxText) {}

    [[nodiscard]] JsonFault Fault() const { return _fault; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t& text) override { return Text(text); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t& text) override { return Text(text); }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The outermost array or object is depth 1: at a `_maxDepth` of 2, `[[1]]` passes and
    // `[[[1]]]` stops at its third bracket.
    bool Enter() {
        if (++_depth > _maxDepth) {
            _fault = JsonFault::TooDeep;
            return false;
        }
        return true;
    }

    // Gives the level back, so siblings do not add up: `[[],[]]` reaches only depth 2.
    bool Leave() {
        --_depth;
        return true;
    }

    bool Text(const string_t& text) {
        if (text.size() > _maxText) {
            _fault = JsonFault::TextTooLong;
            return false;
        }
        return true;
    }

    const int _maxDepth;
    const std::size_t _maxText;
    int _depth = 0;
    JsonFault _fault = JsonFault::None;
};

}  // namespace

JsonFault FindJsonFault(std::string_view json, int maxDepth, std::size_t maxText) {
    FaultFinder finder(maxDepth, maxText);
    (void)nlohmann::json::sax_parse(json, &finder);
    // The parse's own result is false for malformed text and for a fault alike; only this tells
    // them apart.
    return finder.Fault();
}

}  // namespace Korvath::Server
